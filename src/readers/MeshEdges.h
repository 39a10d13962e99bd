#pragma once
// For both readers: the visible edges of a polygon mesh, drawn as the
// pairs of vertex indices the model keeps.

#include "drawing/Entities.h"

namespace readers {

// `m.vertices` holds M rows of N vertices, row after row. Adds the edges
// along each row and each column; a mesh closed in M also joins the last
// row to the first, one closed in N each row's last vertex to its first.
// M and N come from the file: false, and no edge added, when either is
// below 1, when M x N is more than the vertices there are (compared so that
// the product cannot wrap), or when the vertices are too many to name in
// the model's 32-bit indices.
bool addGridEdges(drawing::Mesh& m, long long M, long long N, bool closedM, bool closedN);

}  // namespace readers
