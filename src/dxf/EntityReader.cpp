#include "EntityState_p.h"
#include "readers/ImageFrame.h"
#include "readers/MeshEdges.h"
#include "readers/PlacedCircle.h"
#include "readers/PlacedInsert.h"
#include "readers/PlacedVertices.h"
#include "readers/ProxyGraphics.h"
#include "readers/SplineCheck.h"

#include <algorithm>
#include <limits>

namespace dxf {

EntityKind entityKind(std::string_view type)
{
    using K = EntityKind;
    // Every entity of a file passes here: a switch on the length first
    // costs a comparison or two where a hash would read the whole name.
    struct Name {
        std::string_view name;
        K kind;
    };
    static constexpr Name kNames[] = {
        {"LINE", K::Line}, {"POINT", K::Point}, {"CIRCLE", K::Circle}, {"ARC", K::Arc},
        {"ELLIPSE", K::Ellipse}, {"LWPOLYLINE", K::LwPolyline}, {"POLYLINE", K::Polyline},
        {"VERTEX", K::Vertex}, {"SEQEND", K::SeqEnd}, {"SPLINE", K::Spline}, {"SOLID", K::Solid},
        {"TRACE", K::Solid}, {"3DFACE", K::Face3D}, {"TEXT", K::Text}, {"ATTRIB", K::Attrib},
        {"MTEXT", K::MText}, {"INSERT", K::Insert}, {"DIMENSION", K::Dimension},
        {"ARC_DIMENSION", K::Dimension}, {"LEADER", K::Leader}, {"HATCH", K::Hatch}, {"XLINE", K::XLine},
        {"RAY", K::Ray}, {"IMAGE", K::Image}, {"WIPEOUT", K::Wipeout}, {"MESH", K::Mesh},
        {"ACAD_TABLE", K::Table}, {"MULTILEADER", K::MLeader}, {"MLEADER", K::MLeader},
        {"VIEWPORT", K::Viewport},
        // Structure, definitions and what shows nothing in model space.
        {"ATTDEF", K::AttDef}, {"BLOCK", K::Silent}, {"ENDBLK", K::Silent},
    };
    for (const Name& n : kNames)
        if (n.name.size() == type.size() && n.name == type)
            return n.kind;
    return K::Other;
}

void Slots::take(const Group& g)
{
    const int c = g.code;
    if (c >= 10 && c < 60) {
        const std::uint64_t bit = std::uint64_t(1) << (c - 10);
        if (realSeen & bit)
            return;
        realSeen |= bit;
        double v;
        real[c - 10] = g.real(v) ? v : std::nan("");
    } else if (c >= 60 && c < 100) {
        const std::uint64_t bit = std::uint64_t(1) << (c - 60);
        if (intSeen & bit)
            return;
        intSeen |= bit;
        integer[c - 60] = g.integerOr(0);
    }
}

EntityReader::EntityReader(Context& context) : cx_(context), s_(std::make_unique<State>()) {}
EntityReader::~EntityReader() = default;

void EntityReader::begin(std::string_view type, bool inBlock)
{
    end();
    const EntityKind k = entityKind(type);
    // A sequence ends at its SEQEND, or leniently at any entity that cannot
    // belong to it.
    if (s_->polylineOpen && k != EntityKind::Vertex)
        endSequence();
    if (s_->attribsFollow && k != EntityKind::Attrib)
        s_->attribsFollow = false;
    s_->reset(k, type, inBlock);
}

void EntityReader::flush()
{
    end();
    if (s_->polylineOpen)
        endSequence();
    s_->attribsFollow = false;
    s_->kind = EntityKind::None;
    s_->drawnKind = false;
}

void EntityReader::group(const Group& g)
{
    State& s = *s_;
    const int c = g.code;
    // Most groups are coordinates and other numbers of the kind's own
    // subclass: straight to the kind, past the checks below (none of which
    // concerns codes 10..59 but the linetype scale 48).
    if (c >= 10 && c < 60 && c != 48 && !s.xdata && !s.inGroup102 && !s.embedded && s.drawnKind)
        return kindGroup(g);
    if (!s.drawnKind)
        return;
    if (c >= 1000) {
        if (c == 1001)
            s.xdata = true;
        if (s.kind == EntityKind::MText)
            textGroup(g);
        else if (s.kind == EntityKind::Viewport)
            viewportGroup(g);
        return;
    }
    if (s.xdata)
        return;
    if (c == 102) {
        const std::string_view v = g.trimmed();
        s.inGroup102 = !v.empty() && v.front() == '{';
        return;
    }
    if (s.inGroup102)
        return;
    if (c == 100) {
        ++s.subclassCount;
        s.entityPart = g.trimmed() == "AcDbEntity";
        return;
    }
    if (c == 101) {
        s.embedded = true;
        s.entityPart = false;
        if (s.kind == EntityKind::MText)
            textGroup(g);
        return;
    }
    if (!s.embedded) {
        if (propertyGroup(g))
            return;
        // Files without subclass markers give everything in one part. The
        // graphics of an entity a program does not know are among its
        // own properties.
        if (s.entityPart && s.subclassCount > 0) {
            if (s.kind == EntityKind::Other)
                proxyGroup(g);
            return;
        }
    }
    if ((c == 210 || c == 220 || c == 230) && !s.embedded && s.kind != EntityKind::MLeader) {
        s.ext[(c - 210) / 10] = g.realOr(c == 230 ? 1 : 0);
        return;
    }

    kindGroup(g);
}

// The entity's own properties. Some writers put them after a later
// subclass marker; no drawn kind's subclass uses these codes otherwise,
// save MTEXT's column width 48, which is the linetype scale only where it
// belongs.
bool EntityReader::propertyGroup(const Group& g)
{
    State& s = *s_;
    const int c = g.code;
    switch (c) {
    case 8:
        // Most entities name the layer the one before named: no copy.
        s.hasLayer = true;
        s.layerIsLast = cx_.isLastLayer(g.value);
        if (!s.layerIsLast)
            s.layer.assign(g.value);
        return true;
    case 6:
        s.linetype.assign(g.trimmed());
        s.hasLinetype = true;
        return true;
    case 62:
        s.colour = g.integerOr(256);
        return true;
    case 420:
        s.trueColour = g.integerOr(-1);
        return true;
    case 48:
        if (s.entityPart || s.kind != EntityKind::MText) {
            if (!s.hasLinetypeScale)
                s.linetypeScale = g.realOr(1);
            s.hasLinetypeScale = true;
            return true;
        }
        break;
    case 60:
        s.invisible = g.integerOr(0) != 0;
        return true;
    case 67:
        s.paper = g.integerOr(0) != 0;
        return true;
    case 370:
        s.lineweight = g.integerOr(drawing::kLineweightByLayer);
        return true;
    case 5:
        if (s.handle.empty())
            s.handle.assign(g.trimmed());
        return true;
    default:
        break;
    }
    return false;
}

// A kind not drawn may carry graphics for programs that do not know it:
// the binary groups (310) right after their size (92; 160 from R2010 on,
// a 64-bit size). Its other binary
// data (a proxy's own object data, after 93 or 96) is not graphics.
void EntityReader::proxyGroup(const Group& g)
{
    State& s = *s_;
    const int c = g.code;
    if (c == 310 && s.proxyPhase == 1) {
        if (cx_.binary) {
            s.proxyGraphics.insert(s.proxyGraphics.end(), g.value.begin(), g.value.end());
            return;
        }
        // Two hex digits a byte; anything else ends the graphics there.
        const std::string_view v = g.trimmed();
        auto digit = [](char h) {
            return h >= '0' && h <= '9'   ? h - '0'
                 : h >= 'A' && h <= 'F' ? h - 'A' + 10
                 : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                        : -1;
        };
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
            const int hi = digit(v[i]), lo = digit(v[i + 1]);
            if (hi < 0 || lo < 0) {
                s.proxyPhase = 2;
                return;
            }
            s.proxyGraphics.push_back(std::uint8_t(hi << 4 | lo));
        }
        return;
    }
    if (s.proxyPhase == 1)
        s.proxyPhase = 2;
    if ((c == 92 || c == 160) && s.proxyPhase == 0)
        s.proxyPhase = 1;
}

