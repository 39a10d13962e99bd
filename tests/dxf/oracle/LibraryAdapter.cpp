/*
 * Feeds a DXF file held in memory through dxflib and turns the library's callbacks into calls on a
 * drawing::Sink, returning how many entities it left out. processCodeValuePair watches the raw
 * groups to track sections and to keep a few values the callbacks don't carry, moving them to
 * handed_ when a new record starts so the add callbacks can read them. Every entity callback
 * starts with begin(), which first sends any multi-part entity still pending (polyline, leader,
 * spline, hatch) and sends the layer table once, so layer indices exist before any entity uses
 * them. Entities whose extrusion is (0,0,-1) are mirrored into world coordinates; tilted ones,
 * non-finite data and unknown kinds in counted sections go to skip().
 */
#include "LibraryAdapter.h"

#include "drawing/BoundaryPath.h"

#include <dxflib/dl_dxf.h>

#include <cstdio>
#include <sstream>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace dxf {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Multiplies the library's degrees into radians, e.g. 90 · kDegree = π/2.
constexpr double kDegree = kPi / 180.0;

bool finite(double v) { return std::isfinite(v); }
bool finite(drawing::Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A number as the file writes it, whatever the process's locale.
double parseReal(const std::string& s)
{
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars accepts neither leading blanks nor a '+' sign, so both are stepped over first;
    // e.g. " +2.5" reads as 2.5.
    while (b < e && (*b == ' ' || *b == '+'))
        ++b;
    // v stays 0 when from_chars finds no number or the value is out of range, since it then leaves
    // its output untouched; "inf" or "nan" do parse, and are turned to 0 on return.
    double v = 0;
    std::from_chars(b, e, v);
    return std::isfinite(v) ? v : 0;
}

std::string upper(const std::string& s)
{
    std::string u = s;
    // The unsigned char cast keeps std::toupper defined for bytes above 127 in encoded names.
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Entity kinds this reader draws (or gathers as part of one that it draws);
// the rest met in BLOCKS or ENTITIES are counted as skipped.
Adapter::Kind kindOf(const std::string& type)
{
    using K = Adapter::Kind;
    // Built once on first call; lookup is by exact, case-sensitive type name as the file writes
    // it.
    static const std::unordered_map<std::string, K> kinds = {
        {"LINE", K::Drawn}, {"LWPOLYLINE", K::Drawn}, {"POLYLINE", K::Drawn}, {"CIRCLE", K::Drawn},
        {"ARC", K::Drawn}, {"ELLIPSE", K::Drawn}, {"SPLINE", K::Drawn}, {"POINT", K::Drawn},
        {"SOLID", K::Drawn}, {"TRACE", K::Drawn}, {"HATCH", K::Drawn}, {"TEXT", K::Drawn},
        {"MTEXT", K::MText}, {"LEADER", K::Drawn}, {"INSERT", K::Drawn},
        {"DIMENSION", K::Dimension}, {"VERTEX", K::Vertex}, {"ATTRIB", K::Attrib},
        // Structure, and entities that show nothing in model space.
        {"SEQEND", K::Silent}, {"BLOCK", K::Silent}, {"ENDBLK", K::Silent}, {"ATTDEF", K::Silent},
        {"VIEWPORT", K::Silent}, {"EOF", K::Silent},
        {"SECTION", K::Section}, {"ENDSEC", K::EndSection},
    };
    const auto it = kinds.find(type);
    // Anything not listed is Other, which processCodeValuePair counts as skipped inside a counted
    // section.
    return it == kinds.end() ? K::Other : it->second;
}

// Object coordinates under the extrusion (0,0,-1): by the arbitrary-axis
// rule the object x axis is world −x and the y axis world y, so a point is
// mirrored in x, a direction at angle a turns to π − a, and arcs run the
// other way round.
drawing::Point2 mirrored(drawing::Point2 p) { return {-p.x, p.y}; }

// A hatch edge arc as vertices with the bulges of the arcs from them.
// Clockwise edges store their angles negated (the arc as seen from below).
// bulge = tan(θ/4) grows without bound towards a full turn, so a full
// circle is two half circles (bulge ±1).
void arcEdge(std::vector<drawing::Vertex>& out, double cx, double cy, double r, double a0, double a1, bool ccw)
{
    // fmod keeps the sign of a1 − a0, so a negative difference stays below 0 and gets 2π added
    // (−π/2 becomes 3π/2); a difference of 0 or a whole turn becomes 2π, a full circle.
    double sweep = std::fmod(a1 - a0, 2 * kPi);
    if (sweep <= 1e-12)
        sweep += 2 * kPi;
    const double start = ccw ? a0 : -a0;
    const double sign = ccw ? 1 : -1;
    // Full turn: e.g. centre (0,0), r 1, start 0 gives (1,0) and (−1,0), each with bulge sign · 1.
    if (sweep >= 2 * kPi - 1e-9) {
        out.push_back({cx + r * std::cos(start), cy + r * std::sin(start), sign});
        out.push_back({cx - r * std::cos(start), cy - r * std::sin(start), sign});
        return;
    }
    // Only the start vertex is emitted; the arc ends where the next edge's first vertex lies. E.g.
    // r 1, a0 0, a1 π/2, ccw: (cx+1, cy) with bulge tan(π/8) ≈ 0.414.
    out.push_back({cx + r * std::cos(start), cy + r * std::sin(start), std::tan(sign * sweep / 4)});
}

}  // namespace

// ANSI_1252 is the code page in force until a $DWGCODEPAGE header variable replaces it.
Adapter::Adapter(drawing::Sink& sink) : sink_(sink) { codePage_.setPage("ANSI_1252"); }

// ---------------------------------------------------------------- groups

void Adapter::processCodeValuePair(unsigned int code, const std::string& value)
{
    // Group code 0 starts a new record: what was gathered for the one before moves to handed_, and
    // the add callbacks read it from there, checking handed_.kind before trusting it.
    if (code == 0) {
        handed_ = std::move(reading_);
        reading_ = Seen{};
        reading_.kind = kindOf(value);
        // SECTION is followed by its name in a code 2 group, so the flag makes the next code 2 be
        // read as that name.
        if (reading_.kind == Kind::Section) {
            sectionNameNext_ = true;
        } else if (reading_.kind == Kind::EndSection) {
            sectionCounts_ = false;
        } else if (sectionCounts_ && reading_.kind == Kind::Other) {
            skip();
        }
        return;
    }
    if (code == 2) {
        if (sectionNameNext_) {
            sectionNameNext_ = false;
            // Counting is on only inside ENTITIES, and inside BLOCKS when countBlocks_ is set;
            // records in other sections never reach skip() from here.
            sectionCounts_ = value == "ENTITIES" || (value == "BLOCKS" && countBlocks_);
        } else if (reading_.kind == Kind::Dimension) {
            reading_.name2 = value;
        }
        return;
    }
    // The raw text is kept so addMText reads the angle in degrees itself instead of the library's
    // value.
    if (code == 50 && reading_.kind == Kind::MText) {
        reading_.angle50 = value;
        return;
    }
    // atoi gives 0 for text that isn't a number, which clears every flag.
    if (code == 70 && (reading_.kind == Kind::Vertex || reading_.kind == Kind::Attrib))
        reading_.flags70 = std::atoi(value.c_str());
}

void Adapter::setVariableString(const std::string& key, const std::string& value, int)
{
    if (key == "$DWGCODEPAGE")
        codePage_.setPage(value);
    else if (key == "$ACADVER")
        codePage_.setUtf8(value >= "AC1021");
}

// ---------------------------------------------------------------- layers

void Adapter::addLayer(const DL_LayerData& data)
{
    if (layersSent_)
        return;   // a layer table after the entities would renumber them
    drawing::Layer l;
    l.name = decode(data.name);
    // attributes holds what the library read with this layer record; a true colour (c24 ≥ 0) wins
    // over the index and is masked to 24 bits.
    const int c = attributes.getColor();
    const int c24 = attributes.getColor24();
    if (c24 >= 0)
        l.colour = {drawing::Colour::True, static_cast<std::uint32_t>(c24) & 0xFFFFFFu};
    else if (std::abs(c) >= 1 && std::abs(c) <= 255)
        l.colour = {drawing::Colour::Index, static_cast<std::uint32_t>(std::abs(c))};
    // A negative colour turns the layer off; flag 1 freezes it.
    l.visible = c >= 0 && !(data.flags & 1) && !data.off;
    // Names compare without case, so a repeated entry such as Walls then WALLS replaces the first
    // in place, keeping its position and hence its later index.
    const std::string key = upper(l.name);
    for (drawing::Layer& known : tableLayers_) {
        if (upper(known.name) == key) {
            known = l;
            return;
        }
    }
    tableLayers_.push_back(std::move(l));
}

void Adapter::flushLayers()
{
    // Runs once: later calls from begin(), addBlock() and finish() return at once, and addLayer
    // then ignores further records.
    if (layersSent_)
        return;
    layersSent_ = true;
    // Layer "0" always takes index 0, with the table's properties when it lists one and defaults
    // otherwise; the other table layers follow in file order from index 1.
    auto zero = std::find_if(tableLayers_.begin(), tableLayers_.end(),
                             [](const drawing::Layer& l) { return l.name == "0"; });
    drawing::Layer first;
    first.name = "0";
    if (zero != tableLayers_.end()) {
        first = *zero;
        tableLayers_.erase(zero);
    }
    sink_.addLayer(first);
    layerIndex_.emplace("0", layerCount_++);
    for (const drawing::Layer& l : tableLayers_) {
        sink_.addLayer(l);
        // Keys are upper-cased to match the lookup in layerIndex().
        layerIndex_.emplace(upper(l.name), layerCount_++);
    }
    tableLayers_.clear();
}

std::uint32_t Adapter::layerIndex(const std::string& raw)
{
    // Consecutive entities often share a layer, so the raw name of the last lookup is cached,
    // skipping decoding, upper-casing and the map.
    if (hasLastLayer_ && raw == lastLayerName_)
        return lastLayer_;
    // An empty layer name means layer 0.
    const std::string name = raw.empty() ? std::string("0") : decode(raw);
    const std::string key = upper(name);
    auto it = layerIndex_.find(key);
    std::uint32_t index;
    if (it != layerIndex_.end()) {
        index = it->second;
    } else {
        // Layers missing from the table exist with default properties.
        drawing::Layer l;
        l.name = name;
        sink_.addLayer(l);
        // A new layer takes the next number from the counter flushLayers used, so indices follow
        // the order layers reach the sink.
        index = layerCount_++;
        layerIndex_.emplace(key, index);
    }
    lastLayerName_ = raw;
    lastLayer_ = index;
    hasLastLayer_ = true;
    return index;
}

drawing::Colour Adapter::colour() const
{
    // Precedence: true colour, then 0 as ByBlock, then 1..255 as an index; any other value, such
    // as 256 or a negative one, falls back to ByLayer.
    const int c24 = attributes.getColor24();
    if (c24 >= 0)
        return {drawing::Colour::True, static_cast<std::uint32_t>(c24) & 0xFFFFFFu};
    const int c = attributes.getColor();
    if (c == 0)
        return {drawing::Colour::ByBlock, 0};
    if (c >= 1 && c <= 255)
        return {drawing::Colour::Index, static_cast<std::uint32_t>(c)};
    return {drawing::Colour::ByLayer, 0};
}

// ---------------------------------------------------------------- blocks

void Adapter::addBlock(const DL_BlockData& data)
{
    // A multi-part entity still pending belongs before the block, so it is sent before the bracket
    // opens; layers go first so block contents can use their indices.
    flushPending();
    flushLayers();
    drawing::Point2 base{data.bpx, data.bpy};
    // A non-finite base point becomes the origin rather than dropping the block.
    if (!finite(base))
        base = {};
    // A sheet's block goes to the sheet's bracket, as the viewer's reader
    // hands it over.
    const std::string name = decode(data.name);
    std::string key = name;
    for (char& c : key)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // rfind at position 0 is a prefix test; with the upper-cased key, *Paper_Space0 also opens a
    // layout.
    layoutBlock_ = key.rfind("*PAPER_SPACE", 0) == 0;
    if (layoutBlock_)
        sink_.beginLayout(name);
    else
        sink_.beginBlock(name, base);
    inBlock_ = true;
}

void Adapter::endBlock()
{
    // Flushing first keeps the block's last multi-part entity inside its bracket.
    flushPending();
    if (layoutBlock_)
        sink_.endLayout();
    else
        sink_.endBlock();
    inBlock_ = layoutBlock_ = false;
}

// ---------------------------------------------------------------- entities

Adapter::Ocs Adapter::ocs()
{
    // extrusion holds the direction the library read for the current entity; only its direction
    // matters, not its length.
    const double* d = extrusion->getDirection();
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A zero or non-finite direction is treated as the plain upward one.
    if (!finite(len) || len == 0)
        return Ocs::Plain;
    // Any x or y part above 1e-9 of the length takes the plane off the world xy plane; e.g. (0, 0,
    // −1) is Mirror, (1e-12, 0, 1) Plain, (0.1, 0, 1) Tilted.
    if (std::abs(d[0]) > 1e-9 * len || std::abs(d[1]) > 1e-9 * len)
        return Ocs::Tilted;
    return d[2] < 0 ? Ocs::Mirror : Ocs::Plain;
}

bool Adapter::begin(drawing::Props& props)
{
    // Starting an entity ends any multi-part one before it, which is how splines, leaders, hatches
    // and polylines not yet closed get sent.
    flushPending();
    flushLayers();
    // Paper-space entities are dropped without being counted as skipped.
    if (attributes.isInPaperSpace())
        return false;
    props.layer = layerIndex(attributes.getLayer());
    props.colour = colour();
    return true;
}

void Adapter::finish()
{
    // Sends the last pending entity and, for a file with no blocks or entities, still sends the
    // layer table with layer 0.
    flushPending();
    flushLayers();
}

void Adapter::flushPending()
{
    // pending_ is reset before sending, so a second flush, from begin() or endSequence(), does
    // nothing.
    const Pending what = pending_;
    pending_ = Pending::None;
    switch (what) {
    case Pending::None:
    // Mesh marks an entity already passed to skip(); it only needed its later parts ignored by the
    // add callbacks.
    case Pending::Mesh:
        break;
    case Pending::Polyline:
    case Pending::Leader:
        // An empty polyline or leader is neither sent nor counted.
        if (!polyline_.vertices.empty())
            sink_.add(pendingProps_, polyline_);
        break;
    case Pending::Spline: {
        // Weights are dropped when the spline isn't rational or all are 1, and also when their
        // count doesn't match the control points.
        if (!splineRational_ ||
            std::all_of(spline_.weights.begin(), spline_.weights.end(), [](double w) { return w == 1; }))
            spline_.weights.clear();
        if (spline_.weights.size() != spline_.control.size())
            spline_.weights.clear();
        // Control data is usable only with knots = control points + degree + 1; e.g. degree 3 with
        // 5 control points needs 9 knots, otherwise control data is cleared and fit points decide.
        const bool control = !spline_.control.empty() &&
                             spline_.knots.size() == spline_.control.size() + spline_.degree + 1;
        if (!control) {
            spline_.control.clear();
            spline_.knots.clear();
            spline_.weights.clear();
        }
        // With neither usable control data nor two fit points the spline is counted as skipped.
        if (control || spline_.fit.size() >= 2)
            sink_.add(pendingProps_, spline_);
        else
            skip();
        break;
    }
    case Pending::Hatch: {
        // Each non-empty loop of vertices becomes a boundary path; a hatch with none is neither
        // sent nor counted.
        for (const auto& loop : hatchLoops_)
            if (!loop.empty())
                hatch_.loops.push_back(drawing::boundary::polylinePath(loop));
        if (!hatch_.loops.empty())
            sink_.add(pendingProps_, hatch_);
        break;
    }
    }
}

void Adapter::addPoint(const DL_PointData& d)
{
    drawing::Props p;
    if (!begin(p))
        return;
    const drawing::PointMark e{{d.x, d.y}};
    if (!finite(e.p))
        return skip();
    sink_.add(p, e);
}

void Adapter::addLine(const DL_LineData& d)
{
    drawing::Props p;
    if (!begin(p))
        return;
    const drawing::Line e{{d.x1, d.y1}, {d.x2, d.y2}};
    if (!finite(e.a) || !finite(e.b))
        return skip();
    sink_.add(p, e);
}

void Adapter::addArc(const DL_ArcData& d)
{
    drawing::Props p;
    if (!begin(p))
        return;
    const Ocs o = ocs();
    // Angles come in degrees and are stored in radians; a negative radius or any non-finite value
    // skips the arc.
    drawing::Arc e{{d.cx, d.cy}, d.radius, d.angle1 * kDegree, d.angle2 * kDegree};
    if (o == Ocs::Tilted || !finite(e.centre) || !finite(e.radius) || !finite(e.a0) || !finite(e.a1) ||
        e.radius < 0)
        return skip();
    // Mirroring reverses the direction of travel, so the angles swap as well as turn: an arc from
    // 0 to π/2 becomes π/2 to π, the same quarter seen from above at (−x, y).
    if (o == Ocs::Mirror)
        e = {mirrored(e.centre), e.radius, kPi - e.a1, kPi - e.a0};
    sink_.add(p, e);
}

void Adapter::addCircle(const DL_CircleData& d)
{
    drawing::Props p;
    if (!begin(p))
        return;
    const Ocs o = ocs();
    drawing::Circle e{{d.cx, d.cy}, d.radius};
    if (o == Ocs::Tilted || !finite(e.centre) || !finite(e.radius) || e.radius < 0)
        return skip();
    if (o == Ocs::Mirror)
        e.centre = mirrored(e.centre);
    sink_.add(p, e);
}

void Adapter::addEllipse(const DL_EllipseData& d)
{
    drawing::Props p;
    if (!begin(p))
        return;
    const Ocs o = ocs();
    // Unlike arc angles, these are passed on without conversion.
    drawing::Ellipse e{{d.cx, d.cy}, {d.mx, d.my}, d.ratio, d.angle1, d.angle2};
    if (o == Ocs::Tilted || !finite(e.centre) || !finite(e.major) || !finite(e.ratio) || !finite(e.t0) ||
        !finite(e.t1) || e.ratio < 0)
        return skip();
    // Centre and axis are world points; seen from below, the minor axis
    // points right of the major one, which is the same curve with its
    // parameter negated.
    if (o == Ocs::Mirror) {
        // E.g. parameters 0 to π/2 become −π/2 to 0.
        const double t0 = e.t0;
        e.t0 = -e.t1;
        e.t1 = -t0;
    }
    sink_.add(p, e);
}

void Adapter::addPolyline(const DL_PolylineData& d)
{
    drawing::Props p;
    if (!begin(p))
        return;
    // Polygon and polyface meshes (16, 64) are surfaces, not outlines.
    if (d.flags & (16 | 64)) {
        // The mesh is counted here, and Mesh makes addVertex ignore its vertices until the next
        // flush.
        skip();
        pending_ = Pending::Mesh;
        return;
    }
    pending_ = Pending::Polyline;
    pendingProps_ = p;
    pendingOcs_ = ocs();
    // Flag 8 marks world coordinates: bulges are zeroed and neither mirroring nor the tilt check
    // applies.
    pendingWorld_ = (d.flags & 8) != 0;
    // A nonzero count lets addVertex send the polyline as soon as that many vertices arrive; it is
    // used only when handed_ shows a drawn kind, and 0 leaves the end to endSequence or the next
    // begin().
    pendingCount_ = handed_.kind == Kind::Drawn ? d.number : 0;
    polyline_.vertices.clear();
    polyline_.closed = (d.flags & 1) != 0;
    // A tilted polyline in object coordinates isn't flattened, so it is counted and its vertices
    // ignored as a mesh's would be.
    if (pendingOcs_ == Ocs::Tilted && !pendingWorld_) {
        skip();
        pending_ = Pending::Mesh;
    }
}

void Adapter::addVertex(const DL_VertexData& d)
{
    if (pending_ != Pending::Polyline)
        return;
    // The control frame of a spline-fitted polyline (vertex flag 16) is not drawn.
    if (handed_.kind == Kind::Vertex && (handed_.flags70 & 16))
        return;
    // A non-finite bulge becomes a straight segment; a non-finite point drops just that vertex,
    // uncounted.
    drawing::Vertex v{d.x, d.y, finite(d.bulge) ? d.bulge : 0};
    if (!finite(v.x) || !finite(v.y))
        return;
    if (pendingWorld_) {
        v.bulge = 0;
    } else if (pendingOcs_ == Ocs::Mirror) {
        v.x = -v.x;
        v.bulge = -v.bulge;
    }
    polyline_.vertices.push_back(v);
    if (pendingCount_ != 0 && polyline_.vertices.size() >= pendingCount_)
        flushPending();
}

// Closes a pending polyline; flushPending does nothing if it already went out on its vertex count.
void Adapter::endSequence() { flushPending(); }

void Adapter::addSpline(const DL_SplineData& d)
{
    drawing::Props p;
    if (!begin(p))
        return;
    pending_ = Pending::Spline;
    pendingProps_ = p;
    spline_ = drawing::Spline{};
    // Degree is capped at 25, which also bounds the knot count flushPending expects.
    spline_.degree = static_cast<int>(std::min(d.degree, 25u));
    // Either of flags 1 and 2 marks it closed; flag 4 makes the weights count.
    spline_.closed = (d.flags & (1 | 2)) != 0;
    splineRational_ = (d.flags & 4) != 0;
}

void Adapter::addControlPoint(const DL_ControlPointData& d)
{
    if (pending_ != Pending::Spline)
        return;
    // One bad control point abandons the whole spline: with pending_ None, later points are
    // ignored and flushPending sends nothing, so it is counted once here.
    if (!finite(d.x) || !finite(d.y) || !finite(d.w) || d.w <= 0) {
        pending_ = Pending::None;
        return skip();
    }
    spline_.control.push_back({d.x, d.y});
    spline_.weights.push_back(d.w);
}

void Adapter::addFitPoint(const DL_FitPointData& d)
{
    if (pending_ != Pending::Spline)
        return;
    // A bad fit point abandons the spline in the same way.
    if (!finite(d.x) || !finite(d.y)) {
        pending_ = Pending::None;
        return skip();
    }
    spline_.fit.push_back({d.x, d.y});
}

void Adapter::addKnot(const DL_KnotData& d)
{
    if (pending_ != Pending::Spline)
        return;
    // A non-finite knot abandons the spline in the same way.
    if (!finite(d.k)) {
        pending_ = Pending::None;
        return skip();
    }
    spline_.knots.push_back(d.k);
}

void Adapter::addInsert(const DL_InsertData& d)
{
    drawing::Props p;
    if (!begin(p))
        return;
    const Ocs o = ocs();
    drawing::Insert e;
    e.block = decode(d.name);
    e.position = {d.ipx, d.ipy};
    e.scaleX = d.sx;
    e.scaleY = d.sy;
    e.rotation = d.angle * kDegree;
    // Counts are clamped to 1..32767, so a zero or negative count still draws one copy.
    e.columns = static_cast<std::uint32_t>(std::clamp(d.cols, 1, 32767));
    e.rows = static_cast<std::uint32_t>(std::clamp(d.rows, 1, 32767));
    e.columnSpacing = d.colSp;
    e.rowSpacing = d.rowSp;
    if (o == Ocs::Tilted || !finite(e.position) || !finite(e.scaleX) || !finite(e.scaleY) ||
        !finite(e.rotation) || !finite(e.columnSpacing) || !finite(e.rowSpacing))
        return skip();
    // Mirror · R(θ) · S = R(−θ) · Mirror · S: the mirror moves into the x
    // scale and the column spacing, and the rotation turns the other way.
    if (o == Ocs::Mirror) {
        e.position = mirrored(e.position);
        e.rotation = -e.rotation;
        e.scaleX = -e.scaleX;
        // Only x changes under the mirror, so the y scale and row spacing stay as they are.
        e.columnSpacing = -e.columnSpacing;
    }
    sink_.add(p, e);
}

void Adapter::addSolid(const DL_SolidData& d)
{
    drawing::Props p;
    if (!begin(p))
        return;
    const Ocs o = ocs();
    if (o == Ocs::Tilted)
        return skip();
    // The file lists the corners zig-zag (1, 2, 3, 4 as 1, 2, 4, 3 around).
    drawing::Solid e;
    // The reordering walks round the edge: e.g. file corners (0,0), (1,0), (0,1), (1,1) become
    // (0,0), (1,0), (1,1), (0,1).
    const int order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        drawing::Point2 c{d.x[order[i]], d.y[order[i]]};
        // One non-finite corner skips the whole solid.
        if (!finite(c))
            return skip();
        e.corners[i] = o == Ocs::Mirror ? mirrored(c) : c;
    }
    sink_.add(p, e);
}

