// Sheets: the LAYOUT objects (format description §20.4.84) reached through
// the root dictionary's ACAD_LAYOUT entry, the VIEWPORT entities of each
// sheet (§20.4.38), and their handover at the end of the read, the same as
// the DXF reader's (readers/SheetHandover.h). A viewport cut to an entity's
// outline gets that outline then, as the DXF reader gives it.

#include "dwg/Decoder_p.h"
#include "dwg/Entities_p.h"
#include "readers/SheetHandover.h"

#include <algorithm>
#include <cmath>

namespace dwg {

namespace {

// The outline of the one entity a clip boundary names, from the calls its
// decoder makes: a closed polyline, a circle, an ellipse or a closed spline.
// Anything else cuts nothing.
class ClipOutline : public drawing::Sink {
public:
    explicit ClipOutline(drawing::Viewport& vp) : vp_(vp) {}

    void add(const drawing::Props&, const drawing::Polyline& e) override
    {
        if (first() && e.closed && e.vertices.size() >= 2)
            vp_.clip = e.vertices;
    }
    void add(const drawing::Props&, const drawing::Circle& e) override
    {
        if (first())
            vp_.clip = drawing::circleOutline(e.centre, e.radius);
    }
    void add(const drawing::Props&, const drawing::Ellipse& e) override
    {
        if (first())
            vp_.clipEllipse = e;
    }
    void add(const drawing::Props&, const drawing::Spline& e) override
    {
        if (first() && e.closed)
            vp_.clipSpline = e;
    }

    void addLayer(const drawing::Layer&) override {}
    void beginBlock(const std::string&, drawing::Point2) override {}
    void endBlock() override {}
    void add(const drawing::Props&, const drawing::Line&) override { first(); }
    void add(const drawing::Props&, const drawing::Arc&) override { first(); }
    void add(const drawing::Props&, const drawing::PointMark&) override { first(); }
    void add(const drawing::Props&, const drawing::Solid&) override { first(); }
    void add(const drawing::Props&, const drawing::Hatch&) override { first(); }
    void add(const drawing::Props&, const drawing::Text&) override { first(); }
    void add(const drawing::Props&, const drawing::Insert&) override { first(); }
    void add(const drawing::Props&, const drawing::Face3D&) override { first(); }
    void add(const drawing::Props&, const drawing::Mesh&) override { first(); }
    void add(const drawing::Props&, const drawing::XLine&) override { first(); }
    void add(const drawing::Props&, const drawing::Image&) override { first(); }

private:
    // Only an entity given whole is an outline: one that comes in
    // pieces (a long polyline) cuts nothing.
    bool first()
    {
        if (++calls_ == 1)
            return true;
        vp_.clip.clear();
        vp_.clipEllipse.reset();
        vp_.clipSpline.reset();
        return false;
    }

