#include "Drawing.h"

#include "Angles.h"
#include "AsciiCase.h"
#include "BoundaryPath.h"
#include "Index.h"
#include "Layers.h"
#include "Model.h"
#include "Sheets.h"
#include "Spline.h"
#include "ViewportClip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>

namespace drawing {

Drawing::Drawing(std::unique_ptr<const Model> model) : model_(std::move(model)) {}
Drawing::~Drawing() = default;

std::optional<Bounds> Drawing::extents() const
{
    return shownBounds(*model_, fileVisibility(*model_));
}

std::optional<Bounds> Drawing::extents(const std::vector<std::uint8_t>& shown) const
{
    return shownBounds(*model_, shown);
}

std::vector<std::size_t> Drawing::layerEntityCounts() const
{
    return drawing::layerEntityCounts(*model_);
}

std::size_t Drawing::entityCount() const
{
    return model_->entities;
}

std::vector<SheetInfo> Drawing::sheets() const
{
    std::vector<SheetInfo> all;
    for (const Sheet& sh : model_->sheets) {
        SheetInfo info = sheetInfo(sh);
        // Without paper, what the sheet draws stands for it.
        if (!(sh.layout.paperWidth > 0 && sh.layout.paperHeight > 0)) {
            const std::optional<Bounds> b = sheetContentBounds(*model_, sh);
            info.paper = info.printable = b ? *b : Bounds{0, 0, 0, 0};
        }
        all.push_back(std::move(info));
    }
    return all;
}

bool Drawing::modelEmpty() const
{
    return model_->modelSpace.items.empty() && model_->modelSpace.xlines.empty();
}

std::optional<Bounds> Drawing::sheetExtents(std::size_t sheet) const
{
    if (sheet >= model_->sheets.size())
        return std::nullopt;
    const Sheet& sh = model_->sheets[sheet];
    if (sh.layout.paperWidth > 0 && sh.layout.paperHeight > 0)
        return sheetInfo(sh).paper;
    return sheetContentBounds(*model_, sh);
}

std::vector<std::string> Drawing::imageFiles() const
{
    std::vector<std::string> files;
    auto take = [&](const Space& s) {
        for (const ImageItem& im : s.images)
            if (std::find(files.begin(), files.end(), im.file) == files.end())
                files.push_back(im.file);
    };
    take(model_->modelSpace);
    for (const Space& b : model_->blocks)
        take(b);
    return files;
}

namespace {

using angles::kTwoPi;

bool finite(double v)
{
    return std::isfinite(v);
}

template <typename... T>
bool allFinite(T... v)
{
    return (finite(v) && ...);
}

// Block names compare without regard to ASCII case, as CAD programs do.
std::string nameKey(const std::string& name)
{
    return upperAscii(name);
}

// Angles to a counter-clockwise sweep in (0, 2π]: equal ends are a whole turn.
void normaliseSweep(double& a0, double& a1)
{
    double sweep = std::fmod(a1 - a0, kTwoPi);
    // Ends of opposite sign near the largest double overflow the difference
    // (and fmod of infinity is NaN); each end alone reduces exactly.
    if (!std::isfinite(sweep))
        sweep = std::fmod(std::fmod(a1, kTwoPi) - std::fmod(a0, kTwoPi), kTwoPi);
    if (sweep <= 0)
        sweep += kTwoPi;
    a1 = a0 + sweep;
}

}  // namespace

struct DrawingBuilder::State {
    std::unique_ptr<Model> m = std::make_unique<Model>();
    const FontMetrics& metrics;
    Space* space = nullptr;   // where entities go now
    Space discard;            // a repeated block definition's entities
    std::unordered_map<std::string, std::uint32_t> blockIndex;   // name key -> block
    std::vector<std::string> insertNames;                        // insert name ids
    std::unordered_map<std::string, std::uint32_t> nameIds;
    struct StyleKey {
        std::uint64_t colour, mix;
        double scale;
        std::uint32_t linetype;
        std::int16_t lineweight;
        bool operator==(const StyleKey& o) const
        {
            return colour == o.colour && scale == o.scale && linetype == o.linetype && lineweight == o.lineweight;
        }
    };
    struct StyleHash {
        std::size_t operator()(const StyleKey& k) const { return std::hash<std::uint64_t>()(k.colour * 31 + k.mix); }
    };
    std::unordered_map<StyleKey, std::uint32_t, StyleHash> styleIndex;
    StyleKey lastStyleKey{};
    std::uint32_t lastStyle = 0;
    bool hasLastStyle = false;
    std::size_t pendingLayerCount = 0;
    // Sheets by their block's name key, in the order first named; each
    // flagged once its LAYOUT arrived.
    std::deque<Sheet> sheets;
    std::deque<bool> described;
    std::unordered_map<std::string, std::size_t> sheetIndex;
    Sheet* sheet = nullptr;   // the sheet whose bracket is open

