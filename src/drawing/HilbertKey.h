#pragma once
// Positions along a Hilbert curve: the index orders items by the key of
// their centre, so items near each other in the drawing end up near each
// other in the index.

#include <cstdint>

namespace drawing {

// Position along the Hilbert curve of cell (x, y) of a 2^16 × 2^16 grid
// (only the low 16 bits of x and y count). The curve starts at (0, 0),
// ends at (65535, 0) and visits each cell once; cells next to each other
// on it are next to each other in the grid.
std::uint32_t hilbertKey(std::uint32_t x, std::uint32_t y);

}  // namespace drawing
