#pragma once
// The order in which R2007's 64-bit CRCs and its page checksum take the
// bytes of a group of n (1 to 8; the data is read in groups of 8 and a
// shorter tail): the halves of a group of 8 last half first, down to pairs,
// which keep their order; a tail of 5 to 7 is its first four, then the rest.

#include <array>
#include <cstdint>

namespace dwg {

inline constexpr std::array<std::array<std::uint8_t, 8>, 9> kGroupOrder2007 = {{
    {},
    {{0}},
    {{0, 1}},
    {{0, 1, 2}},
    {{2, 3, 0, 1}},
    {{2, 3, 0, 1, 4}},
    {{2, 3, 0, 1, 4, 5}},
    {{2, 3, 0, 1, 4, 5, 6}},
    {{6, 7, 4, 5, 2, 3, 0, 1}},
}};

}  // namespace dwg