// A kind not drawn is drawn by its graphics where it carries some, and
// counted as not drawn where it carries none.
void EntityReader::emitOther()
{
    State& s = *s_;
    if (!s.proxyGraphics.empty() && !s.invisible) {
        drawing::Props p;
        if (startProps(p)) {
            const readers::ProxyResult r =
                readers::drawProxyGraphics(s.proxyGraphics.data(), s.proxyGraphics.size(), p, cx_.layerCount(), cx_.sink,
                                           [this](const std::string& bytes) { return cx_.decode(bytes); });
            if (r.drawn > 0)
                return;
        }
    }
    cx_.notDrawn(s.type);
}

// A group for the kind's own subclasses.
void EntityReader::kindGroup(const Group& g)
{
    State& s = *s_;
    const int c = g.code;
    switch (s.kind) {
    case EntityKind::Other:
        return proxyGroup(g);
    case EntityKind::LwPolyline:
    case EntityKind::Leader:
        if (s.embedded)
            return;
        if (c == 10) {
            if (s.vertices.size() >= kPolylinePiece && s.kind == EntityKind::LwPolyline) {
                for (const drawing::Vertex& v : s.vertices)
                    s.spilled.add(v);
                s.vertices.clear();
            }
            s.vertices.push_back({g.realOr(std::nan("")), 0, 0, 0, 0});
            if (!finite(s.vertices.back().x))
                s.bad = true;
        } else if (!s.vertices.empty() && (c == 20 || c == 40 || c == 41 || c == 42)) {
            double v = 0;
            if (!g.real(v)) {
                if (c == 20)
                    s.bad = true;
                v = 0;
            }
            drawing::Vertex& x = s.vertices.back();
            (c == 20 ? x.y : c == 40 ? x.startWidth : c == 41 ? x.endWidth : x.bulge) = v;
        } else {
            s.slots.take(g);
        }
        return;
    case EntityKind::Spline:
        if (s.embedded)
            return;
        switch (c) {
        case 10:
        case 11:
            (c == 10 ? s.points : s.points2).push_back({number(g, s.bad), 0});
            return;
        case 20:
        case 21: {
            auto& list = c == 20 ? s.points : s.points2;
            const double v = number(g, s.bad);
            if (!list.empty())
                list.back().y = v;
            return;
        }
        case 40:
        case 41:
            (c == 40 ? s.numbers : s.numbers2).push_back(number(g, s.bad));
            return;
        default:
            s.slots.take(g);
            return;
        }
    case EntityKind::Image:
    case EntityKind::Wipeout:
        // The clip flag's code lies outside the slots' integer codes.
        if (c == 280) {
            s.imageClipping = g.integerOr(0) != 0;
            return;
        }
        if (c >= 281 && c <= 283) {
            s.imageAdjust[c - 281] = int(std::clamp<long long>(g.integerOr(c == 283 ? 0 : 50), 0, 100));
            return;
        }
        if (c == 340) {   // the IMAGEDEF's handle
            if (s.name2.empty())
                s.name2.assign(g.trimmed());
            return;
        }
        if (c == 14 || c == 24) {
            const double v = number(g, s.bad);
            if (c == 14)
                s.points.push_back({v, 0});
            else if (!s.points.empty())
                s.points.back().y = v;
            return;
        }
        s.slots.take(g);
        return;
    case EntityKind::Mesh:
        if (s.embedded)
            return;
        // Vertices after 92, the face list after 93, edges after 94, each
        // list's numbers in group 90.
        if (c == 92) {
            s.meshPhase = 1;
        } else if (c == 93) {
            s.meshPhase = 2;
        } else if (c == 94) {
            s.meshPhase = 3;
        } else if (c == 95) {
            s.meshPhase = 4;
        } else if (c == 10 && s.meshPhase == 1) {
            s.points.push_back({number(g, s.bad), 0});
        } else if (c == 20 && s.meshPhase == 1 && !s.points.empty()) {
            s.points.back().y = number(g, s.bad);
        } else if (c == 90 && (s.meshPhase == 2 || s.meshPhase == 3)) {
            (s.meshPhase == 2 ? s.meshFaces : s.meshEdges).push_back(g.integerOr(-1));
        }
        return;
    case EntityKind::Text:
    case EntityKind::Attrib:
    case EntityKind::AttDef:
    case EntityKind::MText:
        textGroup(g);
        return;
    case EntityKind::Hatch:
        hatchGroup(g);
        return;
    case EntityKind::MLeader:
        mleaderGroup(g);
        return;
    case EntityKind::Viewport:
        viewportGroup(g);
        return;
    case EntityKind::Insert:
    case EntityKind::Dimension:
    case EntityKind::Table:
        if (s.embedded)
            return;
        if (c == 2 && s.name2.empty())
            s.name2.assign(g.value);
        else
            s.slots.take(g);
        return;
    default:
        if (!s.embedded)
            s.slots.take(g);
        return;
    }
}