    std::size_t sheetOf(const std::string& block)
    {
        const auto [it, added] = sheetIndex.emplace(nameKey(block), sheets.size());
        if (added) {
            sheets.emplace_back();
            sheets.back().layout.block = block;
            sheets.back().layout.name = block;
            described.push_back(false);
        }
        return it->second;
    }

    std::unordered_map<std::string, std::string> imageFiles;   // definition -> file

    // Images that named their definition get its file; those whose
    // definition never came name no file and are left to their frame.
    void nameImageFiles(Space& space)
    {
        auto& images = space.images;
        for (ImageItem& im : images) {
            if (!im.file.empty())
                continue;
            const auto it = imageFiles.find(im.definition);
            if (it != imageFiles.end())
                im.file = it->second;
            im.definition.clear();
        }
        images.erase(std::remove_if(images.begin(), images.end(), [](const ImageItem& im) { return im.file.empty(); }),
                     images.end());
    }

    explicit State(const FontMetrics& fm) : metrics(fm)
    {
        m->layers.push_back(Layer{"0", Colour{Colour::Index, 7}, true});
        m->linetypes.push_back(Linetype{"Continuous", {}});
        space = &m->modelSpace;
    }

    std::uint32_t style(const Props& p)
    {
        const std::uint32_t layer = p.layer < m->layers.size() ? p.layer : 0;
        Colour c = p.colour;
        if (c.mode == Colour::Index && (c.value < 1 || c.value > 255))
            c.mode = Colour::ByLayer;
        if (c.mode == Colour::True)
            c.value &= 0xFFFFFF;
        if (c.mode == Colour::ByLayer || c.mode == Colour::ByBlock)
            c.value = 0;
        std::uint32_t linetype = p.linetype;
        if (linetype != kLinetypeByLayer && linetype != kLinetypeByBlock && linetype >= m->linetypes.size())
            linetype = kLinetypeContinuous;
        const double scale = finite(p.linetypeScale) && p.linetypeScale > 0 ? p.linetypeScale : 1.0;
        const std::uint64_t key = (std::uint64_t(layer) << 34) | (std::uint64_t(c.mode) << 32) | c.value;
        std::uint64_t scaleBits = 0;
        std::memcpy(&scaleBits, &scale, sizeof scale);
        const std::int16_t lineweight =
            p.lineweight >= kLineweightDefault && p.lineweight <= 211 ? p.lineweight : kLineweightByLayer;
        const std::uint64_t mix =
            (std::uint64_t(linetype) << 32) ^ scaleBits ^ (scaleBits >> 32) ^ std::uint64_t(lineweight + 3);
        const StyleKey k{key, mix, scale, linetype, lineweight};
        // Entities come in runs of one style: the last one answers most
        // calls, and a look-up precedes an insertion (which would make a
        // node each time).
        if (hasLastStyle && lastStyleKey == k)
            return lastStyle;
        auto it = styleIndex.find(k);
        if (it == styleIndex.end()) {
            it = styleIndex.emplace(k, std::uint32_t(m->styles.size())).first;
            m->styles.push_back(Style{layer, c, linetype, scale, lineweight});
        }
        hasLastStyle = true;
        lastStyleKey = k;
        lastStyle = it->second;
        return it->second;
    }

    // Arrays of a large drawing grow by a quarter rather than doubling: at
    // the moment of growth both the old and the new array are held.
    template <typename V>
    static void roomFor(V& v, std::size_t extra)
    {
        const std::size_t need = v.size() + extra;
        if (need <= v.capacity())
            return;
        constexpr std::size_t kSmall = std::size_t(1) << 16;
        v.reserve(std::max(need, v.capacity() < kSmall ? 2 * v.capacity() : v.capacity() + v.capacity() / 4));
    }

    Item& item(const Props& p, Kind kind, std::size_t numbers)
    {
        roomFor(space->items, 1);
        roomFor(space->data, numbers);
        Item it;
        it.at = std::uint32_t(space->data.size());
        it.style = style(p);
        it.kind = kind;
        space->items.push_back(it);
        return space->items.back();
    }

    void put(std::initializer_list<double> v) { space->data.insert(space->data.end(), v); }