// A trace takes the solid's path, with the same corner order and mirroring.
void Adapter::addTrace(const DL_TraceData& d) { addSolid(d); }

void Adapter::addText(const DL_TextData& d) { addTextLike(d); }

void Adapter::addAttribute(const DL_AttributeData& d)
{
    // Flag 1 marks an invisible attribute.
    if (handed_.kind == Kind::Attrib && (handed_.flags70 & 1)) {
        // An invisible attribute still ends any pending multi-part entity, as begin() would, but
        // isn't counted as skipped.
        flushPending();
        return;
    }
    addTextLike(d);
}

void Adapter::addTextLike(const DL_TextData& d)
{
    drawing::Props p;
    if (!begin(p))
        return;
    const Ocs o = ocs();
    drawing::Text e;
    e.formatted = resolveCarets(decode(d.text));
    e.height = d.height;
    e.rotation = d.angle;
    // A zero or negative width factor falls back to 1.
    e.widthFactor = d.xScaleFactor > 0 ? d.xScaleFactor : 1;
    e.first = {d.ipx, d.ipy};
    // The library gives a missing second point as not a number.
    e.second = {d.apx, d.apy};
    e.hasSecond = finite(e.second);
    // Without a second point, it copies the first, so it stays finite whenever the first is.
    if (!e.hasSecond)
        e.second = e.first;
    // Out-of-range justification codes take the nearest end of 0..5 and 0..3.
    e.hJustify = static_cast<std::uint8_t>(std::clamp(d.hJustification, 0, 5));
    e.vJustify = static_cast<std::uint8_t>(std::clamp(d.vJustification, 0, 3));
    if (o == Ocs::Tilted || !finite(e.first) || !finite(e.height) || !finite(e.rotation) ||
        !finite(e.widthFactor))
        return skip();
    if (o == Ocs::Mirror) {
        e.first = mirrored(e.first);
        e.second = mirrored(e.second);
        // E.g. rotation 0 becomes π, so text that ran towards +x in object coordinates runs
        // towards −x in the world.
        e.rotation = kPi - e.rotation;
    }
    sink_.add(p, e);
}