// ------------------------------------------------------------------ ending

bool EntityReader::startProps(drawing::Props& p)
{
    State& s = *s_;
    if (s.invisible)
        return false;
    if (!s.inBlock)
        cx_.paperSpace(s.paper);
    cx_.sendLayers();
    p.layer = s.hasLayer && s.layerIsLast ? cx_.lastLayer()
            : cx_.layer(s.hasLayer ? std::string_view(s.layer) : std::string_view("0"));
    if (s.trueColour >= 0)
        p.colour = {drawing::Colour::True, std::uint32_t(s.trueColour) & 0xFFFFFFu};
    else if (s.colour == 0)
        p.colour = {drawing::Colour::ByBlock, 0};
    else if (s.colour >= 1 && s.colour <= 255)
        p.colour = {drawing::Colour::Index, std::uint32_t(s.colour)};
    else
        p.colour = {drawing::Colour::ByLayer, 0};
    p.linetype = s.hasLinetype ? cx_.linetype(s.linetype) : drawing::kLinetypeByLayer;
    p.linetypeScale = finite(s.linetypeScale) && s.linetypeScale > 0 ? s.linetypeScale : 1;
    p.lineweight = s.lineweight >= drawing::kLineweightDefault && s.lineweight <= 211
                       ? std::int16_t(s.lineweight)
                       : drawing::kLineweightByLayer;
    return true;
}