    drawing::Viewport& vp_;
    int calls_ = 0;
};

}  // namespace

bool Decoder::readDictionary(std::uint64_t handle, std::vector<std::pair<std::string, std::uint64_t>>& entries)
{
    // §20.4.44: the names in the data, the entries' handles in the same
    // order after the common handles.
    entries.clear();
    Object o;
    if (!open(handle, o, false) || o.type != type::Dictionary)
        return false;
    // Each entry has a handle of at least a byte: a count beyond the
    // handle stream is damage (the names may sit in a stream of their own).
    const std::uint32_t count = std::uint32_t(o.data.bitLong());
    if (count > o.handles.remaining() / 8)
        return false;
    if (version() <= Version::R14) {
        o.data.rawChar();
    } else {
        o.data.bitShort();   // cloning
        o.data.rawChar();    // hard owner
    }
    for (std::uint32_t i = 0; i < count && !o.failed(); ++i) {
        std::string name = o.text();
        const std::uint64_t h = o.ref();
        entries.emplace_back(std::move(name), h);
    }
    return !o.failed();
}

// One LAYOUT: the plot settings part, then the layout part; false when it
// is damaged or is model space's own.
bool Decoder::readLayout(std::uint64_t handle, drawing::Layout& l)
{
    Object o;
    // A class in some files, the fixed type 82 in others.
    if (!open(handle, o, false)) {
        ++invalid_;   // the dictionary names it: it is damaged
        return false;
    }
    if (o.type != type::Layout && kindName(o.type) != "LAYOUT")
        return false;
    BitReader& d = o.data;
    o.text();   // page setup name
    o.text();   // printer or configuration file
    const int flags = d.bitShort();
    l.marginLeft = d.bitDouble();
    l.marginBottom = d.bitDouble();
    l.marginRight = d.bitDouble();
    l.marginTop = d.bitDouble();
    l.paperWidth = d.bitDouble();
    l.paperHeight = d.bitDouble();
    o.text();   // paper size
    l.plotOrigin = read2BD(d);
    const int paperUnits = d.bitShort();
    l.plotRotation = std::clamp<int>(d.bitShort(), 0, 3);
    d.bitShort();   // plot type
    read2BD(d);     // plot window
    read2BD(d);
    if (version() <= Version::R2000)
        o.text();   // plot view name
    const double numerator = d.bitDouble(), denominator = d.bitDouble();
    o.text();   // style sheet
    d.bitShort();   // standard scale type
    const double factor = d.bitDouble();
    read2BD(d);   // paper image origin
    if (version() >= Version::R2004) {
        d.bitShort();   // shade plot mode
        d.bitShort();   // shade plot resolution
        d.bitShort();   // shade plot DPI
    }
    l.name = o.text();
    l.tabOrder = std::clamp<std::int32_t>(d.bitLong(), 0, 1 << 30);
    d.bitShort();   // layout flags
    read3BD(d);     // UCS origin
    l.limitsMin = read2RD(d);
    l.limitsMax = read2RD(d);
    if (version() >= Version::R2004)
        o.handles.handle();   // plot view
    if (version() >= Version::R2007)
        o.handles.handle();   // visual style
    const std::uint64_t record = o.ref();
    if (o.failed()) {
        ++invalid_;
        return false;
    }
    if (record == header_.modelSpace)
        return false;   // model space has a LAYOUT of its own; it is no sheet
    l.block = blockName(record);
    if (l.block.empty())
        return false;
    for (double* v : {&l.paperWidth, &l.paperHeight, &l.marginLeft, &l.marginBottom, &l.marginRight, &l.marginTop,
                      &l.plotOrigin.x, &l.plotOrigin.y})
        if (!finite(*v))
            *v = 0;
    if (!(finite(l.limitsMin) && finite(l.limitsMax)))
        l.limitsMin = {1, 1}, l.limitsMax = {0, 0};   // empty
    // As in DXF: sizes are millimetres whatever the plot units (0 inches);
    // the scale is the standard one's factor when flag 16 says so, else
    // the custom numerator over denominator.
    l.inches = paperUnits == 0;
    double scale = (flags & 16) ? factor : numerator / denominator;
    if (!(finite(scale) && scale > 0))
        scale = 1;
    l.plotScale = l.inches ? scale * 25.4 : scale;
    return true;
}

void Decoder::readLayouts()
{
    std::vector<std::pair<std::string, std::uint64_t>> root, entries;
    if (!readDictionary(header_.namedObjects, root))
        return;
    for (const auto& [name, h] : root)
        if (name == "ACAD_LAYOUT")
            readDictionary(h, entries);
    for (const auto& entry : entries) {
        drawing::Layout l;
        if (readLayout(entry.second, l))
            layouts_.push_back(std::move(l));
    }
}

void Decoder::decodeViewport(Object& o)
{
    drawing::Props p;
    if (sheet_.empty() || !startProps(o, p))
        return;
    BitReader& d = o.data;
    drawing::Viewport vp;
    std::uint64_t clip = 0;
    const Point3 centre = read3BD(d);
    vp.centre = {centre.x, centre.y};
    vp.width = d.bitDouble();
    vp.height = d.bitDouble();
    if (version() >= Version::R2000) {
        read3BD(d);   // view target
        read3BD(d);   // view direction
        vp.twist = d.bitDouble();
        vp.viewHeight = d.bitDouble();
        for (int i = 0; i < 4; ++i)
            d.bitDouble();   // lens, front and back clip, snap angle
        vp.viewCentre = read2RD(d);
        for (int i = 0; i < 3; ++i)
            read2RD(d);   // snap base and spacing, grid spacing
        d.bitShort();     // circle zoom
        if (version() >= Version::R2007)
            d.bitShort();   // grid major
        const std::uint32_t count = std::uint32_t(d.bitLong());
        const std::uint32_t flags = std::uint32_t(d.bitLong());
        vp.on = (flags & 0x20000) == 0;
        if (count > o.handles.remaining() / 8) {
            ++invalid_;
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto layer = layers_.find(o.ref());
            if (layer != layers_.end())
                vp.frozenLayers.push_back(layer->second);
        }
        // The clip boundary (340) follows; it counts only where the flags
        // say the viewport is cut to it, and a handle that cannot be read
        // leaves the viewport a rectangle rather than lose it.
        if (flags & 0x10000) {
            BitReader rest = o.handles;
            const std::uint64_t boundary = rest.handle().absolute(o.handle);
            if (!rest.failed())
                clip = boundary;
        }
    } else {
        // R13 and R14 keep the view in the ACAD application's MVIEW data:
        // twist, view height and the view centre are its first four reals.
        bool mview = false;
        std::vector<double> numbers;
        forEachExtendedItem(o, [&](const ExtendedItem& item) {
            if (item.code == 1000 && item.text == "MVIEW")
                mview = true;
            else if (mview && item.code == 1040)
                numbers.push_back(item.real);
            return numbers.size() < 4;
        });
        if (numbers.size() == 4) {
            vp.twist = numbers[0] * kPi / 180;
            vp.viewHeight = numbers[1];
            vp.viewCentre = {numbers[2], numbers[3]};
        }
    }
    if (o.failed() || !finite(vp.centre) || !finite(vp.viewCentre) || !finite(vp.width) || !finite(vp.height) ||
        !finite(vp.viewHeight) || !finite(vp.twist)) {
        ++invalid_;
        return;
    }
    // The sheet's viewports are numbered from 1 in their order: the first
    // is the sheet's own view.
    vp.id = ++viewportCounts_[sheet_];
    viewports_.push_back({sheet_, p, std::move(vp), clip});
}

void Decoder::followClip(std::uint64_t handle, drawing::Viewport& vp)
{
    // The same kinds the DXF reader keeps outlines of, in paper space; the
    // viewport itself, a handle that names nothing or another kind: the
    // rectangle.
    Object o;
    if (!open(handle, o, true) || !isEntityType(o.type) || o.entityMode == 2)
        return;
    static const char* const kKinds[] = {"LWPOLYLINE", "POLYLINE", "CIRCLE", "ELLIPSE", "SPLINE"};
    const std::string kind = kindName(o.type);
    if (std::none_of(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return kind == k; }))
        return;
    ClipOutline outline(vp);
    const std::atomic<bool> stop{false};
    Decoder probe(*this, outline, stop);
    o.decodeContext = &probe;
    probe.decodeEntity(o);
}

void Decoder::sendSheets()
{
    for (PendingViewport& pv : viewports_)
        if (pv.clip != 0)
            followClip(pv.clip, pv.viewport);
    readers::handOverSheets(viewports_, layouts_, sink);
}

}  // namespace dwg
