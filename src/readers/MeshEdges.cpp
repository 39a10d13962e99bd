/*
 * Builds the model's edge lists for meshes as pairs of 0-based indices into m.vertices, appended
 * two at a time, either from grid dimensions or from polyface face corners.
 */
#include "MeshEdges.h"

#include <limits>

namespace readers {

bool addGridEdges(drawing::Mesh& m, long long M, long long N, bool closedM, bool closedN)
{
    // M <= count / N rather than M x N <= count: two counts from the file
    // can multiply past 2^64 and wrap to a small number.
    const std::size_t count = m.vertices.size();
    // E.g. 12 vertices with N = 4 allow M up to 3, since 12 / 4 = 3. The 32-bit limit keeps every
    // index that at() casts within range.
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

void addFaceEdges(drawing::Mesh& m, const std::array<long long, 4>& corners)
{
    long long idx[4];
    int n = 0;
    for (long long i : corners)
        if (i != 0)
            idx[n++] = i;
    const long long count = static_cast<long long>(m.vertices.size());
    for (int i = 0; n >= 2 && i < n; ++i) {
        const long long a = idx[i], b = idx[(i + 1) % n];
        // A negative a hides this edge, so the edge is skipped. The sign of b only hides the next
        // edge, so its absolute value is used. Indices past the vertex count are left out.
        if (a < 0 || a > count || b < -count || b > count)
            continue;
        m.edges.push_back(std::uint32_t(a - 1));
        m.edges.push_back(std::uint32_t((b < 0 ? -b : b) - 1));
    }
}

}  // namespace readers