void EntityReader::end()
{
    State& s = *s_;
    const EntityKind k = s.kind;
    s.kind = EntityKind::None;
    s.drawnKind = false;
    switch (k) {
    case EntityKind::None:
    case EntityKind::Silent:
        return;
    case EntityKind::SeqEnd:
        if (s_->polylineOpen)
            endSequence();
        s_->attribsFollow = false;
        return;
    case EntityKind::Other: return emitOther();
    case EntityKind::Line: return emitLine();
    case EntityKind::Point: return emitPoint();
    case EntityKind::Circle: return emitCircle(false);
    case EntityKind::Arc: return emitCircle(true);
    case EntityKind::Ellipse: return emitEllipse();
    case EntityKind::LwPolyline: return emitLwPolyline();
    case EntityKind::Polyline: return emitPolyline();
    case EntityKind::Vertex: {
        if (!s.polylineOpen)
            return;
        const Slots& v = s.slots;
        State::PolyVertex pv{v.r(10), v.r(20), v.r(30), v.r(42), v.r(40), v.r(41),
                             v.has(40) || v.has(41), v.i(70),
                             {v.i(71), v.i(72), v.i(73), v.i(74)}};
        s.polyVertices.push_back(pv);
        // Plain polylines go to the sink in pieces as they are read; meshes
        // and spline-fitted ones need all their vertices.
        if (!(s.polylineFlags & (4 | 16 | 64)) && !s.polylineSkip && s.polyVertices.size() > kPolylinePiece)
            emitPolylinePiece(false);
        return;
    }
    case EntityKind::Spline: return emitSpline();
    case EntityKind::Solid: return emitSolid();
    case EntityKind::Face3D: return emitFace();
    case EntityKind::Text: return emitText(false);
    case EntityKind::Attrib: return emitText(true);
    case EntityKind::AttDef: return emitAttDef();
    case EntityKind::MText: return emitMText();
    case EntityKind::Insert: return emitInsert();
    case EntityKind::Dimension: return emitDimension();
    case EntityKind::Leader: return emitLeader();
    case EntityKind::Hatch: return emitHatch();
    case EntityKind::XLine: return emitXLine(false);
    case EntityKind::Ray: return emitXLine(true);
    case EntityKind::Image: return emitImage(false);
    case EntityKind::Wipeout: return emitImage(true);
    case EntityKind::Mesh: return emitMesh();
    case EntityKind::Table: return emitTable();
    case EntityKind::MLeader: return emitMLeader();
    case EntityKind::Viewport: return emitViewport();
    }
}

// ------------------------------------------------------------ simple kinds

void EntityReader::emitLine()
{
    const Slots& v = s_->slots;
    drawing::Props p;
    if (!startProps(p))
        return;
    const drawing::Line e{{v.r(10), v.r(20)}, {v.r(11), v.r(21)}};
    if (!finite(e.a) || !finite(e.b))
        return cx_.invalid();
    cx_.sink.add(p, e);
}

void EntityReader::emitPoint()
{
    const Slots& v = s_->slots;
    drawing::Props p;
    if (!startProps(p))
        return;
    const drawing::PointMark e{{v.r(10), v.r(20)}};
    if (!finite(e.p))
        return cx_.invalid();
    cx_.sink.add(p, e);
}

void EntityReader::emitCircle(bool arc)
{
    const Slots& v = s_->slots;
    drawing::Props p;
    if (!startProps(p))
        return;
    const readers::Ocs o = s_->ocs();
    const double cx = v.r(10), cy = v.r(20), cz = v.r(30), r = v.r(40);
    double a0 = arc ? v.r(50) * kDegree : 0, a1 = arc ? v.r(51) * kDegree : 0;
    if (!finite(cx) || !finite(cy) || !finite(cz) || !finite(r) || !(r > 0) || !finite(a0) || !finite(a1))
        return cx_.invalid();
    const drawing::Point2 c = o.point(cx, cy, cz);
    if (!arc && inPaper())
        keepOutline(s_->handle, drawing::circleOutline(c, r), true);
    readers::addPlacedCircle(cx_.sink, p, o, c, r, arc, a0, a1);
}

void EntityReader::emitEllipse()
{
    const Slots& v = s_->slots;
    drawing::Props p;
    if (!startProps(p))
        return;
    const readers::Ocs o = s_->ocs();
    const double mx = v.r(11), my = v.r(21), mz = v.r(31), ratio = v.r(40, 1);
    drawing::Ellipse e{{v.r(10), v.r(20)}, {mx, my}, ratio, v.r(41, 0), v.r(42, 2 * kPi)};
    if (!finite(e.centre) || !finite(e.major) || !finite(mz) || !finite(ratio) || !(ratio > 0) ||
        !finite(e.t0) || !finite(e.t1) || (mx == 0 && my == 0 && mz == 0))
        return cx_.invalid();
    if (o.kind() == readers::Ocs::Kind::Plain) {
        if (inPaper())
            keepOutline(s_->handle, e);
        cx_.sink.add(p, e);
        return;
    }
    // The minor axis is N × major scaled by the ratio, both in the world.
    double minor[3];
    o.normalCross(mx, my, mz, minor);
    const drawing::Ellipse seen =
        readers::ellipseFromConjugate(e.centre, {mx, my}, {minor[0] * ratio, minor[1] * ratio}, e.t0, e.t1);
    if (!(std::hypot(seen.major.x, seen.major.y) > 0) || !finite(seen.major))
        return;
    if (inPaper())
        keepOutline(s_->handle, seen);
    cx_.sink.add(p, seen);
}

