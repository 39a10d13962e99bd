// A polygon mesh's grid edges and a polyface mesh's face edges as both
// readers hand them over, and the sizes and indices from the file that are
// refused or left out.

#include "readers/MeshEdges.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Reads the flat edge list as index pairs and writes each as "a-b". The i + 1 bound skips an
// unpaired last index.
std::string edgesOf(const drawing::Mesh& m)
{
    std::string edges;
    for (std::size_t i = 0; i + 1 < m.edges.size(); i += 2)
        edges += (i ? " " : "") + std::to_string(m.edges[i]) + "-" + std::to_string(m.edges[i + 1]);
    return edges;
}

}  // namespace

TEST(MeshEdges, GridAlongRowsAndColumnsOrRefused)
{
    struct Row {
        const char* name;
        // These are signed 64-bit values, so negative and huge sizes from the file reach
        // addGridEdges as they are.
        long long M, N;
        bool closedM, closedN;
        std::size_t vertices;
        bool made;
        const char* edges;   // pairs of vertex indices
    };
    // The pairs follow vertex order. Each vertex is first joined to the next in its row, or to its
    // row's first vertex when closed in N, and then to the one below it, or to the first row when
    // closed in M. In 2 x 3, vertex 2 gives "2-0 2-5" when closed in N.
    const Row rows[] = {
        {"2 x 3 open", 2, 3, false, false, 6, true, "0-1 0-3 1-2 1-4 2-5 3-4 4-5"},
        {"2 x 3 closed in N: each row's last vertex back to its first", 2, 3, false, true, 6, true,
         "0-1 0-3 1-2 1-4 2-0 2-5 3-4 4-5 5-3"},
        {"2 x 3 closed in M: the last row back to the first", 2, 3, true, false, 6, true,
         "0-1 0-3 1-2 1-4 2-5 3-4 3-0 4-5 4-1 5-2"},
        {"more vertices than the grid: the rest unused", 1, 2, false, false, 5, true, "0-1"},
        {"no rows", 0, 3, false, false, 6, false, ""},
        {"a negative row length", 2, -3, false, false, 6, false, ""},
        {"3 x 3 with six vertices", 3, 3, false, false, 6, false, ""},
        // 2^32 x 2^32 and 3 x (2^64 + 2) / 3 are 0 and 2 taken modulo 2^64.
        {"2^32 x 2^32 with one vertex", 4294967296LL, 4294967296LL, false, false, 1, false, ""},
        {"3 x (2^64 + 2) / 3 with two vertices", 3, 6148914691236517206LL, false, false, 2, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        drawing::Mesh m;
        // Only the count of vertices matters. The grid must fit in it: 3 x 3 needs nine, so six
        // are refused.
        m.vertices.resize(row.vertices);
        // A refused grid must leave the edge list empty, even when its wrapped product would pass
        // the size check.
        EXPECT_EQ(readers::addGridEdges(m, row.M, row.N, row.closedM, row.closedN), row.made);
        EXPECT_EQ(edgesOf(m), row.edges);
    }
}

TEST(MeshEdges, FaceEdgesVisibleAndWithinTheVertices)
{
    struct Row {
        const char* name;
        // Corners are numbered from 1. A negative corner hides the edge that leaves it, and a 0 is
        // skipped. For {1, -2, 3, 4}, the edge 1-2 leaves corner 2 and is the one missing.
        std::array<long long, 4> corners;
        const char* edges;   // pairs of vertex indices, of a mesh of four vertices
    };
    const Row rows[] = {
        {"a triangle", {1, 2, 3, 0}, "0-1 1-2 2-0"},
        {"a quadrilateral, the edge from its second corner hidden", {1, -2, 3, 4}, "0-1 2-3 3-0"},
        {"a 0 between corners: skipped", {1, 0, 2, 3}, "0-1 1-2 2-0"},
        {"two corners: there and back", {1, 2, 0, 0}, "0-1 1-0"},
        {"one corner: no edge", {3, 0, 0, 0}, ""},
        {"a corner past the vertices: its edges left out", {1, 2, 5, 0}, "0-1"},
        {"a corner of the most negative index: its edges left out",
         {std::numeric_limits<long long>::min(), 1, 2, 0}, "0-1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        drawing::Mesh m;
        // Four vertices make 1 to 4 the valid corners, so 5 and the most negative index fall
        // outside.
        m.vertices.resize(4);
        readers::addFaceEdges(m, row.corners);
        EXPECT_EQ(edgesOf(m), row.edges);
    }
}
