#pragma once
// The spatial index of a space (see Model.h): items in Hilbert order under a
// packed tree of boxes, and the coarse forms a redraw uses for what is only
// a few pixels across (Space::coarse for blocks, Space::nodeCells for the
// bottom nodes of model space). Built once by DrawingBuilder::finish; it
// traces the geometry itself, independent of the drawing pass.

#include "Model.h"

namespace drawing {

// Orders the items along a Hilbert curve of their centres, lays their
// numbers out in that order, sets the space's bounds and builds the tree.
void pack(const Model& m, Space& s);

// Fills in the coarse form of a packed block (see Space::coarse).
void makeCoarse(const Model& m, Space& block);
// Fills in the coarse form of every bottom node of a packed model space
// (see Space::nodeCells).
void makeNodeCells(const Model& m, Space& space);

}  // namespace drawing
