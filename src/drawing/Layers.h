#pragma once
// Layers at draw time. Entities on layers that are off or frozen are kept
// in the model; which layers are shown is decided per redraw. For that the
// index knows which layers each of its nodes holds (Space::nodeLayers), so
// a redraw skips what only hidden layers hold and never lets a coarse form
// stand for a node that mixes shown and hidden layers. The layer list and
// the fit over the shown layers read their counts and boxes from here.
//
// What shows is what a drawing without the hidden layers would show: an
// entity on a hidden layer, an insert on one included, draws nothing; a
// block's entity draws on its own layer, or on its insert's for layer "0".

#include "Model.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace drawing {

// One flag per layer of the model, by index; non-zero: shown.
using LayerShown = std::vector<std::uint8_t>;

// The layers as the file sets them: off and frozen ones hidden.
LayerShown fileVisibility(const Model& m);

// A layer's bit in a layer mask; layers from 63 on share the top bit.
inline std::uint64_t layerBit(std::uint32_t layer)
{
    return std::uint64_t(1) << std::min<std::uint32_t>(layer, 63);
}

// A block's mask as an insert on `layer` draws it: bit 0 (layer "0")
// stands for the insert's layer.
inline std::uint64_t resolveMask(std::uint64_t mask, std::uint32_t layer)
{
    return (mask & ~std::uint64_t(1)) | ((mask & 1) ? layerBit(layer) : 0);
}

// The masks a redraw tests node masks against. `shown` has a bit for every
// layer with a shown layer on it, `hidden` for every one with a hidden
// layer: a mask with nothing in `shown` holds only hidden layers, one with
// nothing in `hidden` only shown ones (the shared top bit makes both tests
// err towards drawing item by item).
struct LayerMasks {
    std::uint64_t shown = 0, hidden = 0;
};
LayerMasks layerMasks(const LayerShown& shown);

// Fills Space::nodeLayers and Space::hasInserts of a packed space; the
// blocks it inserts must have theirs already.
void makeLayerIndex(const Model& m, Space& s);

// Entities per layer, by index: those of model space and of every block,
// each on its own layer.
std::vector<std::size_t> layerEntityCounts(const Model& m);

// The box around what the shown layers draw, empty when they draw nothing.
// Exact where every layer of a node is shown or an insert draws its whole
// block; a block that mixes shown and hidden layers counts the boxes of its
// shown layers' parts, taken through the insert (a turned insert may add a
// little room).
std::optional<Bounds> shownBounds(const Model& m, const LayerShown& shown);

}  // namespace drawing
