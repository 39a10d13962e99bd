#pragma once
// For both readers: the visible edges of polygon and polyface meshes, as the
// pairs of vertex indices the model keeps.

#include "drawing/Entities.h"

#include <array>

namespace readers {

// `m.vertices` holds M rows of N vertices, row after row. Adds the edges
// along each row and each column; a mesh closed in M also joins the last
// row to the first, one closed in N each row's last vertex to its first.
// M and N come from the file: false, and no edge added, when either is
// below 1, when M x N is more than the vertices there are (compared so that
// the product cannot wrap), or when the vertices are too many to name in
// the model's 32-bit indices.
bool addGridEdges(drawing::Mesh& m, long long M, long long N, bool closedM, bool closedN);

// One face of a polyface mesh: up to four 1-based indices into
// `m.vertices`, 0 where the face has fewer corners, negative where the
// edge from that corner to the next is hidden. Adds its visible edges; an
// edge naming a vertex that is not there is left out.
void addFaceEdges(drawing::Mesh& m, const std::array<long long, 4>& corners);

}  // namespace readers
