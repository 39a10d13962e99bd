#include "HilbertKey.h"

#include <array>

namespace drawing {

namespace {

// The curve is walked from the top bit down. At each level the cell's pair
// of bits picks one of four quadrants, and the quadrant decides how the
// rest of the curve is turned inside it: mirrored along the diagonal, along
// the other diagonal, or not at all. Such a turn swaps x and y and may
// complement both, so a level's state is two bits (swapped, complemented),
// and four levels at a time go through one table: the state and four bits
// of x and of y give eight bits of the key and the state that follows.
// That is four look-ups per key where a bit at a time costs sixteen steps,
// each a branch the processor cannot foresee.
constexpr unsigned kSwapped = 1, kComplemented = 2;

struct Step {
    std::uint8_t digits;   // two bits of key per level, top level first
    std::uint8_t next;     // the state after the four levels
};

// Indexed by state << 8 | x's four bits << 4 | y's four bits.
std::array<Step, 4 * 256> makeTable()
{
    std::array<Step, 4 * 256> table{};
    for (unsigned state0 = 0; state0 < 4; ++state0)
        for (unsigned xs = 0; xs < 16; ++xs)
            for (unsigned ys = 0; ys < 16; ++ys) {
                unsigned state = state0, digits = 0;
                for (int bit = 3; bit >= 0; --bit) {
                    unsigned rx = (xs >> bit) & 1, ry = (ys >> bit) & 1;
                    if (state & kSwapped) {
                        const unsigned t = rx;
                        rx = ry;
                        ry = t;
                    }
                    if (state & kComplemented) {
                        rx ^= 1;
                        ry ^= 1;
                    }
                    digits = (digits << 2) | ((3 * rx) ^ ry);
                    // The lower quadrants turn what lies under them: the
                    // left one mirrors along the main diagonal, the right
                    // one along the other (a swap with both complemented).
                    if (ry == 0)
                        state ^= kSwapped | (rx ? kComplemented : 0);
                }
                table[(state0 << 8) | (xs << 4) | ys] = Step{std::uint8_t(digits), std::uint8_t(state)};
            }
    return table;
}

const std::array<Step, 4 * 256> kTable = makeTable();

}  // namespace

std::uint32_t hilbertKey(std::uint32_t x, std::uint32_t y)
{
    std::uint32_t key = 0;
    unsigned state = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const Step s = kTable[(state << 8) | (((x >> shift) & 15) << 4) | ((y >> shift) & 15)];
        key = (key << 8) | s.digits;
        state = s.next;
    }
    return key;
}

}  // namespace drawing
