#include "Layers.h"

#include <utility>

namespace drawing {

namespace {

bool isShown(const LayerShown& shown, std::uint32_t layer)
{
    return layer >= shown.size() || shown[layer] != 0;
}

std::size_t bottomEnd(const Space& s)
{
    return s.levelStart.size() > 1 ? s.levelStart[1] : s.nodes.size();
}

std::uint64_t rootMask(const Space& s)
{
    return s.nodeLayers.empty() ? 0 : s.nodeLayers.back();
}

// Per layer a space draws on, the box of what it draws there, in the
// space's own units, with the shown layers of one run; layer "0" of a
// block stands for its insert's layer.
using LayerBoxes = std::vector<std::pair<std::uint32_t, Bounds>>;

void addBox(LayerBoxes& boxes, std::uint32_t layer, const Bounds& b)
{
    for (auto& [l, box] : boxes)
        if (l == layer) {
            std::optional<Bounds> grown = box;
            include(grown, b);
            box = *grown;
            return;
        }
    boxes.emplace_back(layer, b);
}

// A box of block units through every cell of an insert's array. The cells
// differ by shifts only, so the corner cells reach furthest each way.
std::optional<Bounds> throughInsert(const Space& block, const InsertView& in, const Bounds& b)
{
    std::optional<Bounds> out;
    for (const double column : {0.0, in.columns() - 1})
        for (const double row : {0.0, in.rows() - 1}) {
            const Affine a = insertTransform(block, in, std::uint32_t(column), std::uint32_t(row));
            for (const Point2 k : {Point2{b.x1, b.y1}, Point2{b.x2, b.y1}, Point2{b.x1, b.y2}, Point2{b.x2, b.y2}}) {
                const Point2 p = a.apply(k.x, k.y);
                include(out, p.x, p.y);
            }
        }
    return out;
}

class ShownBounds {
public:
    ShownBounds(const Model& m, const LayerShown& shown)
        : m_(m), shown_(shown), masks_(layerMasks(shown)), blocks_(m.blocks.size())
    {
    }

    std::optional<Bounds> run()
    {
        const Space& s = m_.modelSpace;
        if (s.nodes.empty() || s.nodeLayers.size() != s.nodes.size())
            return s.bounds;
        const std::size_t bottom = bottomEnd(s);
        std::vector<std::uint32_t> stack{std::uint32_t(s.nodes.size() - 1)};
        while (!stack.empty()) {
            const std::uint32_t ni = stack.back();
            stack.pop_back();
            const Node& n = s.nodes[ni];
            const std::uint64_t mask = s.nodeLayers[ni];
            if (!(mask & masks_.shown))
                continue;
            if (!(mask & masks_.hidden))
                include(out_, n.box);
            else if (ni < bottom)
                for (std::uint32_t i = 0; i < n.count; ++i)
                    item(s, s.items[n.first + i]);
            else
                for (std::uint32_t i = 0; i < n.count; ++i)
                    stack.push_back(n.first + i);
        }
        return out_;
    }

private:
    const Model& m_;
    const LayerShown& shown_;
    LayerMasks masks_;
    std::vector<std::optional<LayerBoxes>> blocks_;
    std::optional<Bounds> out_;

    void item(const Space& s, const Item& it)
    {
        const std::uint32_t layer = m_.styles[it.style].layer;
        if (it.kind != Kind::Insert) {
            if (isShown(shown_, layer))
                itemBounds(m_, s, it, Affine{}, out_);
            return;
        }
        if (it.count >= m_.blocks.size() || !isShown(shown_, layer))
            return;
        const Space& block = m_.blocks[it.count];
        const std::uint64_t mask = resolveMask(rootMask(block), layer);
        if (!(mask & masks_.shown))
            return;
        if (!(mask & masks_.hidden)) {
            itemBounds(m_, s, it, Affine{}, out_);
            return;
        }
        const InsertView in(s, it);
        for (const auto& [l, box] : boxes(it.count))
            if (isShown(shown_, l == 0 ? layer : l))
                if (const auto b = throughInsert(block, in, box))
                    include(out_, *b);
    }

