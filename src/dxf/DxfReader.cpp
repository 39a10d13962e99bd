// The sections of a DXF file: HEADER for the settings the drawing needs,
// TABLES for linetypes, layers, text styles and block records, BLOCKS and
// ENTITIES for the geometry, OBJECTS for the wipeout frame and the images'
// files. Everything else is skipped a group at a time.

#include "DxfReader.h"

#include "Context_p.h"
#include "EntityReader_p.h"
#include "ReadMessages.h"
#include "SheetObjects_p.h"
#include "GroupStream_p.h"
#include "TableEntry_p.h"
#include "Tokenizer.h"
#include "readers/ReadMessages.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>

namespace dxf {

using readers::ReadResult;
using readers::Source;
using readers::MemorySource;
using readers::FileSource;

namespace {

// None is the state between sections and after an ENDSEC. Other is any section name that sectionOf
// does not match, and groups under it are ignored until the next ENDSEC.
enum class Section { None, Header, Tables, Blocks, Entities, Objects, Other };

// The name is matched exactly and with case, after trimming by the caller. For example "Header" or
// "CLASSES" both give Other.
Section sectionOf(std::string_view name)
{
    if (name == "HEADER")
        return Section::Header;
    if (name == "TABLES")
        return Section::Tables;
    if (name == "BLOCKS")
        return Section::Blocks;
    if (name == "ENTITIES")
        return Section::Entities;
    if (name == "OBJECTS")
        return Section::Objects;
    return Section::Other;
}

// One reader serves one run() over one group stream. It keeps the drawing context, the entity
// reader and a little state for each section, and all of it is fed group by group from read().
class SectionReader {
public:
    SectionReader(Source& source, GroupStream& groups, drawing::Sink& sink)
        : source_(source), tokens_(groups), cx_(sink), entities_(cx_)
    {
        // Windows-1252 is the code page until the HEADER's $DWGCODEPAGE or $ACADVER replaces it,
        // so text read before those variables still decodes.
        cx_.codePage.setPage("ANSI_1252");
    }

    // Reads the whole file; whatever ends the read, a block begun is ended.
    ReadResult run()
    {
        cx_.sink.expectBytes(source_.size());
        ReadResult r = read();
        // These run whatever read() returned, so a block or paper space begun before an error or
        // cancel is still ended in the sink.
        closeBlock();
        cx_.closePaperSpace();
        // Bytes that are not DXF, or an end before EOF, in a file that
        // changed under the read say nothing of the file: the change does.
        if ((r.status == ReadResult::NotReadable || r.status == ReadResult::Truncated) && source_.changed())
            r = fail(ReadResult::Changed, readers::messages::kChanged);
        return r;
    }

private:
    ReadResult read();
    // Only status and message are set; the counts stay at their defaults.
    ReadResult fail(ReadResult::Status status, std::string message)
    {
        ReadResult r;
        r.status = status;
        r.message = std::move(message);
        return r;
    }
    void headerGroup(const Group& g);
    void endHeader();
    void blocksGroup(const Group& g);
    void openBlock(double x, double y);
    void closeBlock();

    Source& source_;
    GroupStream& tokens_;
    Context cx_;
    EntityReader entities_;

