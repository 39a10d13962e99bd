#pragma once
// The spatial index of a space (see Model.h): items in Hilbert order under a
// packed tree of boxes, and the coarse forms a redraw uses for what is only
// a few pixels across (Space::coarse for blocks, Space::nodeCells for the
// bottom nodes of model space). Built once by DrawingBuilder::finish; it
// traces the geometry itself, independent of the drawing pass.

#include "Model.h"

#include <cstddef>
#include <functional>

namespace drawing {

// Told now and then how many items a step of the finish has passed over,
// so a long finish can show its progress; it stops the work by throwing.
using Tick = std::function<void(std::size_t)>;

// Orders the items along a Hilbert curve of their centres, lays their
// numbers out in that order, sets the space's bounds and builds the tree.
// Passes over the items five times (boxes, keys, sort, reorder, tree).
void pack(const Model& m, Space& s, const Tick& tick = {});

// Fills in the coarse form of a packed block (see Space::coarse).
void makeCoarse(const Model& m, Space& block);
// Fills in the coarse form of every bottom node of a packed model space
// (see Space::nodeCells).
// Passes over the items once.
void makeNodeCells(const Model& m, Space& space, const Tick& tick = {});

}  // namespace drawing