    void finishSpaces(const std::function<bool(double)>& progress);
};

DrawingBuilder::DrawingBuilder(const FontMetrics& metrics) : s_(std::make_unique<State>(metrics)) {}
DrawingBuilder::~DrawingBuilder() = default;

void DrawingBuilder::addLayer(const Layer& layer)
{
    // Layer "0" is always index 0; a reader that hands it over again only
    // updates it.
    if (s_->m->layers.size() == 1 && !s_->pendingLayerCount && nameKey(layer.name) == "0") {
        s_->m->layers[0] = layer;
        s_->pendingLayerCount = 1;
        return;
    }
    Layer l = layer;
    if (l.colour.mode != Colour::Index && l.colour.mode != Colour::True)
        l.colour = Colour{Colour::Index, 7};
    s_->m->layers.push_back(l);
    s_->pendingLayerCount = 1;
}

void DrawingBuilder::beginBlock(const std::string& name, Point2 base)
{
    const std::string key = nameKey(name);
    if (s_->blockIndex.count(key)) {
        s_->discard = Space{};
        s_->space = &s_->discard;
        return;
    }
    s_->blockIndex.emplace(key, std::uint32_t(s_->m->blocks.size()));
    s_->m->blocks.emplace_back();
    Space& b = s_->m->blocks.back();
    b.name = name;
    b.base = allFinite(base.x, base.y) ? base : Point2{};
    s_->space = &b;
}

void DrawingBuilder::endBlock()
{
    s_->space = &s_->m->modelSpace;
}

void DrawingBuilder::add(const Props& p, const Line& e)
{
    if (!allFinite(e.a.x, e.a.y, e.b.x, e.b.y))
        return;
    s_->item(p, Kind::Line, 4);
    s_->put({e.a.x, e.a.y, e.b.x, e.b.y});
}

void DrawingBuilder::add(const Props& p, const Polyline& e)
{
    // Vertices that are not finite are left out; what is kept decides the
    // form (wide, bulged or plain), found before a number is stored, so no
    // copy of the vertices is made.
    auto width = [](double w) { return finite(w) && w > 0 ? w : 0.0; };
    std::size_t kept = 0;
    bool wide = false, bulged = false;
    for (const Vertex& x : e.vertices) {
        if (!allFinite(x.x, x.y))
            continue;
        ++kept;
        wide = wide || width(x.startWidth) > 0 || width(x.endWidth) > 0;
        bulged = bulged || (finite(x.bulge) && x.bulge != 0);
    }
    if (kept == 0)
        return;
    auto& d = s_->space->data;
    if (wide) {
        Item& it = s_->item(p, Kind::WidePolyline, kept * 5);
        it.count = std::uint32_t(kept);
        it.flags = e.closed ? kClosed : 0;
        for (const Vertex& x : e.vertices)
            if (allFinite(x.x, x.y))
                d.insert(d.end(), {x.x, x.y, finite(x.bulge) ? x.bulge : 0.0, width(x.startWidth), width(x.endWidth)});
        return;
    }
    Item& it = s_->item(p, Kind::Polyline, kept * (bulged ? 3 : 2));
    it.count = std::uint32_t(kept);
    it.flags = std::uint8_t((e.closed ? kClosed : 0) | (bulged ? kBulged : 0));
    for (const Vertex& x : e.vertices) {
        if (!allFinite(x.x, x.y))
            continue;
        d.push_back(x.x);
        d.push_back(x.y);
        if (bulged)
            d.push_back(finite(x.bulge) ? x.bulge : 0.0);
    }
}

void DrawingBuilder::add(const Props& p, const Circle& e)
{
    if (!allFinite(e.centre.x, e.centre.y, e.radius) || e.radius <= 0)
        return;
    s_->item(p, Kind::Circle, 3);
    s_->put({e.centre.x, e.centre.y, e.radius});
}

void DrawingBuilder::add(const Props& p, const Arc& e)
{
    double a0 = e.a0, a1 = e.a1;
    if (!allFinite(e.centre.x, e.centre.y, e.radius, a0, a1) || e.radius <= 0)
        return;
    normaliseSweep(a0, a1);
    s_->item(p, Kind::Arc, 5);
    s_->put({e.centre.x, e.centre.y, e.radius, a0, a1});
}

void DrawingBuilder::add(const Props& p, const Ellipse& e)
{
    double t0 = e.t0, t1 = e.t1;
    if (!allFinite(e.centre.x, e.centre.y, e.major.x, e.major.y, e.ratio, t0, t1))
        return;
    if (e.major.x == 0 && e.major.y == 0)
        return;
    normaliseSweep(t0, t1);
    s_->item(p, Kind::Ellipse, 7);
    s_->put({e.centre.x, e.centre.y, e.major.x, e.major.y, e.ratio, t0, t1});
}

void DrawingBuilder::add(const Props& p, const Spline& e)
{
    const BezierSpline b = toBezier(e);
    if (b.pieces == 0) {
        // Nothing usable as a curve: its control or fit points as a polyline.
        Polyline pl;
        for (const Point2& q : e.control.empty() ? e.fit : e.control)
            pl.vertices.push_back({q.x, q.y, 0});
        pl.closed = e.closed;
        add(p, pl);
        return;
    }
    Item& it = s_->item(p, Kind::Spline, 1 + b.points.size());
    it.count = std::uint32_t(b.pieces);
    auto& d = s_->space->data;
    d.push_back(double(b.degree));
    d.insert(d.end(), b.points.begin(), b.points.end());
}

void DrawingBuilder::add(const Props& p, const PointMark& e)
{
    if (!allFinite(e.p.x, e.p.y))
        return;
    s_->item(p, Kind::Point, 2);
    s_->put({e.p.x, e.p.y});
}

void DrawingBuilder::add(const Props& p, const Solid& e)
{
    for (const Point2& c : e.corners)
        if (!allFinite(c.x, c.y))
            return;
    s_->item(p, Kind::Solid, 8);
    for (const Point2& c : e.corners)
        s_->put({c.x, c.y});
}

namespace {

// A hatch's loops in their stored form (Model.h: HatchTag): lines as the
// points they start from, arcs exact, splines as their Bézier pieces.
// Numbers that are not finite leave out what they belong to; a sweep is
// kept within a turn, its start within [0, 2π), so the pass can step
// through it.
void putCorner(std::vector<double>& d, Point2 p)
{
    if (allFinite(p.x, p.y))
        d.insert(d.end(), {double(HatchTag::Corner), p.x, p.y});
}

void putSegment(std::vector<double>& d, const PathSegment& s)
{
    switch (s.type) {
    case PathSegment::Type::Line:
        putCorner(d, s.line.a);
        return;
    case PathSegment::Type::Arc: {
        const EllipticArc& e = s.arc;
        const double sweep = std::min(e.t1 - e.t0, kTwoPi);
        if (!allFinite(e.centre.x, e.centre.y, e.u.x, e.u.y, e.v.x, e.v.y, e.t0, sweep) || !(sweep > 0))
            return;
        const double t0 = std::fmod(e.t0, kTwoPi);
        d.insert(d.end(), {double(HatchTag::Arc), e.centre.x, e.centre.y, e.u.x, e.u.y, e.v.x, e.v.y, t0, t0 + sweep});
        return;
    }
    case PathSegment::Type::Spline: {
        const BezierSpline b = toBezier(s.spline);
        if (b.pieces == 0) {
            // Nothing usable as a curve: through its fit or control points.
            for (const Point2& q : s.spline.fit.size() >= 2 ? s.spline.fit : s.spline.control)
                putCorner(d, q);
            return;
        }
        d.insert(d.end(), {double(HatchTag::Bezier), double(b.degree), double(b.pieces)});
        d.insert(d.end(), b.points.begin(), b.points.end());
        return;
    }
    }
}

// A line whose end is not where the next segment starts keeps its end as
// a corner of its own.
bool lineEndsApart(const PathSegment& s, const PathSegment& next)
{
    if (s.type != PathSegment::Type::Line)
        return false;
    const Point2 b = s.line.b;
    return boundary::gap(b, boundary::startOf(next)) > boundary::meetTolerance(b);
}

// The number of segments a stored loop holds, counted from its numbers.
std::uint32_t storedSegments(const double* d, const double* end)
{
    std::uint32_t n = 0;
    for (const double* p = d; p < end; ++n)
        p += 1 + HatchSegment{HatchTag(int(p[0])), p + 1}.size();
    return n;
}

}  // namespace

void DrawingBuilder::add(const Props& p, const Hatch& e)
{
    std::vector<double> loops;
    std::uint32_t loopCount = 0;
    std::vector<double> one;
    for (const Path& path : e.loops) {
        one.clear();
        const std::size_t n = path.segments.size();
        for (std::size_t i = 0; i < n; ++i) {
            putSegment(one, path.segments[i]);
            if (lineEndsApart(path.segments[i], path.segments[(i + 1) % n]))
                putCorner(one, path.segments[i].line.b);
        }
        if (one.empty())
            continue;
        loops.push_back(double(storedSegments(one.data(), one.data() + one.size())));
        loops.insert(loops.end(), one.begin(), one.end());
        ++loopCount;
    }
    if (loopCount == 0)
        return;
    // A gradient is drawn as a solid fill of its first colour.
    Props props = p;
    if (e.gradient)
        props.colour = e.gradientColour;
    const bool filled = e.solidFill || e.gradient;
    std::vector<const PatternLine*> pattern;
    if (!filled)
        for (const PatternLine& l : e.pattern)
            if (allFinite(l.angle, l.base.x, l.base.y, l.offset.x, l.offset.y) &&
                std::all_of(l.dashes.begin(), l.dashes.end(), [](double x) { return finite(x); }))
                pattern.push_back(&l);
    Item& it = s_->item(props, Kind::Hatch, 0);
    it.count = loopCount;
    it.flags = std::uint8_t((filled ? kFilled : 0) | (pattern.empty() ? 0 : kPattern));
    auto& d = s_->space->data;
    d.insert(d.end(), loops.begin(), loops.end());
    if (pattern.empty())
        return;
    d.push_back(double(pattern.size()));
    for (const PatternLine* l : pattern) {
        d.insert(d.end(), {l->angle, l->base.x, l->base.y, l->offset.x, l->offset.y, double(l->dashes.size())});
        d.insert(d.end(), l->dashes.begin(), l->dashes.end());
    }
}

void DrawingBuilder::add(const Props& p, const Text& e)
{
    if (!allFinite(e.first.x, e.first.y, e.height, e.rotation, e.widthFactor))
        return;
    if (e.formatted.empty() || !(e.height > 0))
        return;
    Text t = e;
    if (!(t.widthFactor > 0))
        t.widthFactor = 1;
    if (!std::isfinite(t.oblique))
        t.oblique = 0;
    if (!t.hasSecond || !allFinite(t.second.x, t.second.y))
        t.hasSecond = false, t.second = t.first;
    LaidText laid = layoutText(t, s_->metrics);
    // Whatever numbers the text held, only a finite layout is kept.
    const Bounds& b = laid.box;
    const Point2 o = laid.origin;
    if (!allFinite(b.x1, b.y1, b.x2, b.y2, o.x, o.y, laid.rotation) || laid.runs.empty())
        return;
    Item& it = s_->item(p, Kind::Text, 0);
    it.count = std::uint32_t(s_->space->texts.size());
    s_->space->texts.push_back(TextItem{std::move(t), std::move(laid)});
}

void DrawingBuilder::add(const Props& p, const Insert& e)
{
    if (!allFinite(e.position.x, e.position.y, e.scaleX, e.scaleY, e.rotation, e.columnSpacing,
                   e.rowSpacing))
        return;
    if (e.scaleX == 0 || e.scaleY == 0 || e.columns == 0 || e.rows == 0)
        return;
    const std::string key = nameKey(e.block);
    // Most inserts name a block named before: looked up, not inserted
    // (an insertion makes a node before it finds the name there).
    auto id = s_->nameIds.find(key);
    if (id == s_->nameIds.end()) {
        id = s_->nameIds.emplace(key, std::uint32_t(s_->insertNames.size())).first;
        s_->insertNames.push_back(key);
    }
    Item& it = s_->item(p, Kind::Insert, InsertView::kSize);
    it.count = id->second;   // a name id until finish resolves it
    // In the order InsertView reads them.
    s_->put({e.position.x, e.position.y, e.scaleX, e.scaleY, std::cos(e.rotation),
             std::sin(e.rotation), double(e.columns), double(e.rows), e.columnSpacing, e.rowSpacing});
}

// 3DFACE and meshes are kept as the lines of their visible edges.
void DrawingBuilder::add(const Props& p, const Face3D& e)
{
    for (int i = 0; i < 4; ++i)
        if (!(e.invisibleEdges & (1 << i)))
            add(p, Line{e.corners[i], e.corners[(i + 1) % 4]});
}

void DrawingBuilder::add(const Props& p, const Mesh& e)
{
    for (std::size_t i = 0; i + 1 < e.edges.size(); i += 2)
        if (e.edges[i] < e.vertices.size() && e.edges[i + 1] < e.vertices.size())
            add(p, Line{e.vertices[e.edges[i]], e.vertices[e.edges[i + 1]]});
}

void DrawingBuilder::add(const Props& p, const XLine& e)
{
    const double len = std::hypot(e.direction.x, e.direction.y);
    if (!allFinite(e.base.x, e.base.y, len) || !(len > 0))
        return;
    s_->space->xlines.push_back(
        XLineItem{s_->style(p), e.base, {e.direction.x / len, e.direction.y / len}, e.ray});
}

void DrawingBuilder::add(const Props& p, const Image& e)
{
    std::vector<Point2> outline;
    for (const Point2& q : e.boundary)
        if (allFinite(q.x, q.y))
            outline.push_back(q);
    if (e.wipeout) {
        if (outline.size() < 3)
            return;
        Item& it = s_->item(p, Kind::Wipeout, 2 * outline.size());
        it.count = std::uint32_t(outline.size());
        for (const Point2& q : outline)
            s_->put({q.x, q.y});
        return;
    }
    // The frame is drawn whether or not the picture is.
    Polyline pl;
    pl.closed = true;
    for (const Point2& q : outline)
        pl.vertices.push_back({q.x, q.y, 0});
    add(p, pl);
    if (!e.shown || outline.size() < 3 || (e.file.empty() && e.definition.empty()) ||
        !allFinite(e.origin.x, e.origin.y, e.u.x, e.u.y, e.v.x, e.v.y) ||
        !allFinite(e.pixelWidth, e.pixelHeight) || !(e.pixelWidth >= 1) || !(e.pixelHeight >= 1) ||
        e.u.x * e.v.y - e.u.y * e.v.x == 0)
        return;
    ImageItem im;
    im.style = s_->style(p);
    im.file = e.file;
    im.definition = e.file.empty() ? e.definition : std::string();
    im.origin = e.origin;
    im.u = e.u;
    im.v = e.v;
    im.pixelWidth = e.pixelWidth;
    im.pixelHeight = e.pixelHeight;
    std::optional<Bounds> box;
    for (const Point2& q : outline)
        include(box, q.x, q.y);
    im.box = *box;
    im.boundary = std::move(outline);
    im.brightness = std::clamp(e.brightness, 0, 100);
    im.contrast = std::clamp(e.contrast, 0, 100);
    im.fade = std::clamp(e.fade, 0, 100);
    s_->space->images.push_back(std::move(im));
}

void DrawingBuilder::addImageFile(const std::string& definition, const std::string& file)
{
    if (!definition.empty() && !file.empty())
        s_->imageFiles.emplace(definition, file);
}

void DrawingBuilder::beginLayout(const std::string& block)
{
    Sheet& sheet = s_->sheets[s_->sheetOf(block)];
    s_->sheet = &sheet;
    s_->space = &sheet.space;
}

void DrawingBuilder::endLayout()
{
    s_->sheet = nullptr;
    s_->space = &s_->m->modelSpace;
}

void DrawingBuilder::addViewport(const Props& p, const Viewport& v)
{
    if (!s_->sheet)
        return;
    // Only what can be drawn is kept: a finite, non-empty window on a
    // finite view of positive height.
    if (!allFinite(v.centre.x, v.centre.y, v.width, v.height, v.viewCentre.x, v.viewCentre.y, v.viewHeight,
                   v.twist))
        return;
    if (!(v.width > 0 && v.height > 0 && v.viewHeight > 0))
        return;
    ViewportItem item{v, s_->style(p)};
    Viewport& kept = item.viewport;
    kept.frozenLayers.clear();
    for (const std::uint32_t layer : v.frozenLayers)
        if (layer < s_->m->layers.size())
            kept.frozenLayers.push_back(layer);
    kept.clip.clear();
    for (const Vertex& x : v.clip)
        if (allFinite(x.x, x.y))
            kept.clip.push_back({x.x, x.y, finite(x.bulge) ? x.bulge : 0.0});
    if (v.clip.empty() && v.clipEllipse)
        kept.clip = ellipseClip(*v.clipEllipse);
    else if (v.clip.empty() && v.clipSpline)
        kept.clip = splineClip(*v.clipSpline);
    kept.clipEllipse.reset();
    kept.clipSpline.reset();
    // An outline encloses something: three corners, or two joined by arcs
    // (a circle).
    const bool arcs = std::any_of(kept.clip.begin(), kept.clip.end(), [](const Vertex& x) { return x.bulge != 0; });
    if (kept.clip.size() < (arcs ? 2u : 3u))
        kept.clip.clear();
    s_->sheet->viewports.push_back(std::move(item));
}

void DrawingBuilder::addLayout(const Layout& l)
{
    const std::size_t at = s_->sheetOf(l.block);
    Sheet& sheet = s_->sheets[at];
    s_->described[at] = true;
    Layout kept = l;
    auto length = [](double v) { return finite(v) && v > 0 ? v : 0.0; };
    kept.paperWidth = length(l.paperWidth);
    kept.paperHeight = length(l.paperHeight);
    kept.marginLeft = length(l.marginLeft);
    kept.marginBottom = length(l.marginBottom);
    kept.marginRight = length(l.marginRight);
    kept.marginTop = length(l.marginTop);
    if (!allFinite(l.plotOrigin.x, l.plotOrigin.y))
        kept.plotOrigin = {};
    kept.plotRotation = ((l.plotRotation % 4) + 4) % 4;
    if (!(finite(l.plotScale) && l.plotScale > 0))
        kept.plotScale = 1;
    if (!allFinite(l.limitsMin.x, l.limitsMin.y, l.limitsMax.x, l.limitsMax.y))
        kept.limitsMin = {1, 1}, kept.limitsMax = {0, 0};
    kept.block = sheet.layout.block;
    sheet.layout = std::move(kept);
}

void DrawingBuilder::setHeader(const Header& h) { s_->m->header = h; }

// Model space's arrays are made large enough at once for one number per
// 16 bytes of the file and one item per 128 (the city plans use one per 21
// to 36 and one per 190 to 350): growing them as they fill copied them
// again and again, every copy into pages new to the process, and the
// copies cost more than the entities' own reading. What is not used is
// address space only, never touched, so it takes no memory; pack() lays
// the numbers out anew in an array of their size and reorders the items
// in place. A larger file grows them
// further as before, and so do they where the system refuses the room.
void DrawingBuilder::expectBytes(std::uint64_t bytes)
{
    // A size past any file read here (64 GiB) is not planned for: such a
    // request could only be refused, and some allocators stop the process
    // instead of refusing.
    constexpr std::uint64_t kLargestPlanned = std::uint64_t(1) << 36;
    if (bytes > kLargestPlanned)
        return;
    Space& s = s_->m->modelSpace;
    const std::uint64_t numbers = bytes / 16, items = bytes / 128;
    try {
        if (numbers > s.data.capacity() && numbers <= s.data.max_size())
            s.data.reserve(std::size_t(numbers));
        if (items > s.items.capacity() && items <= s.items.max_size())
            s.items.reserve(std::size_t(items));
    } catch (const std::bad_alloc&) {
    }
}

void DrawingBuilder::addLinetype(const Linetype& l) { s_->m->linetypes.push_back(l); }

namespace {

constexpr std::uint32_t kDropped = 0xFFFFFFFFu;

// The finish's progress, counted in passes over items: every space is
// walked kPasses times (the drop of what cannot be drawn, the five of pack,
// the coarse forms). The caller hears of it every kReportEvery passes; a
// caller that says stop ends the finish with FinishStopped. Parts of the
// finish run on two threads (Parallel.h), so counting is atomic, one thread
// at a time reports, and the stop reaches both.
struct FinishStopped {};
class FinishProgress {
public:
    static constexpr std::size_t kPasses = 7;
    FinishProgress(const std::function<bool(double)>& report, std::size_t items)
        : report_(report), total_(std::max<std::size_t>(1, items * kPasses))
    {
    }
    void add(std::size_t n)
    {
        if (stopped_)
            throw FinishStopped{};
        const std::size_t done = done_ += n;
        if (!report_ || done < next_)
            return;
        const std::unique_lock<std::mutex> lock(reporting_, std::try_to_lock);
        if (!lock.owns_lock() || done < next_)
            return;
        next_ = done + kReportEvery;
        if (!report_(std::min(1.0, double(done) / double(total_)))) {
            stopped_ = true;
            throw FinishStopped{};
        }
    }
    Tick tick()
    {
        return [this](std::size_t n) { add(n); };
    }

private:
    static constexpr std::size_t kReportEvery = 1 << 16;
    const std::function<bool(double)>& report_;
    const std::size_t total_;
    std::atomic<std::size_t> done_{0}, next_{0};
    std::atomic<bool> stopped_{false};
    std::mutex reporting_;
};

// Deeper nesting than this is not drawn: it keeps the recursion of drawing
// and extents bounded whatever a file holds.
constexpr int kMaxDepth = 32;

// Removes the inserts of blocks that are missing or would insert
// themselves. Entities on layers that are off or frozen stay: which layers
// show is decided at each redraw.
void dropUndrawable(Space& s, FinishProgress& progress)
{
    progress.add(s.items.size());
    s.items.erase(std::remove_if(s.items.begin(), s.items.end(),
                                 [](const Item& it) { return it.kind == Kind::Insert && it.count == kDropped; }),
                  s.items.end());
}

}  // namespace

void DrawingBuilder::State::finishSpaces(const std::function<bool(double)>& report)
{
    Model& model = *m;
    // Sheets in tab order: those a LAYOUT describes, and those that hold
    // something though none does (named after their block, last).
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        Sheet& sh = sheets[i];
        if (!described[i] && sh.space.items.empty() && sh.space.xlines.empty() && sh.viewports.empty())
            continue;
        if (!described[i])
            sh.layout.tabOrder = std::numeric_limits<int>::max();
        model.sheets.push_back(std::move(sh));
    }
    sheets.clear();
    std::stable_sort(model.sheets.begin(), model.sheets.end(),
                     [](const Sheet& a, const Sheet& b) { return a.layout.tabOrder < b.layout.tabOrder; });