    // HEADER: the variable whose value groups follow.
    std::string variable_;
    // Makes endHeader hand the header over once, however many of its call sites are reached.
    bool headerSent_ = false;
    // TABLES.
    TableEntry entry_;
    // BLOCKS: a BLOCK's own groups until its first entity.
    enum class BlockState { Outside, Head, Body } block_ = BlockState::Outside;
    // blockName_ comes from group 2 and blockName3_ from group 3. Only the first of each is kept,
    // and the name from 2 is preferred.
    std::string blockName_, blockName3_;
    // The block's base point from groups 10 and 20; it is 0,0 when the BLOCK gives none.
    double blockX_ = 0, blockY_ = 0;
    // OBJECTS.
    bool wipeoutVariables_ = false;
    // The header is handed over before OBJECTS is read, so seeing the frame flag means read() must
    // send it a second time at the end.
    bool wipeoutFrameSeen_ = false;
    // Gets every group of OBJECTS. It is started with true only for a LAYOUT object.
    LayoutObject layout_;
    // An IMAGEDEF: its handle (5) and file (1), handed over at its end.
    bool imageDef_ = false;
    std::string imageDefHandle_, imageDefFile_;
    void endImageDef();
};

// An IMAGEDEF is handed over only when it had both a handle and a file. The handle is upper-cased
// as a key and the file name is decoded with the code page. The fields are reset in every case so
// the next object starts empty.
void SectionReader::endImageDef()
{
    if (imageDef_ && !imageDefHandle_.empty() && !imageDefFile_.empty())
        cx_.sink.addImageFile(upperKey(imageDefHandle_), cx_.decode(imageDefFile_));
    imageDef_ = false;
    imageDefHandle_.clear();
    imageDefFile_.clear();
}

// Group 9 names a variable, and later groups are read only when both the variable and the group
// code match. A repeated value group overwrites the earlier one, and unknown variables are
// ignored.
void SectionReader::headerGroup(const Group& g)
{
    if (g.code == 9) {
        variable_.assign(g.trimmed());
        return;
    }
    if (variable_ == "$ACADVER" && g.code == 1) {
        cx_.header.version.assign(g.trimmed());
        // The comparison is on strings. "AC1018" sorts before "AC1021" and keeps the code page,
        // while "AC1021" and "AC1024" switch the decoding to UTF-8.
        cx_.codePage.setUtf8(cx_.header.version >= "AC1021");
    } else if (variable_ == "$DWGCODEPAGE" && g.code == 3) {
        cx_.codePage.setPage(std::string(g.trimmed()));
    } else if (variable_ == "$LTSCALE" && g.code == 40) {
        const double v = g.realOr(1);
        // A value that does not parse gives 1, and a zero or negative one is also replaced by 1.
        cx_.header.linetypeScale = v > 0 ? v : 1;
    } else if (variable_ == "$PDMODE" && g.code == 70) {
        // The value is clamped to -1..255 before it is narrowed, so a huge value cannot overflow
        // the int.
        cx_.header.pointMode = int(std::clamp<long long>(g.integerOr(0), -1, 255));
    } else if (variable_ == "$PDSIZE" && g.code == 40) {
        cx_.header.pointSize = g.realOr(0);
    } else if (variable_ == "$LWDISPLAY" && g.code == 290) {
        cx_.header.lineweightDisplay = g.integerOr(0) != 0;
    } else if ((variable_ == "$PLIMMIN" || variable_ == "$PLIMMAX") && (g.code == 10 || g.code == 20)) {
        // Group 10 sets x and group 20 sets y of whichever limit the current variable names.
        drawing::Point2& p = variable_ == "$PLIMMIN" ? cx_.paperLimitsMin : cx_.paperLimitsMax;
        (g.code == 10 ? p.x : p.y) = g.realOr(0);
    }
}

// Called at HEADER's ENDSEC, on entering BLOCKS or ENTITIES, and at the end of the file. The sink
// therefore gets the header before any block or entity, even from a file with no HEADER.
void SectionReader::endHeader()
{
    if (headerSent_)
        return;
    headerSent_ = true;
    cx_.sink.setHeader(cx_.header);
}

// A sheet's block (*Paper_Space, *Paper_Space0...) holds that sheet's
// entities: they go to its bracket rather than to a block.
void SectionReader::openBlock(double x, double y)
{
    cx_.sendLayers();
    // The name is decoded from the file's code page before it is compared or handed over.
    const std::string name = cx_.decode(blockName_.empty() ? blockName3_ : blockName_);
    // The test is a case-insensitive starts-with. For example "*Paper_Space0" upper-cases to
    // "*PAPER_SPACE0", which starts with "*PAPER_SPACE", so it becomes a layout.
    if (upperKey(name).rfind("*PAPER_SPACE", 0) == 0) {
        cx_.layoutBlock = name;
        cx_.sink.beginLayout(name);
    } else {
        cx_.layoutBlock.clear();
        cx_.sink.beginBlock(name, {x, y});
    }
    block_ = BlockState::Body;
}

// A block still in Head, with no entity seen, is opened here so the sink sees an empty block. The
// pending entity is flushed before the end, and layoutBlock chooses between endLayout and
// endBlock.
void SectionReader::closeBlock()
{
    if (block_ == BlockState::Outside)
        return;
    if (block_ == BlockState::Head)
        openBlock(blockX_, blockY_);
    entities_.flush();
    if (cx_.layoutBlock.empty())
        cx_.sink.endBlock();
    else
        cx_.sink.endLayout();
    cx_.layoutBlock.clear();
    block_ = BlockState::Outside;
}

// Moves Outside to Head at BLOCK, Head to Body at the first entity, and back to Outside at ENDBLK.
// A BLOCK met without an ENDBLK first closes the one before it.
void SectionReader::blocksGroup(const Group& g)
{
    if (g.code == 0) {
        const std::string_view type = g.trimmed();
        if (type == "BLOCK") {
            closeBlock();
            block_ = BlockState::Head;
            blockName_.clear();
            blockName3_.clear();
            blockX_ = blockY_ = 0;
            return;
        }
        if (type == "ENDBLK") {
            closeBlock();
            return;
        }
        if (block_ == BlockState::Outside)
            return;   // an entity outside any block: nowhere to put it
        if (block_ == BlockState::Head) {
            double x = blockX_, y = blockY_;
            // A base point that is not finite is replaced by the origin before the block is begun.
            if (!std::isfinite(x) || !std::isfinite(y))
                x = y = 0;
            openBlock(x, y);
        }
        entities_.begin(type, true);
        return;
    }
    // In Head, only the name groups 2 and 3 and the base point groups 10 and 20 are used; other
    // groups are dropped.
    if (block_ == BlockState::Head) {
        switch (g.code) {
        case 2: if (blockName_.empty()) blockName_.assign(g.value); break;
        case 3: if (blockName3_.empty()) blockName3_.assign(g.value); break;
        case 10: blockX_ = g.realOr(0); break;
        case 20: blockY_ = g.realOr(0); break;
        default: break;
        }
        return;
    }
    if (block_ == BlockState::Body)
        entities_.group(g);
}

// Runs one loop over the groups, routing each to its section's handler. Only code 0 groups open,
// close or name sections.
ReadResult SectionReader::read()
{
    Group g;
    Section section = Section::None;
    bool sectionNameNext = false;
    bool first = true;
    bool sawEof = false;
    
    for (;;) {
        const Tokenizer::Status st = tokens_.next(g);
        if (st == Tokenizer::Status::Cancelled)
            return fail(ReadResult::Cancelled, {});
        if (st == Tokenizer::Status::Changed)
            return fail(ReadResult::Changed, readers::messages::kChanged);
        if (st == Tokenizer::Status::Error) {
            // An error on the very first group means the bytes are not DXF. A later error reports
            // where it happened, in binary or text terms, together with the tokenizer's message.
            if (first)
                return fail(ReadResult::NotReadable, messages::kNotDxf);
            return fail(ReadResult::NotReadable,
                        messages::at(tokens_.binary(), tokens_.position()) + tokens_.message() + ".");
        }
        if (st == Tokenizer::Status::End) {
            // No group at all is reported as an empty file when the source has no bytes, and as
            // not DXF otherwise.
            if (first)
                return fail(ReadResult::NotReadable, source_.size() == 0 ? readers::messages::kEmpty : messages::kNotDxf);
            break;
        }
        // The bulk of a file: the groups of entities.
        if (section == Section::Entities && g.code != 0 && !first) {
            entities_.group(g);
            continue;
        }
        if (first) {
            // A drawing starts with a comment or a section.
            first = false;
            cx_.binary = tokens_.binary();
            // The first group may be a 999 comment, a SECTION, or an EOF, which gives an empty
            // drawing.
            if (!(g.code == 999 || (g.code == 0 && (g.trimmed() == "SECTION" || g.trimmed() == "EOF"))))
                return fail(ReadResult::NotReadable, messages::kNotDxf);
        }
        if (g.code == 0) {
            const std::string_view v = g.trimmed();
            if (v == "EOF") {
                sawEof = true;
                break;   // what follows (transfer padding) is not read
            }
            // The group after SECTION names the section if it has code 2. If it does not, the flag
            // is cleared and that group falls through under the current section.
            if (v == "SECTION") {
                sectionNameNext = true;
                continue;
            }
            if (v == "ENDSEC") {
                if (section == Section::Header)
                    endHeader();
                if (section == Section::Tables)
                    entry_.finish(cx_), entry_.kind = TableEntry::None;
                if (section == Section::Blocks)
                    closeBlock();
                if (section == Section::Entities) {
                    entities_.flush();
                    cx_.closePaperSpace();
                }
                if (section == Section::Objects) {
                    layout_.finish(cx_);
                    endImageDef();
                }
                section = Section::None;
                continue;
            }
        }
        if (sectionNameNext) {
            sectionNameNext = false;
            if (g.code == 2) {
                section = sectionOf(g.trimmed());
                // Entering geometry closes the header and the last table entry and sends the
                // layers. This holds even when HEADER or TABLES lacked its ENDSEC.
                if (section == Section::Blocks || section == Section::Entities) {
                    endHeader();
                    entry_.finish(cx_);
                    entry_.kind = TableEntry::None;
                    cx_.sendLayers();
                }
                continue;
            }
        }
        switch (section) {
        case Section::Header:
            headerGroup(g);
            break;
        case Section::Tables:
            // Each code 0 group ends the previous entry. TABLE and ENDTAB start one with an empty
            // type, and only entries whose kind is not None take groups.
            if (g.code == 0) {
                entry_.finish(cx_);
                const std::string_view type = g.trimmed();
                entry_.start(type == "TABLE" || type == "ENDTAB" ? std::string_view() : type);
            } else if (entry_.kind != TableEntry::None) {
                entry_.group(g);
            }
            break;
        case Section::Blocks:
            blocksGroup(g);
            break;
        case Section::Entities:
            if (g.code == 0)
                entities_.begin(g.trimmed(), false);
            else
                entities_.group(g);
            break;
        case Section::Objects:
            // Every OBJECTS group goes both to layout_ and to the image and wipeout tracking
            // below, and a code 0 group ends both.
            if (g.code == 0) {
                layout_.finish(cx_);
                layout_.start(g.trimmed() == "LAYOUT");
            } else {
                layout_.group(g);
            }
            if (g.code == 0) {
                endImageDef();
                wipeoutVariables_ = g.trimmed() == "WIPEOUTVARIABLES";
                imageDef_ = g.trimmed() == "IMAGEDEF";
            } else if (wipeoutVariables_ && g.code == 70) {
                // A value that does not parse counts as 1, which turns the frame on.
                cx_.header.wipeoutFrame = g.integerOr(1) != 0;
                wipeoutFrameSeen_ = true;
            } else if (imageDef_ && g.code == 5 && imageDefHandle_.empty()) {
                // Only the first handle and the first file of an IMAGEDEF are kept.
                imageDefHandle_.assign(g.trimmed());
            } else if (imageDef_ && g.code == 1 && imageDefFile_.empty()) {
                imageDefFile_.assign(g.value);
            }
            break;
        case Section::None:
        case Section::Other:
            break;
        }
    }
    // The loop ended at the end of the groups without an EOF marker.
    if (!sawEof)
        return fail(ReadResult::Truncated, messages::kTruncated);
    if (source_.changed())
        return fail(ReadResult::Changed, readers::messages::kChanged);
    // Whatever the sections left open.
    endImageDef();
    endHeader();
    closeBlock();
    entities_.flush();
    layout_.finish(cx_);
    cx_.finishSheets();
    cx_.sendLayers();
    // This second send carries the frame flag from OBJECTS.
    if (wipeoutFrameSeen_)
        cx_.sink.setHeader(cx_.header);
    ReadResult r;
    r.skipped = cx_.skippedCount;
    r.invalid = cx_.invalidCount;
    r.skippedKinds.assign(cx_.skippedKinds.begin(), cx_.skippedKinds.end());
    return r;
}

}  // namespace

namespace {

ReadResult readGroups(Source& source, GroupStream& groups, drawing::Sink& sink)
{
    // UTF-16 text starts with its byte order mark.
    char head[2] = {};
    // A UTF-16 byte order mark (FF FE or FE FF) in the first two bytes is refused before any group
    // is read.
    if (source.size() >= 2 && source.read(0, head, 2) == 2 &&
        ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF'))) {
        ReadResult r;
        r.status = ReadResult::NotReadable;
        r.message = messages::kNotDxfUtf16;
        return r;
    }
    try {
        // The reader is built inside the try, so an allocation failure during construction or
        // reading becomes status Failed instead of escaping.
        SectionReader reader(source, groups, sink);
        return reader.run();
    } catch (const std::bad_alloc&) {
        ReadResult r;
        r.status = ReadResult::Failed;
        r.message = readers::messages::kNoMemory;
        return r;
    }
}

}  // namespace

ReadResult readSource(Source& source, drawing::Sink& sink, const std::function<bool(double)>& progress)
{
    // The groups are split and parsed on the calling thread.
    DirectGroups groups(source, progress);
    return readGroups(source, groups, sink);
}

ReadResult parseBuffer(const char* data, std::size_t size, drawing::Sink& sink)
{
    MemorySource source(data, size);
    // Without a progress callback the read cannot be cancelled.
    return readSource(source, sink, {});
}

ReadResult readFile(const std::string& path, drawing::Sink& sink, const std::function<bool(double)>& progress)
{
    FileSource::Open why = FileSource::Open::Ok;
    // errno is cleared so that cannotOpen sees only the error left by this open.
    errno = 0;
    const std::unique_ptr<FileSource> source = FileSource::open(path, why);
    if (!source) {
        ReadResult r;
        r.status = ReadResult::CannotOpen;
        r.message = readers::messages::cannotOpen(why == FileSource::Open::NotRegular, errno);
        return r;
    }
    // Small files are read on this thread alone. In larger ones a second
    // thread splits the bytes into groups and parses the numbers while this
    // one reads the entities and builds: the two halves cost about the same
    // (bench/README.md).
    constexpr unsigned long long kSecondThreadFrom = 1 << 20;
    // The threshold is 1 << 20 = 1,048,576 bytes. A file of 1,048,575 bytes is read directly,
    // while one of 1,048,576 bytes uses the second thread.
    if (source->size() < kSecondThreadFrom)
        return readSource(*source, sink, progress);
    ThreadedGroups groups(*source, progress);
    return readGroups(*source, groups, sink);
}

}  // namespace dxf