// Chunks gather here and are put before the final text in addMText.
void Adapter::addMTextChunk(const std::string& text) { mtextChunks_ += text; }

void Adapter::addMText(const DL_MTextData& d)
{
    // The chunks are taken before begin() so a paper-space MTEXT still empties them; clear() makes
    // the moved-from string certainly empty for the next one.
    std::string raw = std::move(mtextChunks_);
    mtextChunks_.clear();
    raw += d.text;
    drawing::Props p;
    if (!begin(p))
        return;
    drawing::Text e;
    e.mtext = true;
    e.formatted = resolveCarets(decode(raw));
    e.first = {d.ipx, d.ipy};
    e.height = d.height;
    // The direction vector (world) wins over the angle in degrees, which is
    // taken from the file: whether the library converts it depends on which
    // library version it believes wrote the file.
    double angle = 0;
    // handed_.kind guards against angle text kept for some other record.
    if (handed_.kind == Kind::MText && !handed_.angle50.empty())
        angle = parseReal(handed_.angle50) * kDegree;
    // A nonzero finite direction wins; e.g. (0, 1) gives π/2 whatever the angle group says.
    e.rotation = (d.dirx != 0 || d.diry != 0) && finite(d.dirx) && finite(d.diry)
                     ? std::atan2(d.diry, d.dirx)
                     : angle;
    // Attachment codes are clamped to 1..9.
    e.attachment = static_cast<std::uint8_t>(std::clamp(d.attachmentPoint, 1, 9));
    if (!finite(e.first) || !finite(e.height) || !finite(e.rotation))
        return skip();
    sink_.add(p, e);
}