namespace {

bool anyWidth(const std::vector<drawing::Vertex>& v)
{
    return std::any_of(v.begin(), v.end(), [](const drawing::Vertex& x) { return x.startWidth != 0 || x.endWidth != 0; });
}

}  // namespace

void EntityReader::emitLwPolyline()
{
    State& s = *s_;
    drawing::Props p;
    if (!startProps(p))
        return;
    if (s.vertices.empty() || s.bad || !finite(s.slots.r(38)))
        return cx_.invalid();
    const double w = s.slots.r(43);
    auto clean = [&](drawing::Vertex& x) {
        if (!finite(x.bulge))
            x.bulge = 0;
        if (!finite(x.startWidth) || x.startWidth < 0)
            x.startWidth = 0;
        if (!finite(x.endWidth) || x.endWidth < 0)
            x.endWidth = 0;
        if (x.startWidth == 0 && x.endWidth == 0 && finite(w) && w > 0)
            x.startWidth = x.endWidth = w;
    };
    const bool closed = (s.slots.i(70) & 1) != 0;
    const readers::Ocs ocs = s.ocs();
    const double elevation = s.slots.r(38);
    if (s.spilled.size() == 0) {
        drawing::Polyline e;
        e.vertices.swap(s.vertices);
        for (drawing::Vertex& x : e.vertices)
            clean(x);
        e.closed = closed;
        readers::placeVertices(ocs, elevation, e.vertices, e.closed);
        e.hasWidths = anyWidth(e.vertices);
        if (inPaper())
            keepOutline(s.handle, e.vertices, e.closed);
        cx_.sink.add(p, e);
        s.vertices.swap(e.vertices);
        return;
    }
    // A long polyline: pieces of kPolylinePiece segments, each ending on the
    // vertex the next starts on; a closed one's last piece ends on the first
    // vertex. The packed vertices are let go as their pieces go, so the
    // reader's copy shrinks while the model's grows.
    PackedVertices& packed = s.spilled;
    const std::size_t inPacked = packed.size();
    const std::size_t n = inPacked + s.vertices.size();
    std::size_t dropped = 0, nextBulge = 0, nextWidth = 0;
    auto vertexAt = [&](std::size_t i) {
        if (i >= inPacked)
            return s.vertices[i - inPacked];
        drawing::Vertex v{packed.xy[2 * (i - dropped)], packed.xy[2 * (i - dropped) + 1], 0, 0, 0};
        // Vertices are asked for in order, so the sparse lists are walked once.
        while (nextBulge < packed.bulges.size() && packed.bulges[nextBulge].first < i)
            ++nextBulge;
        if (nextBulge < packed.bulges.size() && packed.bulges[nextBulge].first == i)
            v.bulge = packed.bulges[nextBulge].second;
        while (nextWidth < packed.widths.size() && packed.widths[nextWidth].at < i)
            ++nextWidth;
        if (nextWidth < packed.widths.size() && packed.widths[nextWidth].at == i) {
            v.startWidth = packed.widths[nextWidth].start;
            v.endWidth = packed.widths[nextWidth].end;
        }
        return v;
    };
    const drawing::Vertex first = vertexAt(0);
    drawing::Polyline e;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(start + kPolylinePiece, n - 1);
        e.vertices.clear();
        for (std::size_t i = start; i <= end; ++i)
            e.vertices.push_back(vertexAt(i));
        if (end == n - 1 && closed)
            e.vertices.push_back(first);
        for (drawing::Vertex& x : e.vertices)
            clean(x);
        e.closed = false;
        readers::placeVertices(ocs, elevation, e.vertices, false);
        e.hasWidths = anyWidth(e.vertices);
        cx_.sink.add(p, e);
        if (end == n - 1)
            break;
        // The piece's last vertex starts the next piece: it stays.
        const std::size_t drop = std::min(end, inPacked) - dropped;
        packed.xy.erase(packed.xy.begin(), packed.xy.begin() + std::ptrdiff_t(2 * drop));
        dropped += drop;
        start = end;
    }
    s.spilled.clear();
}

