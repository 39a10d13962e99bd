#include "DwgWriter.h"

#include "BitWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

namespace dwgwrite {

namespace {

using drawing::Colour;

namespace {

// A hatch path (§20.4.75): all lines as a polyline path, else as edges: an
// arc as an elliptic edge (major axis u, its minor v as a share of it, the
// angles of the points where it starts and ends), a spline as it is.
void writeHatchPath(BitWriter& w, const drawing::Path& loop)
{
    using Type = drawing::PathSegment::Type;
    const bool lines = std::all_of(loop.segments.begin(), loop.segments.end(),
                                   [](const drawing::PathSegment& s) { return s.type == Type::Line; });
    if (lines) {
        w.bl(2);        // a polyline path
        w.b(false);     // no bulges
        w.b(true);      // closed
        w.bl(std::int32_t(loop.segments.size()));
        for (const drawing::PathSegment& s : loop.segments)
            w.rd2(s.line.a.x, s.line.a.y);
        return;
    }
    w.bl(0);            // an edge path
    w.bl(std::int32_t(loop.segments.size()));
    for (const drawing::PathSegment& s : loop.segments) {
        switch (s.type) {
        case Type::Line:
            w.rc(1);
            w.rd2(s.line.a.x, s.line.a.y);
            w.rd2(s.line.b.x, s.line.b.y);
            break;
        case Type::Arc: {
            const drawing::EllipticArc& e = s.arc;
            const double ratio = std::hypot(e.v.x, e.v.y) / std::hypot(e.u.x, e.u.y);
            w.rc(3);
            w.rd2(e.centre.x, e.centre.y);
            w.rd2(e.u.x, e.u.y);
            w.bd(ratio);
            w.bd(std::atan2(ratio * std::sin(e.t0), std::cos(e.t0)));
            w.bd(std::atan2(ratio * std::sin(e.t1), std::cos(e.t1)));
            w.b(e.u.x * e.v.y - e.u.y * e.v.x > 0);
            break;
        }
        case Type::Spline: {
            const drawing::Spline& sp = s.spline;
            const bool rational = sp.weights.size() == sp.control.size() && !sp.weights.empty();
            w.rc(4);
            w.bl(sp.degree);
            w.b(rational);
            w.b(false);     // not periodic
            w.bl(std::int32_t(sp.knots.size()));
            w.bl(std::int32_t(sp.control.size()));
            for (double k : sp.knots)
                w.bd(k);
            for (std::size_t i = 0; i < sp.control.size(); ++i) {
                w.rd2(sp.control[i].x, sp.control[i].y);
                if (rational)
                    w.bd(sp.weights[i]);
            }
            break;
        }
        }
    }
}

}  // namespace

// Handles of the objects every file has; the drawing's own start at kFirstFree.
enum : std::uint32_t {
    kBlockControl = 0x1, kLayerControl = 0x2, kStyleControl = 0x3, kLtypeControl = 0x5,
    kViewControl = 0x6, kUcsControl = 0x7, kVportControl = 0x8, kAppidControl = 0x9,
    kDimstyleControl = 0xA, kViewportEntityControl = 0xB,
    kNamedDictionary = 0xC, kGroupDictionary = 0xD, kMlineStyleDictionary = 0xE,
    kLayerZero = 0x10, kStandardStyle = 0x11,
    kByBlock = 0x14, kByLayer = 0x15, kContinuous = 0x16,
    kModelRecord = 0x17, kModelBlock = 0x18, kModelEnd = 0x19,
    kPaperRecord = 0x1A, kPaperBlock = 0x1B, kPaperEnd = 0x1C,
    kFirstFree = 0x20,
};

// Object type codes (format description §20.3).
enum : std::int16_t {
    kText = 1, kAttdef = 3, kViewport = 34, kEllipse = 35, kSpline = 36, kMtext = 44,
    kArc = 17, kCircle = 18, kLine = 19, kPoint = 27, kInsert = 7, kMinsert = 8,
    kBlock = 4, kEndblk = 5, kDictionary = 42, kLwpolyline = 77, kHatch = 78,
    kBlockControlType = 48, kBlockHeader = 49, kLayerControlType = 50, kLayer = 51,
    kStyleControlType = 52, kStyle = 53, kLtypeControlType = 56, kLtype = 57,
    kViewControlType = 60, kUcsControlType = 62, kVportControlType = 64,
    kAppidControlType = 66, kDimstyleControlType = 68, kViewportEntityControlType = 70,
};

// Handle reference codes (§2.13).
enum : std::uint8_t { kSoftOwner = 2, kHardOwner = 3, kSoftPointer = 4, kHardPointer = 5 };

constexpr std::uint8_t kFileSentinel[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                            0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
constexpr std::uint8_t kHeaderBegin[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                           0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
constexpr std::uint8_t kHeaderEnd[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                         0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
constexpr std::uint8_t kClassesBegin[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                            0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
constexpr std::uint8_t kClassesEnd[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                          0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

constexpr std::uint8_t kLineweightByLayer = 29;
constexpr std::size_t kMapSectionMax = 2032;   // object map bytes between size and CRC (§23)

void putRl(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// One object being written: its type, the place of its size in bits, its
// handle and its extended data (§28: one application's, or none); then its
// data, then its handles.
class Object {
public:
    Object(std::int16_t type, std::uint32_t handle, const std::vector<std::uint8_t>& eed = {})
    {
        w.bs(type);
        rlPos_ = w.bitCount();
        w.rl(0);
        w.h(0, handle);
        if (!eed.empty()) {
            w.bs(std::int16_t(eed.size()));
            w.h(kHardPointer, kAppidControl);   // the application: not read back
            for (const std::uint8_t b : eed)
                w.rc(b);
        }
        w.bs(0);   // no more extended data
    }
    // The data ends here; what follows are handles (§20.1).
    void beginHandles() { w.patchRl(rlPos_, std::int32_t(w.bitCount())); }
    // Appends size, data and the CRC that covers both.
    void finish(std::vector<std::uint8_t>& out)
    {
        w.padToByte();
        const std::size_t from = out.size();
        appendModularShort(out, std::uint32_t(w.bytes().size()));
        out.insert(out.end(), w.bytes().begin(), w.bytes().end());
        const std::uint16_t crc = crc16(0xC0C1, out.data() + from, out.size() - from);
        out.push_back(std::uint8_t(crc & 0xFF));
        out.push_back(std::uint8_t(crc >> 8));
    }
    BitWriter w;

private:
    std::size_t rlPos_ = 0;
};

// Extended data items (§28) as their code byte and value.
class ExtendedBytes {
public:
    void text(const std::string& s)
    {
        out.push_back(0);
        out.push_back(std::uint8_t(s.size()));
        out.push_back(30);   // code page, little-endian short
        out.push_back(0);
        out.insert(out.end(), s.begin(), s.end());
    }
    void integer(std::int16_t v)
    {
        out.push_back(70);
        out.push_back(std::uint8_t(v & 0xFF));
        out.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
    void real(double v)
    {
        out.push_back(40);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            out.push_back(std::uint8_t(bits >> (8 * i)));
    }
    // The handle's bytes, first byte highest.
    void handle(std::uint32_t h)
    {
        out.push_back(5);
        for (int i = 7; i >= 0; --i)
            out.push_back(std::uint8_t(std::uint64_t(h) >> (8 * i)));
    }
    std::vector<std::uint8_t> out;
};

// An MTEXT's columns as files before R2018 keep them in its extended data:
// the settings (pairs of a 1070 naming a DXF code and its value), then the
// MTEXTs that hold the further columns.
std::vector<std::uint8_t> columnData(const drawing::TextColumns& c, const std::vector<std::uint32_t>& linked)
{
    if (c.type == 0 && linked.empty())
        return {};
    ExtendedBytes x;
    x.text("ACAD_MTEXT_COLUMN_INFO_BEGIN");
    x.integer(75), x.integer(std::int16_t(c.type));
    x.integer(79), x.integer(c.autoHeight ? 1 : 0);
    x.integer(76), x.integer(std::int16_t(c.count));
    x.integer(78), x.integer(c.flowReversed ? 1 : 0);
    x.integer(48), x.real(c.width);
    x.integer(49), x.real(c.gutter);
    x.integer(46), x.real(c.definedHeight);
    x.text("ACAD_MTEXT_COLUMN_INFO_END");
    if (!linked.empty()) {
        x.text("ACAD_MTEXT_COLUMNS_BEGIN");
        x.integer(47), x.integer(std::int16_t(linked.size() + 1));
        for (const std::uint32_t h : linked)
            x.handle(h);
        x.text("ACAD_MTEXT_COLUMNS_END");
    }
    return x.out;
}

// Table entries open with their name and reference flags.
void entryName(BitWriter& w, const std::string& name)
{
    w.t(name);
    w.b(true);    // referenced (the 64 bit of group 70)
    w.bs(0);      // not from an external reference
    w.b(false);   // not dependent on one
}

std::int16_t colourIndex(const Colour& c)
{
    switch (c.mode) {
    case Colour::ByBlock: return 0;
    case Colour::Index: return c.value >= 1 && c.value <= 255 ? std::int16_t(c.value) : 256;
    default: return 256;   // ByLayer; R2000 has no true colour
    }
}

struct Bounds {
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    void add(double x, double y, double r = 0)
    {
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r))
            return;
        x0 = std::min(x0, x - r);
        y0 = std::min(y0, y - r);
        x1 = std::max(x1, x + r);
        y1 = std::max(y1, y + r);
    }
    bool empty() const { return x0 > x1; }
};

// A hatch segment's points, an arc's whole ellipse (enough for extents).
void addToBox(Bounds& box, const drawing::PathSegment& s)
{
    switch (s.type) {
    case drawing::PathSegment::Type::Line:
        box.add(s.line.a.x, s.line.a.y);
        box.add(s.line.b.x, s.line.b.y);
        break;
    case drawing::PathSegment::Type::Arc:
        box.add(s.arc.centre.x, s.arc.centre.y,
                std::max(std::hypot(s.arc.u.x, s.arc.u.y), std::hypot(s.arc.v.x, s.arc.v.y)));
        break;
    case drawing::PathSegment::Type::Spline:
        for (const drawing::Point2& p : s.spline.control)
            box.add(p.x, p.y);
        break;
    }
}

// The whole file, put together by one pass over the kept drawing.
class FileBuilder {
public:
    FileBuilder(const drawing::Header& header, const std::vector<drawing::Linetype>& linetypes,
                const std::vector<drawing::Layer>& layers,
                const std::vector<DwgWriter::Block>& blocks,
                const std::vector<DwgWriter::Entity>& model, const std::vector<DwgWriter::Entity>& paper)
        : header_(header), linetypes_(linetypes), layers_(layers), blocks_(blocks), model_(model), paper_(paper)
    {
        assignHandles();
    }

    std::vector<std::uint8_t> build();

private:
    void assignHandles();
    std::vector<std::uint8_t> headerVariables() const;
    void writeControls();
    void writeTables();
    void writeBlock(std::uint32_t record, std::uint32_t block, std::uint32_t end,
                    const std::string& name, drawing::Point2 base,
                    const std::vector<DwgWriter::Entity>& entities,
                    const std::vector<std::uint32_t>& handles, bool model);
    void writeEntity(const DwgWriter::Entity& e, std::uint32_t handle, std::uint32_t owner,
                     std::uint32_t prev, std::uint32_t next);
    void entityStart(Object& o, std::uint32_t owner, const drawing::Props& p) const;
    void entityHandles(Object& o, std::uint32_t owner, std::uint32_t prev, std::uint32_t next,
                       const drawing::Props& p) const;
    std::uint32_t layerHandle(std::uint32_t index) const;
    // 0: ByLayer, 1: ByBlock, 3 with `handle` set: a linetype of its own.
    std::uint8_t linetypeFlags(std::uint32_t index, std::uint32_t& handle) const;
    // Objects go to the file as they are made; the map lists them by handle.
    void put(std::uint32_t handle, Object& o)
    {
        where_.emplace_back(handle, std::uint32_t(out_.size()));
        o.finish(out_);
    }
    void controlObject(std::int16_t type, std::uint32_t handle,
                       const std::vector<std::uint32_t>& softOwned,
                       const std::vector<std::uint32_t>& hardOwned, bool dimstyle = false);
    void dictionary(std::uint32_t handle, std::uint32_t parent,
                    const std::vector<std::pair<std::string, std::uint32_t>>& items);

    const drawing::Header& header_;
    const std::vector<drawing::Linetype>& linetypes_;
    const std::vector<drawing::Layer>& layers_;
    const std::vector<DwgWriter::Block>& blocks_;
    const std::vector<DwgWriter::Entity>& model_;
    const std::vector<DwgWriter::Entity>& paper_;
    // The handles of the space being written, by entity index.
    const std::vector<std::uint32_t>* space_ = nullptr;
    // The handle of entity `index` of the space being written; past its
    // entities, a handle no object has.
    std::uint32_t inSpace(std::size_t index) const
    {
        return index < space_->size() ? (*space_)[index] : 0x7FFF0;
    }

    std::vector<std::uint32_t> linetypeHandles_;   // given linetypes, from index 1
    std::vector<std::uint32_t> layerHandles_;
    struct BlockHandles {
        std::uint32_t record, block, end;
        std::vector<std::uint32_t> entities;
    };
    std::vector<BlockHandles> blockHandles_;
    std::map<std::string, std::uint32_t> recordByName_;
    std::vector<std::uint32_t> modelHandles_, paperHandles_;
    std::uint32_t nextHandle_ = kFirstFree;
    std::vector<std::uint8_t> out_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> where_;   // handle, offset
};

void FileBuilder::assignHandles()
{
    for (std::size_t i = 0; i < linetypes_.size(); ++i)
        linetypeHandles_.push_back(nextHandle_++);
    for (std::size_t i = 0; i < layers_.size(); ++i)
        layerHandles_.push_back(i == 0 ? kLayerZero : nextHandle_++);
    for (const auto& b : blocks_) {
        BlockHandles h{nextHandle_, nextHandle_ + 1, nextHandle_ + 2, {}};
        nextHandle_ += 3;
        for (std::size_t i = 0; i < b.entities.size(); ++i)
            h.entities.push_back(nextHandle_++);
        recordByName_.emplace(b.name, h.record);   // the first of a repeated name wins
        blockHandles_.push_back(std::move(h));
    }
    for (std::size_t i = 0; i < model_.size(); ++i)
        modelHandles_.push_back(nextHandle_++);
    for (std::size_t i = 0; i < paper_.size(); ++i)
        paperHandles_.push_back(nextHandle_++);
}

std::uint32_t FileBuilder::layerHandle(std::uint32_t index) const
{
    return index < layerHandles_.size() ? layerHandles_[index] : kLayerZero;
}

std::uint8_t FileBuilder::linetypeFlags(std::uint32_t index, std::uint32_t& handle) const
{
    if (index == drawing::kLinetypeByBlock)
        return 1;
    if (index == drawing::kLinetypeContinuous) {
        handle = kContinuous;
        return 3;
    }
    if (index != drawing::kLinetypeByLayer && index - 1 < linetypeHandles_.size()) {
        handle = linetypeHandles_[index - 1];
        return 3;
    }
    return 0;
}

// Common entity data for R2000 (§20.4.1): an entity in a block names its
// owner (mode 0), one of model space does not (mode 2).
void FileBuilder::entityStart(Object& o, std::uint32_t owner, const drawing::Props& p) const
{
    BitWriter& w = o.w;
    w.b(false);                 // no graphic image
    w.bb(owner ? 0 : 2);
    w.bl(0);                    // no reactors
    w.b(false);                 // previous and next links are written
    w.cmc(colourIndex(p.colour));
    w.bd(p.linetypeScale);
    std::uint32_t lt = 0;
    w.bb(linetypeFlags(p.linetype, lt));
    w.bb(0);                    // plot style ByLayer
    w.bs(0);                    // visible
    w.rc(kLineweightByLayer);
}

// Common entity handle data for R2000 (§20.4.2).
void FileBuilder::entityHandles(Object& o, std::uint32_t owner, std::uint32_t prev,
                                std::uint32_t next, const drawing::Props& p) const
{
    o.beginHandles();
    BitWriter& w = o.w;
    if (owner)
        w.h(kSoftPointer, owner);
    w.h(kHardOwner, 0);         // no extension dictionary
    w.h(kSoftPointer, prev);
    w.h(kSoftPointer, next);
    w.h(kHardPointer, layerHandle(p.layer));
    std::uint32_t lt = 0;
    if (linetypeFlags(p.linetype, lt) == 3)
        w.h(kHardPointer, lt);
}

void FileBuilder::writeEntity(const DwgWriter::Entity& e, std::uint32_t handle,
                              std::uint32_t owner, std::uint32_t prev, std::uint32_t next)
{
    using namespace drawing;
    const Props& p = e.props;
    if (const auto* l = std::get_if<Line>(&e.shape)) {
        Object o(kLine, handle);
        entityStart(o, owner, p);
        BitWriter& w = o.w;
        w.b(true);   // both z are zero
        w.rd(l->a.x);
        w.dd(l->b.x, l->a.x);
        w.rd(l->a.y);
        w.dd(l->b.y, l->a.y);
        w.btZero();
        w.be001();
        entityHandles(o, owner, prev, next, p);
        put(handle, o);
    } else if (const auto* c = std::get_if<Circle>(&e.shape)) {
        Object o(kCircle, handle);
        entityStart(o, owner, p);
        o.w.bd3(c->centre.x, c->centre.y, 0);
        o.w.bd(c->radius);
        o.w.btZero();
        o.w.be001();
        entityHandles(o, owner, prev, next, p);
        put(handle, o);
    } else if (const auto* a = std::get_if<Arc>(&e.shape)) {
        Object o(kArc, handle);
        entityStart(o, owner, p);
        o.w.bd3(a->centre.x, a->centre.y, 0);
        o.w.bd(a->radius);
        o.w.btZero();
        o.w.be001();
        o.w.bd(a->a0);
        o.w.bd(a->a1);
        entityHandles(o, owner, prev, next, p);
        put(handle, o);
    } else if (const auto* pt = std::get_if<PointMark>(&e.shape)) {
        Object o(kPoint, handle);
        entityStart(o, owner, p);
        o.w.bd3(pt->p.x, pt->p.y, 0);
        o.w.btZero();
        o.w.be001();
        o.w.bd(0);   // x axis angle
        entityHandles(o, owner, prev, next, p);
        put(handle, o);
    } else if (const auto* pl = std::get_if<Polyline>(&e.shape)) {
        const auto& v = pl->vertices;
        const bool bulges = std::any_of(v.begin(), v.end(), [](const Vertex& x) { return x.bulge != 0; });
        const bool widths = std::any_of(v.begin(), v.end(), [](const Vertex& x) {
            return x.startWidth != 0 || x.endWidth != 0;
        });
        Object o(kLwpolyline, handle);
        entityStart(o, owner, p);
        BitWriter& w = o.w;
        w.bs(std::int16_t((pl->closed ? 512 : 0) | (bulges ? 16 : 0) | (widths ? 32 : 0)));
        w.bl(std::int32_t(v.size()));
        if (bulges)
            w.bl(std::int32_t(v.size()));
        if (widths)
            w.bl(std::int32_t(v.size()));
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i == 0) {
                w.rd2(v[0].x, v[0].y);
            } else {
                w.dd(v[i].x, v[i - 1].x);
                w.dd(v[i].y, v[i - 1].y);
            }
        }
        if (bulges)
            for (const auto& x : v)
                w.bd(x.bulge);
        if (widths)
            for (const auto& x : v)
                w.bd2(x.startWidth, x.endWidth);
        entityHandles(o, owner, prev, next, p);
        put(handle, o);
    } else if (const auto* el = std::get_if<Ellipse>(&e.shape)) {
        Object o(kEllipse, handle);
        entityStart(o, owner, p);
        o.w.bd3(el->centre.x, el->centre.y, 0);
        o.w.bd3(el->major.x, el->major.y, 0);
        o.w.bd3(0, 0, 1);
        o.w.bd(el->ratio);
        o.w.bd(el->t0);
        o.w.bd(el->t1);
        entityHandles(o, owner, prev, next, p);
        put(handle, o);
    } else if (const auto* sp = std::get_if<Spline>(&e.shape)) {
        // §20.4.40, by control points and knots (scenario 1).
        Object o(kSpline, handle);
        entityStart(o, owner, p);
        BitWriter& w = o.w;
        const bool weighted = !sp->weights.empty();
        w.bl(1);
        w.bl(sp->degree);
        w.b(weighted);
        w.b(sp->closed);
        w.b(false);   // not periodic
        w.bd(1e-10);  // knot tolerance
        w.bd(1e-10);  // control tolerance
        w.bl(std::int32_t(sp->knots.size()));
        w.bl(std::int32_t(sp->control.size()));
        w.b(weighted);
        for (const double k : sp->knots)
            w.bd(k);
        for (std::size_t i = 0; i < sp->control.size(); ++i) {
            w.bd3(sp->control[i].x, sp->control[i].y, 0);
            if (weighted)
                w.bd(i < sp->weights.size() ? sp->weights[i] : 1);
        }
        entityHandles(o, owner, prev, next, p);
        put(handle, o);
    } else if (const auto* mt = std::get_if<ColumnText>(&e.shape)) {
        // §20.4.46 for R2000: its x axis from its rotation, no extents.
        const drawing::Text& t = mt->text;
        std::vector<std::uint32_t> linked;
        for (const std::size_t i : mt->columns)
            linked.push_back(inSpace(i));
        Object o(kMtext, handle, columnData(t.columns, linked));
        entityStart(o, owner, p);
        BitWriter& w = o.w;
        w.bd3(t.first.x, t.first.y, 0);
        w.bd3(0, 0, 1);
        w.bd3(std::cos(t.rotation), std::sin(t.rotation), 0);
        w.bd(t.referenceWidth);
        w.bd(t.height);
        w.bs(t.attachment);
        w.bs(t.direction);
        w.bd(0);
        w.bd(0);
        w.t(t.formatted);
        w.bs(t.lineSpacingStyle);
        w.bd(t.lineSpacing);
        w.b(false);
        entityHandles(o, owner, prev, next, p);
        w.h(kHardPointer, kStandardStyle);
        put(handle, o);
    } else if (const auto* vp = std::get_if<PaperViewport>(&e.shape)) {
        // §20.4.38 for R2000; only the window, the view and the clip
        // boundary carry anything.
        const drawing::Viewport& v = vp->viewport;
        Object o(kViewport, handle);
        entityStart(o, owner, p);
        BitWriter& w = o.w;
        w.bd3(v.centre.x, v.centre.y, 0);
        w.bd(v.width);
        w.bd(v.height);
        w.bd3(0, 0, 0);   // view target
        w.bd3(0, 0, 1);   // view direction
        w.bd(v.twist);
        w.bd(v.viewHeight);
        w.bd(50);         // lens length
        w.bd(0);          // front clip
        w.bd(0);          // back clip
        w.bd(0);          // snap angle
        w.rd2(v.viewCentre.x, v.viewCentre.y);
        w.rd2(0, 0);      // snap base
        w.rd2(1, 1);      // snap spacing
        w.rd2(1, 1);      // grid spacing
        w.bs(100);        // circle zoom
        w.bl(0);          // no frozen layers
        w.bl(std::int32_t((v.on ? 0 : 0x20000) | (vp->cut ? 0x10000 : 0)));
        w.t("");          // style sheet
        w.rc(0);          // render mode
        w.b(false);       // UCS at origin
        w.b(false);       // UCS per viewport
        w.bd3(0, 0, 0);
        w.bd3(1, 0, 0);
        w.bd3(0, 1, 0);
        w.bd(0);          // UCS elevation
        w.bs(0);          // ortho view type
        entityHandles(o, owner, prev, next, p);
        w.h(kSoftPointer, vp->boundary ? inSpace(*vp->boundary) : 0);
        w.h(kHardPointer, 0);   // viewport entity header
        w.h(kHardPointer, 0);   // named UCS
        w.h(kHardPointer, 0);   // base UCS
        put(handle, o);
    } else if (const auto* tx = std::get_if<PlaneText>(&e.shape)) {
        // §20.4.3 (and §20.4.5): every field the data flags can leave out at
        // its default is left out.
        const bool attdef = !tx->tag.empty();
        Object o(attdef ? kAttdef : kText, handle);
        entityStart(o, owner, p);
        BitWriter& w = o.w;
        w.rc(0xFF);
        w.rd2(tx->at.x, tx->at.y);
        w.be(tx->normal[0], tx->normal[1], tx->normal[2]);
        w.btZero();
        w.rd(tx->height);
        w.t(tx->value);
        if (attdef) {
            w.t(tx->tag);
            w.bs(0);   // field length
            w.rc(tx->invisible ? 1 : 0);
            w.t("");   // prompt
        }
        entityHandles(o, owner, prev, next, p);
        w.h(kHardPointer, kStandardStyle);
        put(handle, o);
    } else if (const auto* ha = std::get_if<Hatch>(&e.shape)) {
        // Loops as polyline paths (§20.4.75); the pattern lines are those of
        // the drawing already, so the hatch's own angle is 0 and scale 1.
        const bool solid = ha->solidFill || ha->gradient || ha->pattern.empty();
        Object o(kHatch, handle);
        entityStart(o, owner, p);
        BitWriter& w = o.w;
        w.bd(0);        // elevation
        w.bd3(0, 0, 1);
        w.t(solid ? "SOLID" : ha->patternName);
        w.b(solid);
        w.b(false);     // not associative
        w.bl(std::int32_t(ha->loops.size()));
        for (const drawing::Path& loop : ha->loops) {
            writeHatchPath(w, loop);
            w.bl(0);    // no boundary objects
        }
        w.bs(0);        // odd parity
        w.bs(1);        // a predefined pattern
        if (!solid) {
            w.bd(0);
            w.bd(1);
            w.b(false); // not doubled
            w.bs(std::int16_t(std::min<std::size_t>(ha->pattern.size(), 32767)));
            for (std::size_t i = 0; i < ha->pattern.size() && i < 32767; ++i) {
                const auto& l = ha->pattern[i];
                w.bd(l.angle);
                w.bd2(l.base.x, l.base.y);
                w.bd2(l.offset.x, l.offset.y);
                w.bs(std::int16_t(std::min<std::size_t>(l.dashes.size(), 32767)));
                for (std::size_t k = 0; k < l.dashes.size() && k < 32767; ++k)
                    w.bd(l.dashes[k]);
            }
        }
        w.bl(0);        // no seed points
        entityHandles(o, owner, prev, next, p);
        put(handle, o);
    } else if (const auto* in = std::get_if<Insert>(&e.shape)) {
        const auto record = recordByName_.find(in->block);
        if (record == recordByName_.end())
            return;   // no such block: left out, as the header says
        const bool array = in->columns > 1 || in->rows > 1;
        Object o(array ? kMinsert : kInsert, handle);
        entityStart(o, owner, p);
        BitWriter& w = o.w;
        w.bd3(in->position.x, in->position.y, 0);
        if (in->scaleX == 1 && in->scaleY == 1) {
            w.bb(3);
        } else {
            w.bb(0);
            w.rd(in->scaleX);
            w.dd(in->scaleY, in->scaleX);
            w.dd(1.0, in->scaleX);
        }
        w.bd(in->rotation);
        w.bd3(0, 0, 1);   // extrusion: a whole 3BD here, not the one-bit form
        w.b(false);   // no attributes
        if (array) {
            w.bs(std::int16_t(std::min<std::uint32_t>(in->columns, 32767)));
            w.bs(std::int16_t(std::min<std::uint32_t>(in->rows, 32767)));
            w.bd(in->columnSpacing);
            w.bd(in->rowSpacing);
        }
        entityHandles(o, owner, prev, next, p);
        o.w.h(kHardPointer, record->second);
        put(handle, o);
    }
}

// A block record, its BLOCK and ENDBLK, and its entities chained by links.
void FileBuilder::writeBlock(std::uint32_t record, std::uint32_t block, std::uint32_t end,
                             const std::string& name, drawing::Point2 base,
                             const std::vector<DwgWriter::Entity>& entities,
                             const std::vector<std::uint32_t>& handles, bool model)
{
    // Entities an insert of a missing block left out are not chained.
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const auto* in = std::get_if<drawing::Insert>(&entities[i].shape);
        if (!in || recordByName_.count(in->block))
            kept.push_back(i);
    }
    {
        Object o(kBlockHeader, record);
        BitWriter& w = o.w;
        w.bl(0);   // no reactors
        entryName(w, name);
        w.b(false);   // not anonymous
        w.b(false);   // no attribute definitions
        w.b(false);   // not an external reference
        w.b(false);   // not overlaid
        w.b(false);   // loaded
        w.bd3(base.x, base.y, 0);
        w.t("");      // no external reference path
        w.rc(0);      // no inserts listed
        w.t("");      // no description
        w.bl(0);      // no preview
        o.beginHandles();
        w.h(kSoftPointer, kBlockControl);
        w.h(kHardOwner, 0);
        w.h(kHardPointer, 0);
        w.h(kHardOwner, block);
        w.h(kSoftPointer, kept.empty() ? 0 : handles[kept.front()]);
        w.h(kSoftPointer, kept.empty() ? 0 : handles[kept.back()]);
        w.h(kHardOwner, end);
        w.h(kHardPointer, 0);   // no layout
        put(record, o);
    }
    const std::uint32_t owner = model ? 0 : record;
    const drawing::Props layerZero;
    {
        Object o(kBlock, block);
        entityStart(o, owner, layerZero);
        o.w.t(name);
        entityHandles(o, owner, 0, 0, layerZero);
        put(block, o);
    }
    {
        Object o(kEndblk, end);
        entityStart(o, owner, layerZero);
        entityHandles(o, owner, 0, 0, layerZero);
        put(end, o);
    }
    space_ = &handles;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::uint32_t prev = k > 0 ? handles[kept[k - 1]] : 0;
        const std::uint32_t next = k + 1 < kept.size() ? handles[kept[k + 1]] : 0;
        writeEntity(entities[kept[k]], handles[kept[k]], owner, prev, next);
    }
}

void FileBuilder::controlObject(std::int16_t type, std::uint32_t handle,
                                const std::vector<std::uint32_t>& softOwned,
                                const std::vector<std::uint32_t>& hardOwned, bool dimstyle)
{
    Object o(type, handle);
    o.w.bl(0);   // no reactors
    o.w.bl(std::int32_t(softOwned.size()));
    if (dimstyle)
        o.w.rc(0);   // R2000 dimension style tables count extra handles here
    o.beginHandles();
    o.w.h(kSoftPointer, 0);
    o.w.h(kHardOwner, 0);
    for (auto h : softOwned)
        o.w.h(kSoftOwner, h);
    for (auto h : hardOwned)
        o.w.h(kHardOwner, h);
    put(handle, o);
}

void FileBuilder::dictionary(std::uint32_t handle, std::uint32_t parent,
                             const std::vector<std::pair<std::string, std::uint32_t>>& items)
{
    Object o(kDictionary, handle);
    BitWriter& w = o.w;
    w.bl(0);   // no reactors
    w.bl(std::int32_t(items.size()));
    w.bs(1);   // cloning: keep existing
    w.rc(0);   // not a hard owner
    for (const auto& item : items)
        w.t(item.first);
    o.beginHandles();
    w.h(kSoftPointer, parent);
    w.h(kHardOwner, 0);
    for (const auto& item : items)
        w.h(kSoftOwner, item.second);
    put(handle, o);
}

void FileBuilder::writeControls()
{
    std::vector<std::uint32_t> records;
    for (const auto& b : blockHandles_)
        records.push_back(b.record);
    controlObject(kBlockControlType, kBlockControl, records, {kModelRecord, kPaperRecord});
    controlObject(kLayerControlType, kLayerControl, layerHandles_, {});
    controlObject(kStyleControlType, kStyleControl, {kStandardStyle}, {});
    std::vector<std::uint32_t> ltypes{kContinuous};
    ltypes.insert(ltypes.end(), linetypeHandles_.begin(), linetypeHandles_.end());
    controlObject(kLtypeControlType, kLtypeControl, ltypes, {kByBlock, kByLayer});
    controlObject(kViewControlType, kViewControl, {}, {});
    controlObject(kUcsControlType, kUcsControl, {}, {});
    controlObject(kVportControlType, kVportControl, {}, {});
    controlObject(kAppidControlType, kAppidControl, {}, {});
    controlObject(kDimstyleControlType, kDimstyleControl, {}, {}, true);
    controlObject(kViewportEntityControlType, kViewportEntityControl, {}, {});
    dictionary(kNamedDictionary, 0,
               {{"ACAD_GROUP", kGroupDictionary}, {"ACAD_MLINESTYLE", kMlineStyleDictionary}});
    dictionary(kGroupDictionary, kNamedDictionary, {});
    dictionary(kMlineStyleDictionary, kNamedDictionary, {});
}

void FileBuilder::writeTables()
{
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const auto& l = layers_[i];
        Object o(kLayer, layerHandles_[i]);
        BitWriter& w = o.w;
        w.bl(0);
        entryName(w, l.name);
        // Frozen 1, off 2, plotted 16, lineweight "default" (31) in 0x3E0.
        int flags = 16 | (31 << 5);
        if (l.frozen)
            flags |= 1;
        else if (!l.visible)
            flags |= 2;
        w.bs(std::int16_t(flags));
        w.cmc(colourIndex(l.colour) % 256 == 0 ? 7 : colourIndex(l.colour));
        o.beginHandles();
        w.h(kSoftPointer, kLayerControl);
        w.h(kHardOwner, 0);
        w.h(kHardPointer, 0);   // not from an external reference
        w.h(kHardPointer, 0);   // no plot style
        std::uint32_t lt = kContinuous;
        if (linetypeFlags(l.linetype, lt) != 3)
            lt = kContinuous;
        w.h(kHardPointer, lt);
        put(layerHandles_[i], o);
    }
    {
        Object o(kStyle, kStandardStyle);
        BitWriter& w = o.w;
        w.bl(0);
        entryName(w, "Standard");
        w.b(false);   // not vertical
        w.b(false);   // a font, not shapes
        w.bd(0);      // no fixed height
        w.bd(1);      // width factor
        w.bd(0);      // oblique
        w.rc(0);      // generation
        w.bd(2.5);    // last height
        w.t("txt");
        w.t("");
        o.beginHandles();
        w.h(kSoftPointer, kStyleControl);
        w.h(kHardOwner, 0);
        w.h(kHardPointer, 0);
        put(kStandardStyle, o);
    }
    auto ltype = [&](std::uint32_t handle, const std::string& name, const std::string& description,
                     const std::vector<double>& pattern) {
        const std::size_t dashes = std::min<std::size_t>(pattern.size(), 255);
        double length = 0;
        for (std::size_t i = 0; i < dashes; ++i)
            length += std::fabs(pattern[i]);
        Object o(kLtype, handle);
        BitWriter& w = o.w;
        w.bl(0);
        entryName(w, name);
        w.t(description);
        w.bd(length);
        w.rc('A');
        w.rc(std::uint8_t(dashes));
        for (std::size_t i = 0; i < dashes; ++i) {
            w.bd(pattern[i]);
            w.bs(0);       // no shape
            w.rd(0);       // offsets
            w.rd(0);
            w.bd(1);       // scale
            w.bd(0);       // rotation
            w.bs(0);       // a plain dash
        }
        for (int i = 0; i < 256; ++i)
            w.rc(0);       // no texts
        o.beginHandles();
        w.h(kSoftPointer, kLtypeControl);
        w.h(kHardOwner, 0);
        w.h(kHardPointer, 0);
        for (std::size_t i = 0; i < dashes; ++i)
            w.h(kHardPointer, 0);   // no shape file
        put(handle, o);
    };
    ltype(kByBlock, "ByBlock", "", {});
    ltype(kByLayer, "ByLayer", "", {});
    ltype(kContinuous, "Continuous", "Solid line", {});
    for (std::size_t i = 0; i < linetypes_.size(); ++i)
        ltype(linetypeHandles_[i], linetypes_[i].name, "", linetypes_[i].pattern);
}

// Header variables in their R2000 order (§9), with the defaults of a new
// drawing except the few a viewer reads.
std::vector<std::uint8_t> FileBuilder::headerVariables() const
{
    BitWriter w;
    w.bd(412148564080.0);
    w.bd(1);
    w.bd(1);
    w.bd(1);
    for (int i = 0; i < 4; ++i)
        w.t("");
    w.bl(24);
    w.bl(0);
    w.h(kHardPointer, 0);   // current viewport entity header
    // DIMASO DIMSHO PLINEGEN ORTHOMODE REGENMODE FILLMODE QTEXTMODE PSLTSCALE
    // LIMCHECK USRTIMER SKPOLY ANGDIR SPLFRAME MIRRTEXT WORLDVIEW TILEMODE
    // PLIMCHECK VISRETAIN DISPSILH PELLIPSE
    for (bool bit : {true, true, false, false, true, true, false, true, false, true, false, false,
                     false, false, true, true, false, true, false, false})
        w.b(bit);
    w.bs(1);       // PROXYGRAPHICS
    w.bs(3020);    // TREEDEPTH
    w.bs(2);       // LUNITS
    w.bs(4);       // LUPREC
    w.bs(0);       // AUNITS
    w.bs(0);       // AUPREC
    w.bs(1);       // ATTMODE
    w.bs(std::int16_t(header_.pointMode));   // PDMODE
    for (int i = 0; i < 5; ++i)
        w.bs(0);   // USERI1..5
    // SPLINESEGS SURFU SURFV SURFTYPE SURFTAB1 SURFTAB2 SPLINETYPE SHADEDGE
    // SHADEDIF UNITMODE MAXACTVP ISOLINES CMLJUST TEXTQLTY
    for (int v : {8, 6, 6, 6, 6, 6, 6, 3, 70, 0, 64, 4, 0, 50})
        w.bs(std::int16_t(v));
    w.bd(header_.linetypeScale);   // LTSCALE
    w.bd(2.5);     // TEXTSIZE
    w.bd(0.05);    // TRACEWID
    w.bd(0.1);     // SKETCHINC
    w.bd(0);       // FILLETRAD
    w.bd(0);       // THICKNESS
    w.bd(0);       // ANGBASE
    w.bd(header_.pointSize);   // PDSIZE
    w.bd(0);       // PLINEWID
    for (int i = 0; i < 5; ++i)
        w.bd(0);   // USERR1..5
    for (int i = 0; i < 4; ++i)
        w.bd(0);   // CHAMFERA..D
    w.bd(0.5);     // FACETRES
    w.bd(1);       // CMLSCALE
    w.bd(1);       // CELTSCALE
    w.t("acad");   // MENUNAME
    // TDCREATE, TDUPDATE (Julian day, milliseconds), TDINDWG, TDUSRTIMER:
    // fixed, so that the same drawing always gives the same bytes.
    for (int v : {2461000, 0, 2461000, 0, 0, 0, 0, 0})
        w.bl(v);
    w.cmc(256);    // CECOLOR ByLayer
    w.h(0, nextHandle_);   // HANDSEED
    w.h(kHardPointer, kLayerZero);      // CLAYER
    w.h(kHardPointer, kStandardStyle);  // TEXTSTYLE
    w.h(kHardPointer, kByLayer);        // CELTYPE
    w.h(kHardPointer, 0);               // DIMSTYLE
    w.h(kHardPointer, 0);               // CMLSTYLE
    w.bd(0);                            // PSVPSCALE

    Bounds box;
    for (const auto& e : model_) {
        if (const auto* l = std::get_if<drawing::Line>(&e.shape)) {
            box.add(l->a.x, l->a.y);
            box.add(l->b.x, l->b.y);
        } else if (const auto* c = std::get_if<drawing::Circle>(&e.shape)) {
            box.add(c->centre.x, c->centre.y, c->radius);
        } else if (const auto* a = std::get_if<drawing::Arc>(&e.shape)) {
            box.add(a->centre.x, a->centre.y, a->radius);
        } else if (const auto* p = std::get_if<drawing::PointMark>(&e.shape)) {
            box.add(p->p.x, p->p.y);
        } else if (const auto* pl = std::get_if<drawing::Polyline>(&e.shape)) {
            for (const auto& v : pl->vertices)
                box.add(v.x, v.y);
        } else if (const auto* in = std::get_if<drawing::Insert>(&e.shape)) {
            box.add(in->position.x, in->position.y);
        } else if (const auto* ha = std::get_if<drawing::Hatch>(&e.shape)) {
            for (const drawing::Path& loop : ha->loops)
                for (const drawing::PathSegment& seg : loop.segments)
                    addToBox(box, seg);
        }
    }
    if (box.empty())
        box = Bounds{0, 0, 0, 0};

    // One space's settings: paper space first, then model space.
    auto space = [&](bool model) {
        w.bd3(0, 0, 0);   // INSBASE
        if (model) {
            w.bd3(box.x0, box.y0, 0);   // EXTMIN
            w.bd3(box.x1, box.y1, 0);   // EXTMAX
            w.rd2(0, 0);                // LIMMIN
            w.rd2(420, 297);            // LIMMAX
        } else {
            w.bd3(1e20, 1e20, 1e20);
            w.bd3(-1e20, -1e20, -1e20);
            w.rd2(0, 0);
            w.rd2(12, 9);
        }
        w.bd(0);          // ELEVATION
        w.bd3(0, 0, 0);   // UCSORG
        w.bd3(1, 0, 0);   // UCSXDIR
        w.bd3(0, 1, 0);   // UCSYDIR
        w.h(kHardPointer, 0);   // UCSNAME
        w.h(kHardPointer, 0);   // UCSORTHOREF
        w.bs(0);                // UCSORTHOVIEW
        w.h(kHardPointer, 0);   // UCSBASE
        for (int i = 0; i < 6; ++i)
            w.bd3(0, 0, 0);     // UCSORGTOP..BACK
    };
    space(false);
    space(true);

    w.t("");       // DIMPOST
    w.t("");       // DIMAPOST
    // DIMSCALE DIMASZ DIMEXO DIMDLI DIMEXE DIMRND DIMDLE DIMTP DIMTM
    for (double v : {1.0, 2.5, 0.625, 3.75, 1.25, 0.0, 0.0, 0.0, 0.0})
        w.bd(v);
    for (bool bit : {false, false, true, true, false, false})   // DIMTOL..DIMSE2
        w.b(bit);
    w.bs(0);       // DIMTAD
    w.bs(0);       // DIMZIN
    w.bs(0);       // DIMAZIN
    // DIMTXT DIMCEN DIMTSZ DIMALTF DIMLFAC DIMTVP DIMTFAC DIMGAP DIMALTRND
    for (double v : {2.5, 2.5, 0.0, 25.4, 1.0, 0.0, 1.0, 0.625, 0.0})
        w.bd(v);
    w.b(false);    // DIMALT
    w.bs(2);       // DIMALTD
    for (int i = 0; i < 4; ++i)
        w.b(false);   // DIMTOFL DIMSAH DIMTIX DIMSOXD
    w.cmc(0);      // DIMCLRD
    w.cmc(0);      // DIMCLRE
    w.cmc(0);      // DIMCLRT
    // DIMADEC DIMDEC DIMTDEC DIMALTU DIMALTTD DIMAUNIT DIMFRAC DIMLUNIT
    // DIMDSEP DIMTMOVE DIMJUST
    for (int v : {0, 4, 4, 2, 2, 0, 0, 2, int('.'), 0, 0})
        w.bs(std::int16_t(v));
    w.b(false);    // DIMSD1
    w.b(false);    // DIMSD2
    w.bs(1);       // DIMTOLJ
    w.bs(0);       // DIMTZIN
    w.bs(0);       // DIMALTZ
    w.bs(0);       // DIMALTTZ
    w.b(false);    // DIMUPT
    w.bs(3);       // DIMATFIT
    w.h(kHardPointer, kStandardStyle);   // DIMTXSTY
    for (int i = 0; i < 4; ++i)
        w.h(kHardPointer, 0);   // DIMLDRBLK DIMBLK DIMBLK1 DIMBLK2
    w.bs(-2);      // DIMLWD ByBlock
    w.bs(-2);      // DIMLWE
    w.h(kHardOwner, kBlockControl);
    w.h(kHardOwner, kLayerControl);
    w.h(kHardOwner, kStyleControl);
    w.h(kHardOwner, kLtypeControl);
    w.h(kHardOwner, kViewControl);
    w.h(kHardOwner, kUcsControl);
    w.h(kHardOwner, kVportControl);
    w.h(kHardOwner, kAppidControl);
    w.h(kHardOwner, kDimstyleControl);
    w.h(kHardOwner, kViewportEntityControl);
    w.h(kHardPointer, kGroupDictionary);
    w.h(kHardPointer, kMlineStyleDictionary);
    w.h(kHardOwner, kNamedDictionary);
    w.bs(1);       // TSTACKALIGN
    w.bs(70);      // TSTACKSIZE
    w.t("");       // HYPERLINKBASE
    w.t("");       // STYLESHEET
    w.h(kHardPointer, 0);   // layouts dictionary
    w.h(kHardPointer, 0);   // plot settings dictionary
    w.h(kHardPointer, 0);   // plot styles dictionary
    w.bl(0x2A1D);  // CELWEIGHT ByLayer, no lineweight display, long names
    w.bs(4);       // INSUNITS millimetres
    w.bs(0);       // CEPSNTYPE ByLayer
    w.t("{6A8E4C2F-2B3D-4E5F-8A9B-0C1D2E3F4A5B}");   // FINGERPRINTGUID
    w.t("{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}");   // VERSIONGUID
    w.h(kHardPointer, kPaperRecord);
    w.h(kHardPointer, kModelRecord);
    w.h(kHardPointer, kByLayer);
    w.h(kHardPointer, kByBlock);
    w.h(kHardPointer, kContinuous);
    for (int i = 0; i < 4; ++i)
        w.bs(0);   // four shorts of unknown use
    w.padToByte();
    return w.bytes();
}

// A section between sentinels: its size, its data, the CRC of both.
void appendSection(std::vector<std::uint8_t>& out, const std::uint8_t (&begin)[16],
                   const std::vector<std::uint8_t>& data, const std::uint8_t (&end)[16])
{
    out.insert(out.end(), begin, begin + 16);
    const std::size_t from = out.size();
    putRl(out, std::uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    const std::uint16_t crc = crc16(0xC0C1, out.data() + from, out.size() - from);
    out.push_back(std::uint8_t(crc & 0xFF));
    out.push_back(std::uint8_t(crc >> 8));
    out.insert(out.end(), end, end + 16);
}

std::vector<std::uint8_t> FileBuilder::build()
{
    // File header (§3.2): version, zeros, maintenance release, no image,
    // code page ANSI 1252 and five section locators filled in at the end.
    constexpr int kRecords = 5;
    constexpr std::size_t kLocators = 0x15 + 4;
    std::vector<std::uint8_t>& out = out_;
    out = {'A', 'C', '1', '0', '1', '5', 0, 0, 0, 0, 0, 0, 1};
    putRl(out, 0);                 // image seeker: no preview
    out.push_back(0);
    out.push_back(0);
    out.push_back(30);             // code page
    out.push_back(0);
    putRl(out, kRecords);
    out.resize(kLocators + 9 * kRecords + 2 + 16);
    std::copy(kFileSentinel, kFileSentinel + 16, out.end() - 16);

    struct Locator { std::uint32_t seeker = 0, size = 0; } loc[kRecords];
    loc[0].seeker = std::uint32_t(out.size());
    appendSection(out, kHeaderBegin, headerVariables(), kHeaderEnd);
    loc[0].size = std::uint32_t(out.size()) - loc[0].seeker;
    loc[1].seeker = std::uint32_t(out.size());
    appendSection(out, kClassesBegin, {}, kClassesEnd);
    loc[1].size = std::uint32_t(out.size()) - loc[1].seeker;

    writeControls();
    writeTables();
    writeBlock(kModelRecord, kModelBlock, kModelEnd, "*Model_Space", {}, model_, modelHandles_, true);
    writeBlock(kPaperRecord, kPaperBlock, kPaperEnd, "*Paper_Space", {}, paper_, paperHandles_, false);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const auto& h = blockHandles_[i];
        writeBlock(h.record, h.block, h.end, blocks_[i].name, blocks_[i].base,
                   blocks_[i].entities, h.entities, false);
    }
    std::sort(where_.begin(), where_.end());

    // The object map (§23): sections of at most 2032 bytes, each counting
    // from handle 0 at offset 0, and an empty one to end. Objects were not
    // written in handle order, so an offset may step back (a negative
    // modular char).
    loc[2].seeker = std::uint32_t(out.size());
    auto flush = [&out](const std::vector<std::uint8_t>& body) {
        const std::size_t from = out.size();
        const std::size_t size = body.size() + 2;
        out.push_back(std::uint8_t(size >> 8));
        out.push_back(std::uint8_t(size & 0xFF));
        out.insert(out.end(), body.begin(), body.end());
        const std::uint16_t crc = crc16(0xC0C1, out.data() + from, out.size() - from);
        out.push_back(std::uint8_t(crc >> 8));
        out.push_back(std::uint8_t(crc & 0xFF));
    };
    std::vector<std::uint8_t> body, entry;
    std::uint32_t lastHandle = 0, lastOffset = 0;
    for (const auto& [handle, offset] : where_) {
        entry.clear();
        appendModularChar(entry, handle - lastHandle);
        appendSignedModularChar(entry, std::int64_t(offset) - std::int64_t(lastOffset));
        if (body.size() + entry.size() > kMapSectionMax) {
            flush(body);
            body.clear();
            entry.clear();
            appendModularChar(entry, handle);
            appendSignedModularChar(entry, std::int64_t(offset));
        }
        body.insert(body.end(), entry.begin(), entry.end());
        lastHandle = handle;
        lastOffset = offset;
    }
    if (!body.empty())
        flush(body);
    flush({});
    loc[2].size = std::uint32_t(out.size()) - loc[2].seeker;

    // Locator 3 is the empty special table; 4 holds MEASUREMENT (§22).
    loc[4].seeker = std::uint32_t(out.size());
    out.insert(out.end(), {0, 0, 1, 0});   // no template description, metric
    loc[4].size = 4;

    for (int r = 0; r < kRecords; ++r) {
        std::uint8_t* p = out.data() + kLocators + 9 * std::size_t(r);
        p[0] = std::uint8_t(r);
        for (int i = 0; i < 4; ++i) {
            p[1 + i] = std::uint8_t(loc[r].seeker >> (8 * i));
            p[5 + i] = std::uint8_t(loc[r].size >> (8 * i));
        }
    }
    const std::size_t crcAt = kLocators + 9 * kRecords;
    const std::uint16_t crc = crc16(0, out.data(), crcAt) ^ 0x3CC4;   // five locators
    out[crcAt] = std::uint8_t(crc & 0xFF);
    out[crcAt + 1] = std::uint8_t(crc >> 8);
    return std::move(out_);
}

}  // namespace

void DwgWriter::addLayer(const drawing::Layer& layer)
{
    // Kept as given: index 0 is the file's layer "0" slot whatever its name,
    // so that the entities' layer indices stay those of the sink.
    layers_.push_back(layer);
}

void DwgWriter::beginBlock(const std::string& name, drawing::Point2 base)
{
    blocks_.push_back(Block{name, base, {}});
    inBlock_ = true;
}

void DwgWriter::endBlock()
{
    inBlock_ = false;
}

void DwgWriter::add(const drawing::Props& p, const drawing::Spline& e)
{
    if (e.control.empty() || e.knots.size() != e.control.size() + std::size_t(e.degree) + 1)
        ++skipped_;
    else
        keep(p, e);
}

void DwgWriter::add(const drawing::Props& p, const drawing::Text& e)
{
    if (e.mtext)
        keep(p, ColumnText{e, {}});
    else
        ++skipped_;
}

void DwgWriter::beginLayout(const std::string& block)
{
    inPaper_ = block == "*Paper_Space";
}

void DwgWriter::addViewport(const drawing::Props& p, const drawing::Viewport& v)
{
    if (inPaper_)
        keep(p, PaperViewport{v, std::nullopt, false});
    else
        ++skipped_;
}

void DwgWriter::addClippedViewport(const drawing::Props& p, const drawing::Viewport& v, std::size_t boundary,
                                   bool cut)
{
    if (inPaper_)
        keep(p, PaperViewport{v, boundary, cut});
    else
        ++skipped_;
}

std::vector<std::uint8_t> DwgWriter::bytes() const
{
    static const std::vector<drawing::Layer> justZero{drawing::Layer{"0", {Colour::Index, 7}}};
    FileBuilder builder(header_, linetypes_, layers_.empty() ? justZero : layers_, blocks_, model_, paper_);
    return builder.build();
}

bool DwgWriter::write(const std::string& path) const
{
    const auto data = bytes();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    f.close();
    return bool(f);
}

}  // namespace dwgwrite
