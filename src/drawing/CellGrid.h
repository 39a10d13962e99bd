#pragma once
// A node's coarse cells (NodeCells, kNodeGrid × kNodeGrid) merged onto a
// grid half or a quarter as wide. A node drawn under 8 pixels across needs
// no more than 8 × 8 cells for each cell to stay under a pixel, and one
// under 4 pixels no more than 4 × 4; merging first leaves a quarter or a
// sixteenth of the cells to turn into dots, and many of those would have
// landed on a pixel already dotted.
//
// Bit y·n + x of a grid of side n stands for cell (x, y), from the low
// corner, as in NodeCells; a merged cell is set when any cell under it is.

#include "Model.h"

#include <cstdint>

namespace drawing {

static_assert(kNodeGrid == 16, "the merges below are laid out for a 16 × 16 grid");

// 16 × 16 → 8 × 8: cell (x, y) from cells (2x..2x+1, 2y..2y+1).
inline std::uint64_t halvedCells(const std::uint64_t (&cells)[4])
{
    std::uint64_t out = 0;
    for (int k = 0; k < 4; ++k) {
        // Word k holds rows 4k..4k+3, 16 bits each. Each row or'ed with the
        // one above it: rows 4k and 4k+2 now stand for their pairs.
        std::uint64_t v = cells[k] | (cells[k] >> 16);
        // Each even bit or'ed with the odd one above it, then the even bits
        // of each 16-bit row packed into its low 8.
        v = (v | (v >> 1)) & 0x5555555555555555u;
        v = (v | (v >> 1)) & 0x3333333333333333u;
        v = (v | (v >> 2)) & 0x0F0F0F0F0F0F0F0Fu;
        v = (v | (v >> 4)) & 0x00FF00FF00FF00FFu;
        out |= (v & 0xFF) << (16 * k) | ((v >> 32) & 0xFF) << (16 * k + 8);
    }
    return out;
}

// 8 × 8 → 4 × 4: cell (x, y) from cells (2x..2x+1, 2y..2y+1).
inline std::uint64_t halvedCells(std::uint64_t cells)
{
    // Rows of 8 bits: rows 0, 2, 4 and 6 stand for their pairs.
    std::uint64_t v = cells | (cells >> 8);
    v = (v | (v >> 1)) & 0x5555555555555555u;
    v = (v | (v >> 1)) & 0x3333333333333333u;
    v = (v | (v >> 2)) & 0x0F0F0F0F0F0F0F0Fu;
    return (v & 0xF) | ((v >> 16) & 0xF) << 4 | ((v >> 32) & 0xF) << 8 | ((v >> 48) & 0xF) << 12;
}

}  // namespace drawing