    const std::size_t nb = model.blocks.size();
    std::size_t items = model.modelSpace.items.size();
    for (const Space& b : model.blocks)
        items += b.items.size();
    for (const Sheet& sh : model.sheets)
        items += sh.space.items.size();
    FinishProgress progress(report, items);
    const Tick tick = progress.tick();

    // Insert names to block indices; unknown names are dropped.
    auto resolve = [&](Space& s) {
        for (Item& it : s.items) {
            if (it.kind != Kind::Insert)
                continue;
            const auto found = blockIndex.find(insertNames[it.count]);
            it.count = found == blockIndex.end() ? kDropped : found->second;
        }
    };
    resolve(model.modelSpace);
    for (Space& b : model.blocks)
        resolve(b);
    for (Sheet& sh : model.sheets)
        resolve(sh.space);

    // Depth-first over the blocks without recursion: an insert that leads
    // back to a block still being visited would insert itself and is
    // dropped, and so is one that nests deeper than kMaxDepth. Blocks are
    // packed once every block they insert has been packed.
    enum : std::uint8_t { Unseen, Open, Done };
    std::vector<std::uint8_t> state(nb, Unseen);
    std::vector<int> height(nb, 0);
    std::vector<std::uint32_t> postOrder;
    postOrder.reserve(nb);
    struct Frame {
        std::uint32_t block;
        std::size_t next;
    };
    for (std::uint32_t root = 0; root < nb; ++root) {
        if (state[root] != Unseen)
            continue;
        std::vector<Frame> stack{{root, 0}};
        state[root] = Open;
        while (!stack.empty()) {
            Frame& f = stack.back();
            Space& b = model.blocks[f.block];
            if (f.next < b.items.size()) {
                Item& it = b.items[f.next++];
                if (it.kind != Kind::Insert || it.count == kDropped)
                    continue;
                const std::uint32_t target = it.count;
                if (state[target] == Open) {
                    it.count = kDropped;
                } else if (state[target] == Unseen) {
                    state[target] = Open;
                    stack.push_back({target, 0});
                }
                continue;
            }
            int h = 0;
            for (Item& it : b.items) {
                if (it.kind != Kind::Insert || it.count == kDropped)
                    continue;
                if (height[it.count] + 1 > kMaxDepth)
                    it.count = kDropped;
                else
                    h = std::max(h, height[it.count] + 1);
            }
            height[f.block] = h;
            state[f.block] = Done;
            postOrder.push_back(f.block);
            stack.pop_back();
        }
    }
    auto dropTooDeep = [&](Space& s) {
        for (Item& it : s.items)
            if (it.kind == Kind::Insert && it.count != kDropped && height[it.count] + 1 > kMaxDepth)
                it.count = kDropped;
    };
    dropTooDeep(model.modelSpace);
    for (Sheet& sh : model.sheets)
        dropTooDeep(sh.space);

