#include "Index.h"
#include "HilbertKey.h"
#include "LargePages.h"
#include "Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace drawing {

namespace {

// Whether an item covers what is drawn before it (a fill of some kind).
bool covers(const Space& s, const Item& it)
{
    return isFill(it) || (it.kind == Kind::Text && s.texts[it.count].laid.backdrop.fill);
}

// The highest draw level among the items placed so far whose boxes may
// touch a box: a pyramid of grids over the space's extents, from one cell
// down to kFinest × kFinest. An item is kept in the coarsest grid where its
// box spans at most two cells each way, so placing or asking costs a few
// cells per grid whatever the box's size. Each cell keeps the highest level
// kept in it (`here`) and the highest kept in it or in any finer cell under
// it (`under`); a box asks `under` of its own cells and `here` of the
// coarser cells above them. Cells are coarser than boxes, so two items may
// be taken as touching when they do not: that only orders them, never
// wrongly.
class LevelGrid {
public:
    LevelGrid(const Bounds& all) : all_(all)
    {
        for (int d = 0; d <= kDepth; ++d) {
            here_[d].assign(std::size_t(1) << (2 * d), 0);
            under_[d].assign(std::size_t(1) << (2 * d), 0);
        }
    }
    std::uint32_t highest(const Bounds& b) const
    {
        Range r = rangeOf(b);
        std::uint32_t top = 0;
        forCells(r, [&](std::size_t c) { top = std::max(top, under_[r.depth][c]); });
        for (int d = r.depth - 1; d >= 0; --d) {
            r = r.parent();
            forCells(r, [&](std::size_t c) { top = std::max(top, here_[d][c]); });
        }
        return top;
    }
    void place(const Bounds& b, std::uint32_t level)
    {
        Range r = rangeOf(b);
        forCells(r, [&](std::size_t c) {
            here_[r.depth][c] = std::max(here_[r.depth][c], level);
            under_[r.depth][c] = std::max(under_[r.depth][c], level);
        });
        for (int d = r.depth - 1; d >= 0; --d) {
            r = r.parent();
            forCells(r, [&](std::size_t c) { under_[d][c] = std::max(under_[d][c], level); });
        }
    }

private:
    static constexpr int kDepth = 8;
    static constexpr std::uint32_t kFinest = 1u << kDepth;
    struct Range {
        int depth = kDepth;
        std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Range parent() const { return {depth - 1, x0 / 2, y0 / 2, x1 / 2, y1 / 2}; }
    };
    // The finest cell holding a coordinate; fractions are taken in halves
    // as in pack(), so extents near the largest doubles do not overflow.
    static std::uint32_t cellOf(double v, double lo, double hi)
    {
        const double span = hi / 2 - lo / 2;
        const double f = span > 0 ? (v / 2 - lo / 2) / span : 0.0;
        return std::uint32_t(std::clamp(f * kFinest, 0.0, double(kFinest - 1)));
    }
    Range rangeOf(const Bounds& b) const
    {
        Range r{kDepth, cellOf(b.x1, all_.x1, all_.x2), cellOf(b.y1, all_.y1, all_.y2),
                cellOf(b.x2, all_.x1, all_.x2), cellOf(b.y2, all_.y1, all_.y2)};
        while (r.depth > 0 && (r.x1 - r.x0 > 1 || r.y1 - r.y0 > 1))
            r = r.parent();
        return r;
    }
    template <class F>
    static void forCells(const Range& r, F f)
    {
        for (std::uint32_t y = r.y0; y <= r.y1; ++y)
            for (std::uint32_t x = r.x0; x <= r.x1; ++x)
                f((std::size_t(y) << r.depth) + x);
    }
    Bounds all_;
    std::vector<std::uint32_t> here_[kDepth + 1], under_[kDepth + 1];
};

// The items' boxes during pack, four numbers each, in a buffer of doubles
// so that the buffer the items' numbers are laid out in anew can hold them
// first (see pack). A box whose x1 is NaN is an item left out of the index.
class BoxStore {
public:
    explicit BoxStore(double* d) : d_(d) {}
    Bounds get(std::size_t i) const
    {
        const double* b = d_ + 4 * i;
        return Bounds{b[0], b[1], b[2], b[3]};
    }
    void set(std::size_t i, const Bounds& box) const
    {
        double* b = d_ + 4 * i;
        b[0] = box.x1;
        b[1] = box.y1;
        b[2] = box.x2;
        b[3] = box.y2;
    }
    bool leftOut(std::size_t i) const { return std::isnan(d_[4 * i]); }
    void leaveOut(std::size_t i) const { d_[4 * i] = std::nan(""); }

private:
    double* d_;
};

// Drawing order survives the index. A fill covers what comes before it in
// the file and is covered by what comes after it, where the two touch;
// items that do not touch, or two lines, curves or texts (which do not
// cover one another), may be drawn in any order. So each item gets a level,
// one above the highest level of the earlier items it must be drawn after
// (for a fill: every earlier item that touches it; for anything else: every
// earlier fill that touches it), and the items are drawn by level, in curve
// order within a level. A plan whose walls are fills among lines then keeps
// a few levels, each one compact along the curve, where splitting the file
// into runs at every fill would give runs that each spread over the whole
// plan. A space without fills keeps the plain curve order.
void keepCoveringOrder(const Space& s, const BoxStore& boxes, const Bounds& all,
                       std::vector<std::uint64_t>& keyed)
{
    if (std::none_of(s.items.begin(), s.items.end(), [&](const Item& it) { return covers(s, it); }))
        return;
    LevelGrid anything(all), fills(all);
    std::vector<std::uint32_t> level(s.items.size(), 0);
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const Bounds b = boxes.get(i);
        if (std::isnan(b.x1))
            continue;   // left out of the index
        const bool fill = covers(s, s.items[i]);
        // Levels are counted from 1 so that 0 in a grid means "nothing yet".
        const std::uint32_t below = fill ? anything.highest(b) : fills.highest(b);
        level[i] = below + 1;
        anything.place(b, level[i]);
        if (fill)
            fills.place(b, level[i]);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](std::uint64_t a, std::uint64_t b) {
        return level[std::uint32_t(a)] < level[std::uint32_t(b)];
    });
}