    // Each block once, however often it is inserted; the builder has cut
    // off cycles and deep nesting.
    const LayerBoxes& boxes(std::uint32_t b)
    {
        if (blocks_[b])
            return *blocks_[b];
        LayerBoxes result;
        const Space& block = m_.blocks[b];
        for (const Item& it : block.items) {
            const std::uint32_t layer = m_.styles[it.style].layer;
            if (it.kind != Kind::Insert) {
                std::optional<Bounds> box;
                itemBounds(m_, block, it, Affine{}, box);
                if (box)
                    addBox(result, layer, *box);
                continue;
            }
            // A nested insert on a hidden layer of its own draws nothing; one
            // on layer "0" follows the insert outside, decided there.
            if (it.count >= m_.blocks.size() || (layer != 0 && !isShown(shown_, layer)))
                continue;
            const InsertView in(block, it);
            const LayerBoxes inner = boxes(it.count);
            for (const auto& [l, box] : inner)
                if (const auto moved = throughInsert(m_.blocks[it.count], in, box))
                    addBox(result, l == 0 ? layer : l, *moved);
        }
        blocks_[b] = std::move(result);
        return *blocks_[b];
    }
};

}  // namespace

LayerShown fileVisibility(const Model& m)
{
    LayerShown shown(m.layers.size());
    for (std::size_t i = 0; i < m.layers.size(); ++i)
        shown[i] = m.layers[i].visible && !m.layers[i].frozen;
    return shown;
}

LayerMasks layerMasks(const LayerShown& shown)
{
    LayerMasks masks;
    for (std::size_t i = 0; i < shown.size(); ++i)
        (shown[i] ? masks.shown : masks.hidden) |= layerBit(std::uint32_t(i));
    // Layers past the list are shown.
    masks.shown |= layerBit(std::uint32_t(shown.size()));
    return masks;
}

void makeLayerIndex(const Model& m, Space& s)
{
    s.hasInserts = false;
    s.nodeLayers.assign(s.nodes.size(), 0);
    const std::size_t bottom = bottomEnd(s);
    for (std::size_t ni = 0; ni < s.nodes.size(); ++ni) {
        const Node& n = s.nodes[ni];
        std::uint64_t mask = 0;
        for (std::uint32_t i = 0; i < n.count; ++i) {
            if (ni >= bottom) {
                mask |= s.nodeLayers[n.first + i];
                continue;
            }
            const Item& it = s.items[n.first + i];
            const std::uint32_t layer = m.styles[it.style].layer;
            if (it.kind != Kind::Insert) {
                mask |= layerBit(layer);
            } else if (it.count < m.blocks.size()) {
                // The insert's own layer decides whether it draws at all.
                s.hasInserts = true;
                mask |= layerBit(layer) | resolveMask(rootMask(m.blocks[it.count]), layer);
            }
        }
        s.nodeLayers[ni] = mask;
    }
    // XLINEs and RAYs stand outside the index, but a block of hidden
    // layers only is skipped whole: they count at its root.
    if (!s.nodeLayers.empty())
        for (const XLineItem& x : s.xlines)
            s.nodeLayers.back() |= layerBit(m.styles[x.style].layer);
}

std::vector<std::size_t> layerEntityCounts(const Model& m)
{
    std::vector<std::size_t> counts(m.layers.size());
    auto count = [&](const Space& s) {
        for (const Item& it : s.items) {
            const std::uint32_t layer = m.styles[it.style].layer;
            if (layer < counts.size())
                ++counts[layer];
        }
        for (const XLineItem& x : s.xlines)
            if (m.styles[x.style].layer < counts.size())
                ++counts[m.styles[x.style].layer];
    };
    count(m.modelSpace);
    for (const Space& b : m.blocks)
        count(b);
    return counts;
}

std::optional<Bounds> shownBounds(const Model& m, const LayerShown& shown)
{
    if (!layerMasks(shown).hidden)
        return m.modelSpace.bounds;
    return ShownBounds(m, shown).run();
}

}  // namespace drawing
