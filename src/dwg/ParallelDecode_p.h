#pragma once
// Private to the reader: how the entities of a long block are split over the
// machine's two cores (ParallelDecode.cpp). A block of at least `least`
// entities is decoded in chunks of `chunk` entities, opened up to `window`
// chunks ahead of the one the sink gets next; a shorter block on the
// caller's thread alone. The sink sees the same calls in the same order
// either way; tests set small figures to split small drawings.

#include <atomic>
#include <cstddef>

namespace dwg {

struct DecodeSplit {
    std::atomic<std::size_t> least{2048}, window{32}, chunk{128};
};

DecodeSplit& decodeSplit();

}  // namespace dwg