void EntityReader::emitPolyline()
{
    State& s = *s_;
    const Slots& v = s.slots;
    s.polylineOpen = true;
    s.polylineSkip = !startProps(s.polylineProps);
    s.polylineFlags = v.i(70);
    s.meshM = v.i(71);
    s.meshN = v.i(72);
    s.polylineElevation = finite(v.r(30)) ? v.r(30) : 0;
    s.polylineWidth0 = finite(v.r(40)) && v.r(40) > 0 ? v.r(40) : 0;
    s.polylineWidth1 = finite(v.r(41)) && v.r(41) > 0 ? v.r(41) : 0;
    s.polylineOcs = s.ocs();
    s.polylineHandle = s.handle;
    s.polyVertices.clear();
    s.polylinePieces = 0;
    s.polylineBad = false;
}

void EntityReader::endSequence()
{
    State& s = *s_;
    s.polylineOpen = false;
    if (s.polylineSkip)
        return;
    const drawing::Props& p = s.polylineProps;
    const long long flags = s.polylineFlags;
    auto finiteVertex = [](const State::PolyVertex& x) { return finite(x.x) && finite(x.y) && finite(x.z); };

    if (flags & 64) {
        // Polyface mesh: vertices (flag 64 with 128) and faces (128 alone)
        // whose 1-based indices turn negative where the edge from that
        // corner is hidden.
        drawing::Mesh m;
        std::vector<const State::PolyVertex*> faces;
        for (const auto& x : s.polyVertices) {
            if ((x.flags & 64) || !(x.flags & 128)) {
                if (!finiteVertex(x))
                    return cx_.invalid();
                m.vertices.push_back({x.x, x.y});
            } else {
                faces.push_back(&x);
            }
        }
        for (const auto* f : faces)
            readers::addFaceEdges(m, {f->index[0], f->index[1], f->index[2], f->index[3]});
        if (m.vertices.empty() || m.edges.empty() || m.vertices.size() > std::numeric_limits<std::uint32_t>::max())
            return cx_.invalid();
        cx_.sink.add(p, m);
        return;
    }
    if (flags & 16) {
        // Polygon mesh: M rows of N vertices, closed in M (flag 1) or N (32).
        drawing::Mesh m;
        for (const auto& x : s.polyVertices) {
            if (!finiteVertex(x))
                return cx_.invalid();
            m.vertices.push_back({x.x, x.y});
        }
        if (!readers::addGridEdges(m, s.meshM, s.meshN, (flags & 1) != 0, (flags & 32) != 0))
            return cx_.invalid();
        cx_.sink.add(p, m);
        return;
    }
    emitPolylinePiece(true);
}

// A 2-D or 3-D polyline's vertices so far as one piece of it: the whole
// polyline when `last` and nothing went before; else an open piece that the
// next continues from its last vertex (long polylines are handed over as
// they are read, so no list of the file's size is ever held).
void EntityReader::emitPolylinePiece(bool last)
{
    State& s = *s_;
    const long long flags = s.polylineFlags;
    const bool world = (flags & 8) != 0;
    const bool splineFit = (flags & 4) != 0;
    const bool fitVertices = splineFit && std::any_of(s.polyVertices.begin(), s.polyVertices.end(),
                                                      [](const auto& y) { return (y.flags & 8) != 0; });
    drawing::Polyline e;
    for (const auto& x : s.polyVertices) {
        // The frame of a spline-fitted polyline (vertex flag 16) is not drawn.
        if (x.flags & 16)
            continue;
        if (fitVertices && !(x.flags & 8))
            continue;
        if (!(finite(x.x) && finite(x.y) && finite(x.z))) {
            s.polylineBad = true;
            break;
        }
        drawing::Vertex vx{x.x, x.y, world || !finite(x.bulge) ? 0 : x.bulge, 0, 0};
        if (!world) {
            vx.startWidth = x.hasWidth ? x.w0 : s.polylineWidth0;
            vx.endWidth = x.hasWidth ? x.w1 : s.polylineWidth1;
            if (!finite(vx.startWidth) || vx.startWidth < 0)
                vx.startWidth = 0;
            if (!finite(vx.endWidth) || vx.endWidth < 0)
                vx.endWidth = 0;
        }
        e.vertices.push_back(vx);
    }
    if (s.polylineBad) {
        s.polyVertices.clear();
        if (last)
            cx_.invalid();
        return;
    }
    if (!last) {
        if (s.polylinePieces++ == 0)
            s.polylineFirst = e.vertices.front();
        s.polyVertices.erase(s.polyVertices.begin(), s.polyVertices.end() - 1);
        e.closed = false;
    } else if (s.polylinePieces > 0) {
        if (flags & 1)
            e.vertices.push_back(s.polylineFirst);
        e.closed = false;
    } else {
        e.closed = (flags & 1) != 0;
    }
    if (e.vertices.empty())
        return cx_.invalid();
    if (!world)
        readers::placeVertices(s.polylineOcs, s.polylineElevation, e.vertices, e.closed);
    e.hasWidths = anyWidth(e.vertices);
    // A whole closed 2-D polyline on a sheet may be a viewport's outline,
    // bulges and all, as an LWPOLYLINE is (a 3-D one has no bulges to keep).
    if (last && s.polylinePieces == 0 && inPaper())
        keepOutline(s.polylineHandle, e.vertices, e.closed);
    cx_.sink.add(s.polylineProps, e);
}

