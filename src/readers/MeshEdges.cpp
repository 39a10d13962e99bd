#include "MeshEdges.h"

#include <limits>

namespace readers {

bool addGridEdges(drawing::Mesh& m, long long M, long long N, bool closedM, bool closedN)
{
    // M <= count / N rather than M x N <= count: two counts from the file
    // can multiply past 2^64 and wrap to a small number.
    const std::size_t count = m.vertices.size();
    if (M < 1 || N < 1 || count > std::numeric_limits<std::uint32_t>::max() ||
        static_cast<unsigned long long>(M) > count / static_cast<unsigned long long>(N))
        return false;
    auto at = [&](long long i, long long j) { return std::uint32_t(i * N + j); };
    for (long long i = 0; i < M; ++i)
        for (long long j = 0; j < N; ++j) {
            if (j + 1 < N || closedN) {
                m.edges.push_back(at(i, j));
                m.edges.push_back(at(i, (j + 1) % N));
            }
            if (i + 1 < M || closedM) {
                m.edges.push_back(at(i, j));
                m.edges.push_back(at((i + 1) % M, j));
            }
        }
    return true;
}

}  // namespace readers