// A dimension is drawn through its block, which holds the lines, arrows and
// text as the writing program laid them out; without one, a linear or
// aligned dimension is drawn from its definition points.
void Adapter::addDimension(const DL_DimensionData& d, const drawing::Point2* ext1, const drawing::Point2* ext2,
                           double angle)
{
    drawing::Props p;
    if (!begin(p))
        return;
    // With a named block the dimension becomes an insert of that block with only its name set.
    if (handed_.kind == Kind::Dimension && !handed_.name2.empty()) {
        drawing::Insert e;
        e.block = decode(handed_.name2);
        sink_.add(p, e);
        return;
    }
    // Radial, diametric, angular and ordinate dimensions pass no points, so without a block they
    // are counted as skipped.
    if (!ext1 || !ext2)
        return skip();
    // The dimension line passes through the definition point at `angle`;
    // each extension line runs from its point to the foot on that line.
    const drawing::Point2 dp{d.dpx, d.dpy};
    const double ux = std::cos(angle), uy = std::sin(angle);
    auto foot = [&](drawing::Point2 q) {
        // t is the signed distance of q along the line from dp, so the foot is the line's nearest
        // point to q.
        const double t = (q.x - dp.x) * ux + (q.y - dp.y) * uy;
        return drawing::Point2{dp.x + t * ux, dp.y + t * uy};
    };
    const drawing::Point2 f1 = foot(*ext1), f2 = foot(*ext2);
    if (!finite(f1) || !finite(f2) || !finite(*ext1) || !finite(*ext2))
        return skip();
    // All three lines share the dimension's props: both extension lines, then the dimension line
    // between the feet.
    sink_.add(p, drawing::Line{*ext1, f1});
    sink_.add(p, drawing::Line{*ext2, f2});
    sink_.add(p, drawing::Line{f1, f2});
}

