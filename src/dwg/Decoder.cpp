/*
 * Turns the sections of a DWG file into calls on a drawing sink. run first reads the handle map,
 * header variables and classes; any failure there ends the read with a place in the file. It then
 * reads the tables and block records and sends each block with its entities, then model space's
 * entities, then the active sheet's, and finally the layouts and sheets. Entities are opened
 * through the handle map and pass through decodeEntity. tick counts visits and turns the progress
 * callback's answer into cancellation, which later stages check.
 */
#include "dwg/Decoder_p.h"

#include "core/AsciiCase.h"
#include "dwg/DwgMessages.h"
#include "dwg/Entities_p.h"
#include "dwg/ParallelDecode_p.h"
#include "drawing/Parallel.h"
#include "dwg/Lineweight_p.h"
#include "readers/ProxyGraphics.h"

#include <algorithm>

namespace dwg {

namespace {

const char* versionString(Version v)
{
    switch (v) {
    case Version::R13: return "AC1012";
    case Version::R14: return "AC1014";
    case Version::R2000: return "AC1015";
    case Version::R2004: return "AC1018";
    case Version::R2007: return "AC1021";
    case Version::R2010: return "AC1024";
    case Version::R2013: return "AC1027";
    case Version::R2018: return "AC1032";
    }
    return "";
}

// A plain function with a context pointer, which open stores in each Object so that its strings
// are converted through this decoder's code page.
std::string decodeThrough(const std::string& bytes, void* decoder)
{
    return static_cast<Decoder*>(decoder)->decode(bytes);
}

readers::ReadResult failure(readers::ReadResult::Status status, std::string message)
{
    readers::ReadResult r;
    r.status = status;
    r.message = std::move(message);
    return r;
}

}  // namespace

Decoder::Decoder(const Sections& sections, drawing::Sink& sink, const std::function<bool(double)>& progress)
    : sink(sink), s_(sections), progress_(progress)
{
}

// Counts each visit. A helper only reports whether the shared stop flag is set. The caller's
// decoder calls progress on every 64th visit with visits divided by map entries, capped at 1. With
// 10,000 entries, the 640th visit reports 0.064. Once progress returns false, every later call
// returns false.
bool Decoder::tick()
{
    ++visited_;
    if (stop_)   // a helper: the caller's thread reports its progress
        return !stop_->load(std::memory_order_relaxed);
    if (progress_ && (visited_ & 63) == 0 && map_.size() > 0) {
        const double f = std::min(1.0, double(visited_) / double(map_.size()));
        if (!progress_(f))
            cancelled_ = true;
    }
    return !cancelled_;
}

bool Decoder::open(std::uint64_t handle, Object& o, bool entity)
{
    std::size_t offset = 0;
    if (handle == 0 || !objects_->find(handle, offset))
        return false;
    std::string why;
    o.decode = decodeThrough;
    o.decodeContext = this;
    if (!o.open(s_.objects, offset, s_.version, why))
        return false;
    if (o.handle != handle)
        return false;   // the map points at another object: damage
    return o.readCommon(entity);
}

std::string Decoder::kindName(int type) const
{
    // MINSERT is named INSERT, and all vertex and dimension types share one name each, so a name
    // does not lead back to a single type.
    static const std::pair<int, const char*> kFixed[] = {
        {type::Text, "TEXT"}, {type::Attrib, "ATTRIB"}, {type::Attdef, "ATTDEF"}, {type::Block, "BLOCK"},
        {type::EndBlk, "ENDBLK"}, {type::SeqEnd, "SEQEND"}, {type::Insert, "INSERT"}, {type::MInsert, "INSERT"},
        {type::Vertex2D, "VERTEX"}, {type::Vertex3D, "VERTEX"}, {type::VertexMesh, "VERTEX"},
        {type::VertexPface, "VERTEX"}, {type::VertexPfaceFace, "VERTEX"}, {type::Polyline2D, "POLYLINE"},
        {type::Polyline3D, "POLYLINE"}, {type::Arc, "ARC"}, {type::Circle, "CIRCLE"}, {type::Line, "LINE"},
        {type::DimOrdinate, "DIMENSION"}, {type::DimLinear, "DIMENSION"}, {type::DimAligned, "DIMENSION"},
        {type::DimAng3Pt, "DIMENSION"}, {type::DimAng2Ln, "DIMENSION"}, {type::DimRadius, "DIMENSION"},
        {type::DimDiameter, "DIMENSION"}, {type::Point, "POINT"}, {type::Face3D, "3DFACE"},
        {type::PolylinePface, "POLYLINE"}, {type::PolylineMesh, "POLYLINE"}, {type::Solid, "SOLID"},
        {type::Trace, "TRACE"}, {type::Shape, "SHAPE"}, {type::Viewport, "VIEWPORT"}, {type::Ellipse, "ELLIPSE"},
        {type::Spline, "SPLINE"}, {type::Region, "REGION"}, {type::Solid3D, "3DSOLID"}, {type::Body, "BODY"},
        {type::Ray, "RAY"}, {type::XLine, "XLINE"}, {type::OleFrame, "OLEFRAME"}, {type::MText, "MTEXT"},
        {type::Leader, "LEADER"}, {type::Tolerance, "TOLERANCE"}, {type::MLine, "MLINE"},
        {type::Ole2Frame, "OLE2FRAME"}, {type::LwPolyline, "LWPOLYLINE"}, {type::Hatch, "HATCH"},
        {0x1F2, "ACAD_PROXY_ENTITY"},
    };
    for (const auto& [t, name] : kFixed)
        if (t == type)
            return name;
    // Class types are named from classes_, which run reads before the tables. A number with no
    // class falls through to "(type N)".
    if (type >= type::FirstClass) {
        const int number = type;
        for (const ClassEntry& c : classes_)
            if (c.number == number)
                return c.dxfName;
    }
    return "(type " + std::to_string(type) + ")";
}

bool Decoder::isEntityType(int t) const
{
    // Dictionary's number lies inside the Text to MLine range, so it is excluded separately.
    if (t >= type::Text && t <= type::MLine && t != type::Dictionary)
        return true;
    if (t == type::Ole2Frame || t == type::LwPolyline || t == type::Hatch || t == 0x1F2)
        return true;
    if (t >= type::FirstClass)
        for (const ClassEntry& c : classes_)
            if (c.number == t)
                return c.entity;
    return false;
}

void Decoder::notDrawn(const std::string& kind)
{
    ++skipped_;
    // Every skip is counted, but at most 64 distinct names are kept. A helper also records each
    // new name in the order it first meets it.
    if (skippedKinds_.size() < 64) {
        const std::string name = kind.empty() ? std::string("(unnamed)") : kind;
        if (skippedKinds_.insert(name).second && stop_)
            kindsInOrder_.push_back(name);
    }
}

bool Decoder::startProps(const Object& o, drawing::Props& p)
{
    if (o.invisible)
        return false;
    const auto layer = layers_.find(o.layer);
    p.layer = layer == layers_.end() ? 0 : layer->second;
    CmColour c = o.colour;
    if (o.colourBook != 0)
        bookColour(o.colourBook, c);
    // A true colour wins over the index. Index 0 means ByBlock, 1 to 255 an indexed colour, and
    // any other value, such as 256, ByLayer.
    if (c.hasRgb)
        p.colour = {drawing::Colour::True, c.rgb & 0xFFFFFFu};
    else if (c.index == 0)
        p.colour = {drawing::Colour::ByBlock, 0};
    else if (c.index >= 1 && c.index <= 255)
        p.colour = {drawing::Colour::Index, std::uint32_t(c.index)};
    else
        p.colour = {drawing::Colour::ByLayer, 0};
    switch (o.linetypeFlags) {
    case 0: p.linetype = drawing::kLinetypeByLayer; break;
    case 1: p.linetype = drawing::kLinetypeByBlock; break;
    case 2: p.linetype = drawing::kLinetypeContinuous; break;
    default: {
        const auto lt = linetypes_.find(o.linetype);
        // An unknown linetype is drawn solid, as the DXF reader draws it.
        p.linetype = lt == linetypes_.end() ? drawing::kLinetypeContinuous : lt->second;
    }
    }
    // A scale that is infinite, NaN, zero or negative is drawn as 1.
    p.linetypeScale = finite(o.linetypeScale) && o.linetypeScale > 0 ? o.linetypeScale : 1;
    p.lineweight = lineweightFromCode(o.lineweightCode);
    return true;
}

// A colour from a colour book: the colour object (DBCOLOR, a class) holds
// it as a table entry holds its colour, after its common part.
void Decoder::bookColour(std::uint64_t handle, CmColour& out)
{
    Object o;
    // `out` changes only when the object opens, is a DBCOLOR and its colour reads without failure.
    if (!open(handle, o, false) || kindName(o.type) != "DBCOLOR")
        return;
    const CmColour c = o.data.colour(&o.strings());
    if (!o.failed())
        out = c;
}

const TextStyle& Decoder::style(std::uint64_t handle) const
{
    static const TextStyle kStandard;
    const auto it = styles_.find(handle);
    return it == styles_.end() ? kStandard : it->second;
}

std::string Decoder::blockName(std::uint64_t record) const
{
    const auto it = blockNames_.find(record);
    return it == blockNames_.end() ? std::string() : it->second;
}

bool Decoder::readHandleList(Object& o, std::uint32_t count, std::vector<std::uint64_t>& out)
{
    // A handle takes at least a byte: a count beyond the bytes left is damage.
    if (count > o.handles.remaining() / 8)
        return false;
    // With 80 left in the stream, at most 10 handles pass the check above, so a damaged count such
    // as 0xFFFFFFFF never reaches this reserve.
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        out.push_back(o.ref());
    return !o.handles.failed();
}

void Decoder::forEachOwned(const Owned& owned, const std::function<void(Object&)>& visit)
{
    // A handle already visited ends the walk, which keeps a looping chain from running forever.
    std::unordered_set<std::uint64_t> seen;
    auto step = [&](std::uint64_t h, Object& o) {
        if (h == 0 || !seen.insert(h).second || !tick())
            return false;
        if (!open(h, o, true)) {
            ++invalid_;
            return false;
        }
        // The owner is compared only when the caller knows it and the child's entityMode is 0.
        if (o.type == type::SeqEnd || (owned.owner != 0 && o.entityMode == 0 && o.owner != owned.owner))
            return false;
        visit(o);
        return true;
    };
    Object o;
    // The list is used whenever it has handles, and from R2004 on it is used even when empty; in
    // that case nothing is visited.
    if (!owned.list.empty() || version() >= Version::R2004) {
        for (std::uint64_t h : owned.list)
            if (!step(h, o))
                break;
        return;
    }
    std::uint64_t h = owned.first;
    // The chain runs from first, following each object's next link, or the following handle where
    // the object has no links. It stops at last, at a failed step, or after one more step than the
    // map has entries.
    for (std::size_t n = 0; h != 0 && n <= objects_->size(); ++n) {
        if (!step(h, o))
            break;
        if (h == owned.last)
            break;
        h = o.noLinks ? h + 1 : o.next;
    }
}

void Decoder::decodeEntity(Object& o)
{
    // Viewports are handled before the entity-type test, because the sheet keeps them for the end.
    if (o.type == type::Viewport)
        return decodeViewport(o);
    if (!isEntityType(o.type) || isSilentKind(o.type))
        return;
    const std::string name = o.type >= type::FirstClass ? kindName(o.type) : std::string();
    if (const EntityDecoder d = findDecoder(o.type, name)) {
        d(*this, o);
        return;
    }
    if (o.invisible)
        return;
    // A kind without a decoder is drawn by the graphics it carries for
    // programs that do not know it, as the DXF reader draws the same entity.
    drawing::Props p;
    // Proxy graphics are tried only when the entity carries some and startProps accepts it. If
    // they draw nothing, the kind is counted as not drawn.
    if (o.graphicsBytes > 0 && startProps(o, p)) {
        const std::vector<std::uint8_t> bytes = o.graphics();
        const readers::ProxyResult r =
            readers::drawProxyGraphics(bytes.data(), bytes.size(), p, std::uint32_t(layers_.size()), sink,
                                       [this](const std::string& b) { return decode(b); });
        if (r.drawn > 0)
            return;
    }
    notDrawn(kindName(o.type));
}

void Decoder::decodeEntities(const BlockRecord& record)
{
    EntityWalk walk(*this, record);
    Object o;
    const DecodeSplit& split = decodeSplit();
    const std::size_t least = split.least.load();
    // A sheet's entities stay on this thread: its viewports are kept in this
    // decoder until the sheets are handed over.
    if (!drawing::twoCores(true) || !sheet_.empty()) {
        while (walk.next(o))
            decodeEntity(o);
        return;
    }
    // Whether a block is long enough to be worth a second core shows only
    // on the way through it: R13-R2000 blocks are chains.
    std::vector<Object> first;
    // Opens up to max(least, 1) entities. With least 200, a block of 50 is decoded here one entity
    // at a time. At 200, the opened entities and the rest of the walk go to decodeInChunks.
    while (first.size() < std::max<std::size_t>(least, 1) && walk.next(o))
        first.push_back(o);
    if (first.size() < least) {
        for (Object& x : first)
            decodeEntity(x);
        return;
    }
    decodeInChunks(walk, first);
}

// A sheet's block (*Paper_Space, *Paper_Space0...) holds that sheet's
// entities: as the DXF reader does, they go to the sheet's bracket rather
// than to a block.
void Decoder::sendBlock(const BlockRecord& record, bool withEntities)
{
    // Only the first 12 characters are compared, ignoring case, so *Paper_Space0 and *PAPER_SPACE7
    // both count as sheets.
    const bool sheet = upperAscii(record.name.substr(0, 12)) == "*PAPER_SPACE";
    if (sheet)
        sink.beginLayout(record.name);
    else
        sink.beginBlock(record.name, record.base);
    // inBlock_ and sheet_ hold only while this record's entities decode, and both are cleared
    // before the bracket closes.
    inBlock_ = !sheet;
    sheet_ = sheet ? record.name : std::string();
    // An external reference's block gets its bracket but no entities.
    if (withEntities && !record.xref)
        decodeEntities(record);
    sheet_.clear();
    inBlock_ = false;
    if (sheet)
        sink.endLayout();
    else
        sink.endBlock();
}

std::string placeOf(const Sections& s, const Bytes& part, std::size_t within, const char* section)
{
    // Without owned buffers, the place is the distance from the start of the objects part plus
    // within. Otherwise it is an offset inside the named section.
    if (s.owned.empty())
        return messages::at(std::size_t(part.data - s.objects.data) + within);
    return messages::inSection(section, within);
}

readers::ReadResult Decoder::run()
{
    std::string error;
    codePage_.setPage(codePageName(s_.codepage));
    std::size_t errorAt = 0;
    // The handle map comes first because every later object, tables included, is opened through
    // it.
    if (!map_.read(s_, error, errorAt))
        return failure(readers::ReadResult::NotReadable,
                       placeOf(s_, s_.handles, errorAt, "AcDb:Handles") + messages::kHandleMap +
                           error + ".");
    if (!readHeaderVariables(s_, header_, error))
        return failure(readers::ReadResult::NotReadable,
                       placeOf(s_, s_.header, 0, "AcDb:Header") + messages::kHeaderVariables + error + ".");
    if (!readClasses(s_, classes_, error))
        return failure(readers::ReadResult::NotReadable,
                       placeOf(s_, s_.classes, 0, "AcDb:Classes") + messages::kClasses + error + ".");

    drawing::Header h;
    h.version = versionString(s_.version);
    h.linetypeScale = header_.linetypeScale;
    h.pointMode = header_.pointMode;
    h.pointSize = header_.pointSize;
    sink.setHeader(h);

    if (!readTables(error))
        return failure(readers::ReadResult::NotReadable, error);

    // The block records: model space and paper space first, as the DXF
    // writer lists them, then the others in their table's order.
    std::vector<std::uint64_t> blockHandles;
    if (!readControl(header_.blockControl, type::BlockControl, blockHandles, error))
        return failure(readers::ReadResult::NotReadable, error);
    BlockRecord model, paper;
    std::size_t sheets = 0;
    // Model space is required. The offset in its message comes from the map and stays 0 when the
    // handle is absent there.
    if (!readBlockRecord(header_.modelSpace, model)) {
        std::size_t offset = 0;
        map_.find(header_.modelSpace, offset);
        return failure(readers::ReadResult::NotReadable,
                       placeOf(s_, s_.objects, offset, "AcDb:AcDbObjects") + messages::kNoModelSpace + ".");
    }
    // Paper space is optional. Its name is what later sheet records are matched against.
    const bool hasPaper = readBlockRecord(header_.paperSpace, paper);
    std::vector<BlockRecord> blocks;
    for (std::uint64_t bh : blockHandles) {
        if (bh == header_.modelSpace || bh == header_.paperSpace)
            continue;
        BlockRecord b;
        if (readBlockRecord(bh, b)) {
            // The file names anonymous blocks and further layouts by their
            // prefix alone ("*D", "*Paper_Space"); a DXF writer numbers
            // them, and so does this reader, by their place in the table.
            if (b.anonymous)
                b.name += std::to_string(blocks.size());
            else if (b.name == paper.name)
                b.name += std::to_string(sheets++);
            // The number is the count of blocks kept so far. An anonymous "*D" kept third becomes
            // "*D2", and records named like paper space become "*Paper_Space0", "*Paper_Space1" in
            // turn.
            blocks.push_back(std::move(b));
        } else
            ++invalid_;
        if (!tick())
            break;
    }
    for (const BlockRecord& b : blocks)
        blockNames_[b.handle] = b.name;
    blockNames_[model.handle] = model.name;
    if (hasPaper)
        blockNames_[paper.handle] = paper.name;

    // Model space's entities come after the blocks, outside any block;
    // then the active sheet's (paper space's), in its bracket, as the DXF
    // writer lists them after model space's.
    sendBlock(model, false);
    if (hasPaper)
        sendBlock(paper, false);
    for (const BlockRecord& b : blocks) {
        if (cancelled_)
            break;
        sendBlock(b, true);
    }
    if (!cancelled_)
        decodeEntities(model);
    // Paper space has entities when its record lists some (R2004 on) or names a first one.
    const bool paperEntities = !paper.entities.empty() || paper.firstEntity != 0;
    if (!cancelled_ && hasPaper && paperEntities) {
        // The layout bracket is opened here rather than through sendBlock. sheet_ is set so that
        // decodeEntities keeps these entities on this thread.
        sink.beginLayout(paper.name);
        sheet_ = paper.name;
        decodeEntities(paper);
        sheet_.clear();
        sink.endLayout();
    }
    if (!cancelled_) {
        readLayouts();
        sendSheets();
    }
    if (cancelled_)
        return failure(readers::ReadResult::Cancelled, {});
    // As the DXF reader does, the wipeout frame comes with a second header.
    if (readWipeoutFrame(h.wipeoutFrame))
        sink.setHeader(h);
    if (progress_)
        progress_(1.0);

    readers::ReadResult r;
    r.skipped = skipped_;
    r.invalid = invalid_;
    // The kinds come out in the set's sorted order, not the order in which they were met.
    r.skippedKinds.assign(skippedKinds_.begin(), skippedKinds_.end());
    return r;
}

}  // namespace dwg
