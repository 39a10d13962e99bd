#pragma once
// Private to the reader: how the entities of a long block are split over the
// machine's two cores (ParallelDecode.cpp). A block of at least `least`
// entities is decoded in rounds of `round` entities, each round in chunks of
// `chunk` that both cores take in turn; a shorter one on the caller's
// thread alone. The sink sees the same calls in the same order either way;
// tests set small figures to split small drawings.

#include <atomic>
#include <cstddef>

namespace dwg {

struct DecodeSplit {
    std::atomic<std::size_t> least{2048}, round{4096}, chunk{256};
};

DecodeSplit& decodeSplit();

}  // namespace dwg