void Adapter::addDimAlign(const DL_DimensionData& d, const DL_DimAlignedData& e)
{
    const drawing::Point2 a{e.epx1, e.epy1}, b{e.epx2, e.epy2};
    // The dimension line runs parallel to the segment between the measured points.
    addDimension(d, &a, &b, std::atan2(b.y - a.y, b.x - a.x));
}

void Adapter::addDimLinear(const DL_DimensionData& d, const DL_DimLinearData& e)
{
    const drawing::Point2 a{e.dpx1, e.dpy1}, b{e.dpx2, e.dpy2};
    // The linear dimension's own angle, in degrees, sets the line's direction, e.g. 90 for a
    // vertical measure.
    addDimension(d, &a, &b, e.angle * kDegree);
}

void Adapter::addDimRadial(const DL_DimensionData& d, const DL_DimRadialData&) { addDimension(d, nullptr, nullptr, 0); }
void Adapter::addDimDiametric(const DL_DimensionData& d, const DL_DimDiametricData&) { addDimension(d, nullptr, nullptr, 0); }
void Adapter::addDimAngular(const DL_DimensionData& d, const DL_DimAngular2LData&) { addDimension(d, nullptr, nullptr, 0); }
void Adapter::addDimAngular3P(const DL_DimensionData& d, const DL_DimAngular3PData&) { addDimension(d, nullptr, nullptr, 0); }
void Adapter::addDimOrdinate(const DL_DimensionData& d, const DL_DimOrdinateData&) { addDimension(d, nullptr, nullptr, 0); }

