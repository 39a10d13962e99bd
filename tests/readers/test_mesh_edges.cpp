// A polygon mesh's grid edges as both readers hand them over, and the
// sizes from the file that are refused before any edge is made.

#include "readers/MeshEdges.h"

#include <gtest/gtest.h>

#include <string>

TEST(MeshEdges, GridAlongRowsAndColumnsOrRefused)
{
    struct Row {
        const char* name;
        long long M, N;
        bool closedM, closedN;
        std::size_t vertices;
        bool made;
        const char* edges;   // pairs of vertex indices
    };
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
        m.vertices.resize(row.vertices);
        EXPECT_EQ(readers::addGridEdges(m, row.M, row.N, row.closedM, row.closedN), row.made);
        std::string edges;
        for (std::size_t i = 0; i + 1 < m.edges.size(); i += 2)
            edges += (i ? " " : "") + std::to_string(m.edges[i]) + "-" + std::to_string(m.edges[i + 1]);
        EXPECT_EQ(edges, row.edges);
    }
}
