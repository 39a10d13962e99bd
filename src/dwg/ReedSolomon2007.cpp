/*
 * Pulls the data bytes out of Reed-Solomon code words and discards the parity. Non-interleaved
 * input needs one contiguous copy; interleaved input is gathered with a stride of `blocks`.
 */
#include "dwg/ReedSolomon2007.h"

#include <cstring>

namespace dwg {

void rsDataBytes(const std::uint8_t* coded, std::size_t blocks, std::size_t dataPerBlock,
                 bool interleaved, std::uint8_t* data)
{
    if (!interleaved) {
        std::memcpy(data, coded, blocks * dataPerBlock);
        return;
    }
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint8_t* to = data + b * dataPerBlock;
        const std::uint8_t* from = coded + b;
        // With 3 blocks, byte 2 of word 1 is read from 1 + 2 * 3 = 7.
        for (std::size_t j = 0; j < dataPerBlock; ++j)
            to[j] = from[j * blocks];
    }
}

}  // namespace dwg