void Adapter::addLeader(const DL_LeaderData&)
{
    drawing::Props p;
    if (!begin(p))
        return;
    // Leader vertices gather in polyline_ and flushPending sends them as an open polyline.
    pending_ = Pending::Leader;
    pendingProps_ = p;
    polyline_.vertices.clear();
    polyline_.closed = false;
}

void Adapter::addLeaderVertex(const DL_LeaderVertexData& d)
{
    if (pending_ != Pending::Leader)
        return;
    // Leader segments are straight; non-finite vertices are dropped uncounted.
    if (finite(d.x) && finite(d.y))
        polyline_.vertices.push_back({d.x, d.y, 0});
}

void Adapter::addHatch(const DL_HatchData& d)
{
    drawing::Props p;
    if (!begin(p))
        return;
    pendingOcs_ = ocs();
    // A tilted hatch is counted and set to Mesh so its loops and edges are ignored.
    if (pendingOcs_ == Ocs::Tilted) {
        pending_ = Pending::Mesh;
        return skip();
    }
    pending_ = Pending::Hatch;
    pendingProps_ = p;
    hatch_ = drawing::Hatch{};
    hatchLoops_.clear();
    hatch_.solidFill = d.solid;
}

void Adapter::addHatchLoop(const DL_HatchLoopData&)
{
    if (pending_ != Pending::Hatch)
        return;
    // A new loop opens only when the last one has edges, so loops that stay empty don't pile up.
    if (hatchLoops_.empty() || !hatchLoops_.back().empty())
        hatchLoops_.emplace_back();
}

