#pragma once
// Private to the reader: the drawing read from its sections. The header
// variables, classes and handle map first; then the tables (linetypes,
// layers, text styles, block records) from their control objects; then
// every block's entities and model space's, each found through its owner
// (the block record's list), never by a scan of the objects, and handed to
// the sink in the order the DXF reader gives them; last the sheets (their
// viewports and LAYOUT objects, Sheets.cpp).

#include "dwg/HandleSet_p.h"
#include "dwg/Object_p.h"
#include "dwg/Parts_p.h"
#include "drawing/Entities.h"
#include "readers/CodePage.h"
#include "readers/ReadResult.h"

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dwg {

struct TextStyle {
    double widthFactor = 1;
    double oblique = 0;   // radians
    std::string font;     // the family the style names, else its font file
    bool bold = false, italic = false;
};

struct BlockRecord {
    std::uint64_t handle = 0;
    std::string name;
    drawing::Point2 base;
    bool xref = false;
    bool anonymous = false;
    // The entities: R13-R2000 a chain from the first to the last by their
    // links, R2004 on a list.
    std::uint64_t firstEntity = 0, lastEntity = 0;
    std::vector<std::uint64_t> entities;
};

// The children a complex entity owns (vertices, attributes): the same two
// forms as a block's entities, ended by a SEQEND.
struct Owned {
    std::uint64_t owner = 0;   // the complex entity: its children name it
    std::uint64_t first = 0, last = 0;
    std::vector<std::uint64_t> list;
};

// Where byte `within` of `part` lies, for a message: its byte in the file
// where the sections are read in place (R13-R2000), else its byte in the
// named decompressed section.
std::string placeOf(const Sections& s, const Bytes& part, std::size_t within, const char* section);

class Decoder;

// A block's entities in their order, each opened with its common part read
// and found to be the block's (EntityWalk.cpp): R2004 on from the block
// record's list, before that along the chain of links from the first entity,
// and where the chain breaks, back from the last. An entity met before (in
// this block or another) is not given again.
class EntityWalk {
public:
    EntityWalk(Decoder& d, const BlockRecord& record);
    // The next entity into `o`; false at the end and once the read is
    // cancelled.
    bool next(Object& o);

private:
    bool visit(std::uint64_t h, Object& o);
    bool nextInChain(Object& o);

    Decoder& d_;
    const BlockRecord& record_;
    const bool model_, paper_;
    enum class Stage { List, Chain, Tail, Done } stage_;
    std::size_t at_ = 0, steps_ = 0;
    std::uint64_t h_ = 0;
    std::vector<std::uint64_t> tail_;   // the chain's end, found back from the last entity
};

class Decoder {
public:
    Decoder(const Sections& sections, drawing::Sink& sink, const std::function<bool(double)>& progress);

    // Reads everything into the sink. A failure of the parts read before the
    // objects ends the read; a damaged object is counted and skipped.
    readers::ReadResult run();

    drawing::Sink& sink;
    Version version() const { return s_.version; }
    // The entities being decoded belong to a block (not to model space or
    // a sheet).
    bool inBlock() const { return inBlock_; }
    // MTEXTs announced as further columns of one before them (files before
    // R2018), by handle, until they come: the column settings each takes.
    // Kept by the thread that walks the entities, so that what a column
    // takes does not depend on which thread decodes it, nor with which
    // other entities (ParallelDecode.cpp).
    std::unordered_map<std::uint64_t, drawing::TextColumns> linkedColumns;
    // Called for each entity as the walk opens it, in the file's order: an
    // MTEXT that lists further columns notes what each takes; one listed
    // before gets that in `o.columnsOfMain` (Entities_Text.cpp).
    void noteColumnLinks(Object& o);

    // Opens the object with this handle and reads its common part; false
    // when the map lacks it or it is damaged.
    bool open(std::uint64_t handle, Object& o, bool entity);
    // The entity's layer, colour and linetype for the sink; false for an
    // invisible entity, which is not drawn.
    bool startProps(const Object& o, drawing::Props& p);
    const TextStyle& style(std::uint64_t handle) const;
    // The name of the block a block record handle names ("" if none).
    std::string blockName(std::uint64_t record) const;
    // Visits the children in order, each opened as an entity; stops at the
    // SEQEND, at a child of another owner, at a handle seen before and after
    // as many steps as there are objects.
    void forEachOwned(const Owned& owned, const std::function<void(Object&)>& visit);
    // R2004 on: a list of `count` handles from the handle stream, bounded by
    // the bits left in it.
    static bool readHandleList(Object& o, std::uint32_t count, std::vector<std::uint64_t>& out);

    void notDrawn(const std::string& kind);
    void invalid() { ++invalid_; }
    // The DXF name of an object's kind (class name for types from 500).
    std::string kindName(int type) const;
    bool isEntityType(int type) const;

    std::string decode(const std::string& bytes) { return codePage_.toUtf8(bytes); }

private:
    bool readTables(std::string& error);
    bool readControl(std::uint64_t handle, int type, std::vector<std::uint64_t>& entries, std::string& error);
    void readLinetypes(const std::vector<std::uint64_t>& entries);
    void readLayers(const std::vector<std::uint64_t>& entries);
    void readStyles(const std::vector<std::uint64_t>& entries);
    // The wipeout frame flag, from the WIPEOUTVARIABLES object the root
    // dictionary names; false when there is none.
    bool readWipeoutFrame(bool& frame);
    bool readBlockRecord(std::uint64_t handle, BlockRecord& out);
    void sendBlock(const BlockRecord& record, bool withEntities);
    void decodeEntities(const BlockRecord& record);
    void decodeEntity(Object& o);
    bool tick();
    // The colour a colour book's colour object holds; `out` unchanged when
    // the object is not one.
    void bookColour(std::uint64_t handle, CmColour& out);

    // Decoding on both cores (ParallelDecode.cpp). A helper decoder decodes
    // entities the caller's walk opened into a Sink of its own; it shares the
    // tables read before, never calls `progress`, and stops once `stop` is set.
    Decoder(const Decoder& caller, drawing::Sink& sink, const std::atomic<bool>& stop);
    // The rest of the walk's entities, in chunks that both cores decode, each
    // into a recorder of its own, while the caller's thread opens the next
    // ones and hands the decoded ones to the sink in the file's order.
    // `first` holds the entities opened so far.
    void decodeInChunks(EntityWalk& walk, std::vector<Object>& first);
    friend class EntityWalk;

    // Sheets (Sheets.cpp). A dictionary's entries, by name, in its order.
    bool readDictionary(std::uint64_t handle, std::vector<std::pair<std::string, std::uint64_t>>& entries);
    bool readLayout(std::uint64_t handle, drawing::Layout& l);
    // The sheets' LAYOUT objects, in the order of the ACAD_LAYOUT dictionary.
    void readLayouts();
    // A VIEWPORT of the sheet whose entities are being read, kept for the end.
    void decodeViewport(Object& o);
    // The outline of the entity `handle` names, as `vp`'s clip; unchanged
    // when it is no closed curve.
    void followClip(std::uint64_t handle, drawing::Viewport& vp);
    // Each sheet's viewports in its bracket, then the layouts.
    void sendSheets();

    const Sections& s_;
    const std::function<bool(double)>& progress_;
    HeaderVariables header_;
    std::vector<ClassEntry> classes_;
    ObjectMap map_;
    const ObjectMap* objects_ = &map_;   // a helper's: the caller's map
    readers::CodePage codePage_;

    std::unordered_map<std::uint64_t, std::uint32_t> layers_;     // handle -> sink index
    std::unordered_map<std::uint64_t, std::uint32_t> linetypes_;  // handle -> sink index or ByLayer/ByBlock
    std::unordered_map<std::uint64_t, TextStyle> styles_;
    std::unordered_map<std::uint64_t, std::string> blockNames_;
    HandleSet decoded_;   // entities handed over or skipped once

    struct PendingViewport {
        std::string block;
        drawing::Props props;
        drawing::Viewport viewport;
        std::uint64_t clip = 0;   // the entity it is cut to, where it is cut
    };
    std::string sheet_;   // the block of the sheet whose entities are read, else ""
    std::map<std::string, int> viewportCounts_;
    std::vector<PendingViewport> viewports_;
    std::vector<drawing::Layout> layouts_;

    std::size_t skipped_ = 0, invalid_ = 0;
    std::set<std::string> skippedKinds_;
    std::vector<std::string> kindsInOrder_;   // a helper's: skippedKinds_ as first met
    std::size_t visited_ = 0;
    bool cancelled_ = false;
    bool inBlock_ = false;
    const std::atomic<bool>* stop_ = nullptr;   // set for a helper
};

}  // namespace dwg