void EntityReader::emitSpline()
{
    State& s = *s_;
    drawing::Props p;
    if (!startProps(p))
        return;
    if (s.bad)
        return cx_.invalid();
    drawing::Spline e;
    // No degree is too high to read: a spline of degree p must hold p + 1
    // control points and the knots that go with them, which is checked below
    // and where the spline is evaluated.
    e.degree = int(std::clamp<long long>(s.slots.i(71, 3), 1, std::numeric_limits<int>::max()));
    const long long flags = s.slots.i(70);
    e.closed = (flags & (1 | 2)) != 0;
    e.knots.swap(s.numbers);
    e.control.swap(s.points);
    e.fit.swap(s.points2);
    if (flags & 4)
        e.weights.swap(s.numbers2);
    if (!readers::checkSpline(e))
        return cx_.invalid();
    if (e.control.empty()) {
        const Slots& v = s.slots;
        if (v.has(12))
            e.startTangent = {v.r(12), v.r(22)};
        if (v.has(13))
            e.endTangent = {v.r(13), v.r(23)};
    }
    if (inPaper())
        keepOutline(s.handle, e);
    cx_.sink.add(p, e);
    s.numbers.swap(e.knots);
    s.points.swap(e.control);
    s.points2.swap(e.fit);
}

void EntityReader::emitSolid()
{
    const Slots& v = s_->slots;
    drawing::Props p;
    if (!startProps(p))
        return;
    const readers::Ocs o = s_->ocs();
    // The file lists the corners zig-zag (1, 2, 3, 4 as 1, 2, 4, 3 around);
    // a missing fourth corner is the third.
    const int order[4] = {0, 1, 3, 2};
    drawing::Solid e;
    for (int i = 0; i < 4; ++i) {
        int k = order[i];
        if (k == 3 && !v.has(13))
            k = 2;
        const double x = v.r(10 + k), y = v.r(20 + k), z = v.r(30 + k);
        if (!finite(x) || !finite(y) || !finite(z))
            return cx_.invalid();
        e.corners[i] = o.point(x, y, z);
    }
    cx_.sink.add(p, e);
}

void EntityReader::emitFace()
{
    const Slots& v = s_->slots;
    drawing::Props p;
    if (!startProps(p))
        return;
    drawing::Face3D e;
    for (int k = 0; k < 4; ++k) {
        const int c = k == 3 && !v.has(13) ? 2 : k;
        e.corners[k] = {v.r(10 + c), v.r(20 + c)};
        if (!finite(e.corners[k]))
            return cx_.invalid();
    }
    e.invisibleEdges = std::uint8_t(v.i(70) & 15);
    cx_.sink.add(p, e);
}

void EntityReader::emitInsert()
{
    State& s = *s_;
    const Slots& v = s.slots;
    s.attribsFollow = v.i(66) != 0;
    drawing::Props p;
    if (!startProps(p))
        return;
    const readers::Ocs o = s.ocs();
    drawing::Insert e;
    e.block = cx_.decode(s.name2);
    e.position = o.point(v.r(10), v.r(20), v.r(30));
    e.scaleX = v.r(41, 1);
    e.scaleY = v.r(42, 1);
    const double rotation = v.r(50) * kDegree;
    e.columns = std::uint32_t(std::clamp<long long>(v.i(70, 1), 1, 32767));
    e.rows = std::uint32_t(std::clamp<long long>(v.i(71, 1), 1, 32767));
    e.columnSpacing = v.r(44);
    e.rowSpacing = v.r(45);
    if (!readers::placeInsert(o, rotation, e))
        return cx_.invalid();
    cx_.sink.add(p, e);
}