    model.entities = 0;
    for (std::uint32_t b : postOrder) {
        dropUndrawable(model.blocks[b], progress);
        pack(model, model.blocks[b], tick);
        makeCoarse(model, model.blocks[b]);
        progress.add(model.blocks[b].items.size());
        makeLayerIndex(model, model.blocks[b]);
        model.entities += model.blocks[b].items.size() + model.blocks[b].xlines.size();
    }
    dropUndrawable(model.modelSpace, progress);
    pack(model, model.modelSpace, tick);
    makeNodeCells(model, model.modelSpace, tick);
    makeLayerIndex(model, model.modelSpace);
    model.entities += model.modelSpace.items.size() + model.modelSpace.xlines.size();
    // Sheets are indexed as model space is: drawn at any zoom.
    for (Sheet& sh : model.sheets) {
        dropUndrawable(sh.space, progress);
        pack(model, sh.space, tick);
        makeNodeCells(model, sh.space, tick);
        makeLayerIndex(model, sh.space);
        model.entities += sh.space.items.size() + sh.space.xlines.size();
    }
    // The items keep the room made for them (expectBytes): what they do
    // not fill was never touched and takes no memory, where fitting the
    // array would copy it into pages new to the process.
    model.modelSpace.data.shrink_to_fit();
}

std::shared_ptr<const Drawing> DrawingBuilder::finish(const std::function<bool(double)>& progress)
{
    std::shared_ptr<const Drawing> drawing;
    try {
        s_->nameImageFiles(s_->m->modelSpace);
        for (Space& block : s_->m->blocks)
            s_->nameImageFiles(block);
        s_->finishSpaces(progress);
        // Told once complete, so the last report is always the whole.
        if (progress && !progress(1.0))
            throw FinishStopped{};
        drawing = std::make_shared<const Drawing>(std::move(s_->m));
    } catch (const FinishStopped&) {
    }
    s_ = std::make_unique<State>(s_->metrics);
    return drawing;
}

}  // namespace drawing
