#pragma once
// Private to the reader: a set of object handles. A drawing numbers its
// objects from 1 with few gaps, so handles below a bound proportional to the
// number of objects take a bit each; any others (a file may use any 64-bit
// value) go to a hash set. For a large drawing the bits take a few hundred
// kilobytes where a hash set of every entity took megabytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace dwg {

class HandleSet {
public:
    // Handles below 4 × `objects` (and a little more) are kept as bits;
    // only before the first insert, so that no handle changes its place.
    void expect(std::size_t objects)
    {
        if (bits_.empty() && sparse_.empty())
            dense_ = std::uint64_t(objects) * 4 + 4096;
    }

    bool contains(std::uint64_t h) const
    {
        if (h < dense_) {
            const std::size_t word = std::size_t(h >> 6);
            return word < bits_.size() && (bits_[word] >> (h & 63)) & 1;
        }
        return sparse_.count(h) != 0;
    }

    void insert(std::uint64_t h)
    {
        if (h >= dense_) {
            sparse_.insert(h);
            return;
        }
        const std::size_t word = std::size_t(h >> 6);
        if (word >= bits_.size())
            bits_.resize(std::max(word + 1, std::min(bits_.size() * 2, std::size_t(dense_ >> 6) + 1)));
        bits_[word] |= std::uint64_t(1) << (h & 63);
    }

private:
    std::uint64_t dense_ = 4096;
    std::vector<std::uint64_t> bits_;
    std::unordered_set<std::uint64_t> sparse_;
};

}  // namespace dwg