// Hands the items passed over to the tick in batches: a call per item
// would cost more than the work on it. What is left of the last batch is
// not told; the finish ends by telling the whole. One per thread.
class Batched {
public:
    explicit Batched(const Tick& tick) : tick_(tick) {}
    void operator()(std::size_t n)
    {
        pending_ += n;
        if (pending_ >= 4096 && tick_) {
            const std::size_t k = pending_;
            pending_ = 0;
            tick_(k);
        }
    }

private:
    const Tick& tick_;
    std::size_t pending_ = 0;
};

}  // namespace

// Orders the items along a Hilbert curve, lays their numbers out in that
// order and builds the packed tree above them. Boxes are computed again
// where they are needed rather than kept per item: a large drawing is at its
// biggest here, with its numbers held twice.
void pack(const Model& m, Space& s, const Tick& tick)
{
    const std::size_t n = s.items.size();
    const Affine identity;
    // An item whose box overflows (finite numbers whose products do not
    // stay finite) cannot be placed and is left out with the undrawable.
    auto boxOf = [&](const Item& it) {
        std::optional<Bounds> b;
        itemBounds(m, s, it, identity, b);
        if (b && !(std::isfinite(b->x1) && std::isfinite(b->y1) && std::isfinite(b->x2) && std::isfinite(b->y2)))
            b.reset();
        return b;
    };
    // The boxes are the finish's main cost: each is computed once, kept for
    // the curve keys and the bottom nodes (32 bytes an item, for the finish
    // only), and the passes split the items in two halves, one per core
    // (Parallel.h). A box left empty (x1 NaN) is an item with nothing to draw.
    //
    // Where the numbers take at least four doubles an item, as they do in
    // any drawing of lines and polylines, the boxes are kept at the start of
    // the buffer the numbers are laid out in anew once the tree is built:
    // every page of memory new to the process costs a fault of the system's
    // (on the virtual machines measured, about as much as reading 9 KB of
    // a file), and so the boxes' pages are those the numbers need anyway.
    const bool parallel = n >= 4096;
    const std::size_t half = splitAt(n, parallel);
    const bool boxesInData = n > 0 && n <= s.data.size() / 4;
    std::vector<double> data, boxBuffer(boxesInData ? 0 : 4 * n);
    if (boxesInData) {
        data.reserve(s.data.size());
        adviseLargePages(data.data(), 4 * n * sizeof(double));
        data.resize(4 * n);
    }
    const BoxStore boxes(boxesInData ? data.data() : boxBuffer.data());
    std::optional<Bounds> all, second;
    auto boundsOf = [&](std::size_t from, std::size_t to, std::optional<Bounds>& out) {
        Batched passed(tick);
        for (std::size_t i = from; i < to; ++i) {
            passed(1);
            if (const auto b = boxOf(s.items[i])) {
                boxes.set(i, *b);
                include(out, *b);
            } else {
                boxes.leaveOut(i);
            }
        }
    };
    inParallel([&] { boundsOf(0, half, all); }, [&] { boundsOf(half, n, second); }, parallel);
    if (second)
        include(all, *second);
    s.bounds = all;
    s.nodes.clear();
    s.levelStart.clear();
    if (!all) {
        if (tick)
            tick(4 * n);
        s.items = {};
        s.data = {};
        return;
    }
    // Items with nothing to draw (an insert of an empty block) are left out.
    // The centre's place in the extents as a fraction, then scaled to the
    // grid: 65535 / w would overflow for a subnormal width and an infinite
    // width (extents from -1e308 to 1e308) would give 0 × ∞ = NaN. So all is
    // in halves, and with c the centre, (c/2 − x1/2) / (x2/2 − x1/2) is the
    // fraction (c − x1) / (x2 − x1), in [0, 1].
    const double w = all->x2 / 2 - all->x1 / 2, h = all->y2 / 2 - all->y1 / 2;
    auto fraction = [](double lo, double hi, double from, double span) {
        return span > 0 ? ((lo / 2 + hi / 2) / 2 - from / 2) / span : 0.0;
    };
    // The first half's keys are given room for every item: the second
    // half's keys are appended to them, and later the items left out.
    auto keysOf = [&](std::size_t from, std::size_t to, std::size_t room, std::vector<std::uint64_t>& out) {
        out.reserve(room);
        Batched passed(tick);
        for (std::size_t i = from; i < to; ++i) {
            passed(1);
            if (boxes.leftOut(i))
                continue;
            const Bounds box = boxes.get(i);
            const Bounds* b = &box;
            const double cx = fraction(b->x1, b->x2, all->x1, w) * 65535.0;
            const double cy = fraction(b->y1, b->y2, all->y1, h) * 65535.0;
            const std::uint32_t key = hilbertKey(std::uint32_t(std::clamp(cx, 0.0, 65535.0)),
                                                 std::uint32_t(std::clamp(cy, 0.0, 65535.0)));
            out.push_back((std::uint64_t(key) << 32) | i);
        }
        std::sort(out.begin(), out.end());
        passed(to - from);
    };
    std::vector<std::uint64_t> keyed, keyed2;   // Hilbert key << 32 | item
    inParallel([&] { keysOf(0, half, n, keyed); }, [&] { keysOf(half, n, n - half, keyed2); }, parallel);
    // Both halves sorted; the item index in the low bits keeps equal keys in
    // file order, as one sort would.
    const std::size_t firstHalf = keyed.size();
    keyed.insert(keyed.end(), keyed2.begin(), keyed2.end());
    keyed2 = {};
    std::inplace_merge(keyed.begin(), keyed.begin() + std::ptrdiff_t(firstHalf), keyed.end());
    keepCoveringOrder(s, boxes, *all, keyed);

    // Bottom level: groups of consecutive items; then groups of nodes.
    // Built before the items are laid out anew, from the boxes in curve
    // order, so the boxes are let go before the copy: the finish then never
    // holds the boxes and two copies of the numbers at once.
    std::size_t count = keyed.size();
    std::size_t levelFirst = 0;
    bool bottom = true;
    for (;;) {
        s.levelStart.push_back(std::uint32_t(s.nodes.size()));
        const std::size_t before = s.nodes.size();
        const std::size_t made = (count + kFanout - 1) / kFanout;
        s.nodes.resize(before + made);
        auto makeNodes = [&](std::size_t fromNode, std::size_t toNode) {
            const Tick none;
            Batched nodesPassed(bottom ? tick : none);
            for (std::size_t k = fromNode; k < toNode; ++k) {
                nodesPassed(kFanout);
                const std::size_t i = k * kFanout;
                Node& node = s.nodes[before + k];
                node.first = std::uint32_t(i + (bottom ? 0 : levelFirst));
                node.count = std::uint32_t(std::min<std::size_t>(kFanout, count - i));
                std::optional<Bounds> b;
                for (std::uint32_t c = 0; c < node.count; ++c) {
                    if (bottom)
                        include(b, boxes.get(std::uint32_t(keyed[i + c])));
                    else
                        include(b, s.nodes[levelFirst + i + c].box);
                }
                node.box = *b;
            }
        };
        const std::size_t split = splitAt(made, bottom && parallel);
        inParallel([&] { makeNodes(0, split); }, [&] { makeNodes(split, made); }, bottom && parallel);
        levelFirst = before;
        bottom = false;
        if (made == 1)
            break;
        count = made;
    }
    boxBuffer = {};

    // Items and their numbers in curve order. The numbers go to the new
    // buffer, each item's appended after the last (the buffer's room is
    // made once and left unfilled: zeroing it first would write every page
    // twice); the boxes at its start are spent, so numbers are written over
    // them.
    const std::size_t kept = keyed.size();
    // The items are read in curve order, scattered over their array: each
    // read a miss of the caches, so the item a few places ahead is asked
    // for early and the misses overlap.
    constexpr std::size_t kAhead = 8;
    auto ahead = [&](std::size_t j) {
        if (j + kAhead < kept)
            __builtin_prefetch(&s.items[std::uint32_t(keyed[j + kAhead])]);
    };
    std::size_t numbers = 0;
    for (std::size_t j = 0; j < kept; ++j) {
        ahead(j);
        numbers += itemSize(s, s.items[std::uint32_t(keyed[j])]);
    }
    if (!boxesInData)
        data.reserve(numbers);
    adviseLargePages(data.data(), std::max(data.size(), numbers) * sizeof(double));
    Batched passed(tick);
    passed(n - kept);   // those left out
    std::size_t at = 0;
    for (std::size_t j = 0; j < kept; ++j) {
        passed(1);
        ahead(j);
        // Its numbers a little later, once the item itself is near.
        if (j + kAhead / 2 < kept)
            __builtin_prefetch(s.data.data() + s.items[std::uint32_t(keyed[j + kAhead / 2])].at);
        const std::uint32_t i = std::uint32_t(keyed[j]);
        const std::size_t from = s.items[i].at, size = itemSize(s, s.items[i]);
        const double* src = s.data.data() + from;
        const std::size_t inPlace = std::min(size, data.size() > at ? data.size() - at : 0);
        std::copy(src, src + inPlace, data.begin() + std::ptrdiff_t(at));
        data.insert(data.end(), src + inPlace, src + size);
        keyed[j] = (std::uint64_t(at) << 32) | i;
        at += size;
    }
    // The items in curve order, gathered where the old numbers were (all
    // copied by now, their pages already the process's) and copied back to
    // the front of their own array: a new array would be as many pages new
    // to the process again, and moving them in place along the cycles of
    // the order reads one scattered item after another, each waiting for
    // the last. A space whose numbers are too few to hold its items (texts
    // only) gathers them in an array of their own.
    static_assert(std::is_trivially_copyable_v<Item>, "items are copied as bytes");
    std::vector<Item> gatheredOwn;
    unsigned char* gathered = reinterpret_cast<unsigned char*>(s.data.data());
    if (s.data.size() * sizeof(double) < kept * sizeof(Item)) {
        gatheredOwn.resize(kept);
        gathered = reinterpret_cast<unsigned char*>(gatheredOwn.data());
    }
    for (std::size_t j = 0; j < kept; ++j) {
        ahead(j);
        Item it = s.items[std::uint32_t(keyed[j])];
        it.at = std::uint32_t(keyed[j] >> 32);
        std::memcpy(gathered + j * sizeof(Item), &it, sizeof it);
    }
    if (kept > 0)
        std::memcpy(static_cast<void*>(s.items.data()), gathered, kept * sizeof(Item));
    keyed = {};
    s.items.resize(kept);
    // Numbers that no item kept owns (those of items left out, of inserts
    // dropped) were part of the buffer's room; the rest is let go.
    data.resize(numbers);
    if (data.capacity() != numbers)
        data.shrink_to_fit();
    s.data = std::move(data);

    s.nodes.shrink_to_fit();
}

}  // namespace drawing