// A dimension is drawn through its block, which holds the lines, arrows and
// text as the writing program laid them out; without one, a linear or
// aligned dimension is drawn from its definition points.
void EntityReader::emitDimension()
{
    State& s = *s_;
    const Slots& v = s.slots;
    drawing::Props p;
    if (!startProps(p))
        return;
    if (!s.name2.empty()) {
        drawing::Insert e;
        e.block = cx_.decode(s.name2);
        cx_.sink.add(p, e);
        return;
    }
    const int type = int(v.i(70) & 7);
    if (type != 0 && type != 1)
        return cx_.notDrawn(s.type);
    const drawing::Point2 a{v.r(13), v.r(23)}, b{v.r(14), v.r(24)}, dp{v.r(10), v.r(20)};
    const double angle = type == 1 ? std::atan2(b.y - a.y, b.x - a.x) : v.r(50) * kDegree;
    if (!finite(a) || !finite(b) || !finite(dp) || !finite(angle))
        return cx_.invalid();
    // The dimension line passes through the definition point at `angle`;
    // each extension line runs from its point to the foot on that line.
    const double ux = std::cos(angle), uy = std::sin(angle);
    auto foot = [&](drawing::Point2 q) {
        const double t = (q.x - dp.x) * ux + (q.y - dp.y) * uy;
        return drawing::Point2{dp.x + t * ux, dp.y + t * uy};
    };
    const drawing::Point2 f1 = foot(a), f2 = foot(b);
    if (!finite(f1) || !finite(f2))
        return cx_.invalid();
    cx_.sink.add(p, drawing::Line{a, f1});
    cx_.sink.add(p, drawing::Line{b, f2});
    cx_.sink.add(p, drawing::Line{f1, f2});
}

void EntityReader::emitLeader()
{
    State& s = *s_;
    drawing::Props p;
    if (!startProps(p))
        return;
    if (s.vertices.empty() || s.bad)
        return cx_.invalid();
    drawing::Polyline e;
    for (const drawing::Vertex& x : s.vertices)
        e.vertices.push_back({x.x, x.y, 0, 0, 0});
    cx_.sink.add(p, e);
}

void EntityReader::emitXLine(bool ray)
{
    const Slots& v = s_->slots;
    drawing::Props p;
    if (!startProps(p))
        return;
    const drawing::XLine e{{v.r(10), v.r(20)}, {v.r(11), v.r(21)}, ray};
    if (!finite(e.base) || !finite(e.direction) || (e.direction.x == 0 && e.direction.y == 0))
        return cx_.invalid();
    cx_.sink.add(p, e);
}

// IMAGE and WIPEOUT: u and v are one pixel's edges; the clip boundary is in
// pixels from the image's top left corner (a rectangle by two corners),
// and pixel centres sit half a pixel in.
void EntityReader::emitImage(bool wipeout)
{
    State& s = *s_;
    const Slots& v = s.slots;
    drawing::Props p;
    if (!startProps(p))
        return;
    const double width = v.r(13), height = v.r(23);
    if (s.bad)
        return cx_.invalid();
    drawing::Image e;
    e.wipeout = wipeout;
    if (!wipeout) {
        e.definition = upperKey(s.name2);
        e.pixelWidth = width;
        e.pixelHeight = height;
        e.brightness = s.imageAdjust[0];
        e.contrast = s.imageAdjust[1];
        e.fade = s.imageAdjust[2];
        e.shown = (v.i(70, 1) & 1) != 0;
    }
    if (!readers::frameImage({v.r(10), v.r(20)}, {v.r(11), v.r(21)}, {v.r(12), v.r(22)}, width, height,
                             s.imageClipping, s.points, e))
        return cx_.invalid();
    cx_.sink.add(p, e);
}

void EntityReader::emitMesh()
{
    State& s = *s_;
    drawing::Props p;
    if (!startProps(p))
        return;
    if (s.bad || s.points.empty())
        return cx_.invalid();
    drawing::Mesh m;
    m.vertices = s.points;
    const std::size_t n = m.vertices.size();
    if (n > std::numeric_limits<std::uint32_t>::max())
        return cx_.invalid();
    auto edge = [&](long long a, long long b) {
        if (a >= 0 && b >= 0 && std::size_t(a) < n && std::size_t(b) < n) {
            m.edges.push_back(std::uint32_t(a));
            m.edges.push_back(std::uint32_t(b));
        }
    };
    if (!s.meshEdges.empty()) {
        for (std::size_t i = 0; i + 1 < s.meshEdges.size(); i += 2)
            edge(s.meshEdges[i], s.meshEdges[i + 1]);
    } else {
        // The face list: a count, then that many vertex indices, per face.
        for (std::size_t i = 0; i < s.meshFaces.size();) {
            const long long k = s.meshFaces[i++];
            if (k < 1 || std::size_t(k) > s.meshFaces.size() - i)
                break;
            for (long long j = 0; j < k; ++j)
                edge(s.meshFaces[i + std::size_t(j)], s.meshFaces[i + std::size_t((j + 1) % k)]);
            i += std::size_t(k);
        }
    }
    if (m.edges.empty())
        return cx_.invalid();
    cx_.sink.add(p, m);
}

// A table is drawn through its anonymous block, placed at the table's
// insertion point.
void EntityReader::emitTable()
{
    State& s = *s_;
    const Slots& v = s.slots;
    drawing::Props p;
    if (!startProps(p))
        return;
    drawing::Insert e;
    e.block = cx_.decode(s.name2);
    e.position = {v.r(10), v.r(20)};
    if (e.block.empty() || !finite(e.position))
        return cx_.invalid();
    cx_.sink.add(p, e);
}

}  // namespace dxf