void Adapter::addHatchEdge(const DL_HatchEdgeData& d)
{
    if (pending_ != Pending::Hatch)
        return;
    // Edges met before any loop still get one to land in.
    if (hatchLoops_.empty())
        hatchLoops_.emplace_back();
    std::vector<drawing::Vertex> added;
    switch (d.type) {
    case 0:   // polyline: x, y and, when given, the bulge
        for (const std::vector<double>& v : d.vertices)
            if (v.size() >= 2)
                added.push_back({v[0], v[1], v.size() >= 3 ? v[2] : 0});
        break;
    case 1:
        // A line edge adds only its start; its end is the next edge's start.
        added.push_back({d.x1, d.y1, 0});
        break;
    case 2:
        arcEdge(added, d.cx, d.cy, d.radius, d.angle1, d.angle2, d.ccw);
        break;
    case 3: {
        // An elliptic arc as 32 chords: hatch outlines are rarely elliptic,
        // and the model's polyline has no elliptic pieces.
        double sweep = std::fmod(d.angle2 - d.angle1, 2 * kPi);
        // As for arcs, equal angles give a full ellipse; clockwise edges negate the start and walk
        // the sweep backwards.
        if (sweep <= 0)
            sweep += 2 * kPi;
        const double start = d.ccw ? d.angle1 : -d.angle1;
        if (!d.ccw)
            sweep = -sweep;
        // The minor axis is the major axis turned a quarter turn anticlockwise and scaled by the
        // ratio; e.g. major (2, 0), ratio 0.5 gives (0, 1).
        const double mnx = -d.my * d.ratio, mny = d.mx * d.ratio;
        // Points 0..31 cover the sweep without its end, which the next edge supplies.
        for (int i = 0; i < 32; ++i) {
            const double t = start + sweep * i / 32;
            added.push_back({d.cx + d.mx * std::cos(t) + mnx * std::sin(t),
                             d.cy + d.my * std::cos(t) + mny * std::sin(t), 0});
        }
        break;
    }
    case 4:   // spline edge: through its fit points, else along its control polygon
        // Two or more fit points win; with fewer, the control polygon is used.
        for (const auto& v : d.fitPoints.size() >= 2 ? d.fitPoints : d.controlPoints)
            if (v.size() >= 2)
                added.push_back({v[0], v[1], 0});
        break;
    default:
        break;
    }
    for (drawing::Vertex v : added) {
        // One non-finite value abandons the whole hatch and counts it once; later edges are
        // ignored because pending_ is no longer Hatch.
        if (!finite(v.x) || !finite(v.y) || !finite(v.bulge)) {
            pending_ = Pending::None;
            return skip();
        }
        // As in addVertex, mirroring negates x and the bulge.
        if (pendingOcs_ == Ocs::Mirror) {
            v.x = -v.x;
            v.bulge = -v.bulge;
        }
        hatchLoops_.back().push_back(v);
    }
}

std::size_t readWithLibrary(const char* data, std::size_t size, drawing::Sink& sink)
{
    Adapter adapter(sink);
    // fmemopen reads the buffer in place as a FILE, opened for reading only; if it can't be opened
    // the result is 0.
    std::FILE* fp = fmemopen(const_cast<char*>(data), size, "r");
    if (!fp)
        return 0;
    DL_Dxf dxf;
    // in() on an empty stream readies the reader's state for the group loop.
    std::istringstream empty;
    dxf.in(empty, &adapter);
    // readDxfGroups is called until it returns false, each call passing groups to the adapter's
    // callbacks.
    while (dxf.readDxfGroups(fp, &adapter)) {
    }
    std::fclose(fp);
    // Sends whatever was still pending when the input ended.
    adapter.finish();
    // The result is the number of entities counted by skip().
    return static_cast<std::size_t>(adapter.skipped());
}

}  // namespace dxf
