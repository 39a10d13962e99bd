#pragma once
// Private to the reader: what the table sections leave for the entities
// (layers, linetypes, text styles, block names by handle, the code page),
// and the counts of what could not be drawn.

#include "TextDecode.h"
#include "readers/CodePage.h"
#include "drawing/Entities.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dxf {

// Names compare as CAD programs compare them: without regard to ASCII case.
std::string upperKey(std::string_view s);

struct TextStyle {
    double widthFactor = 1;
    double oblique = 0;   // radians
    std::string font;     // family when the style names one, else the font file
    bool bold = false, italic = false;
};

class Context {
public:
    explicit Context(drawing::Sink& sink) : sink(sink) {}

    drawing::Sink& sink;
    readers::CodePage codePage;
    bool binary = false;   // a binary DXF file: binary groups (310...) hold raw bytes, not hex
    drawing::Header header;

    // Layers: held back until the first block or entity so that "0" comes
    // first; a layer an entity names that the table lacks is made then.
    void tableLayer(drawing::Layer layer, std::string_view linetypeName);
    void sendLayers();
    std::uint32_t layer(std::string_view raw);
    bool isLastLayer(std::string_view raw) const { return hasLastLayer_ && raw == lastLayerRaw_; }
    std::uint32_t lastLayer() const { return lastLayer_; }

    // Linetypes by name; ByLayer and ByBlock are references, not entries.
    void tableLinetype(drawing::Linetype lt);
    std::uint32_t linetype(std::string_view raw);

    std::unordered_map<std::string, TextStyle> styles;   // by upper-case name
    const TextStyle& style(std::string_view raw);

    std::unordered_map<std::string, std::string> blockRecords;   // handle -> block name
    std::unordered_map<std::string, std::string> layerHandles;   // upper-case handle -> layer name (raw)

    // Sheets (SheetObjects.cpp). In BLOCKS, `layoutBlock` names the sheet
    // block being read ("" in any other block); in ENTITIES, entities
    // flagged as paper space go to the active sheet's bracket.
    std::string layoutBlock;
    void paperSpace(bool paper);
    void closePaperSpace();
    // Viewports wait for the end of the read, when the layers they freeze
    // and the outlines they are cut to are known by handle.
    struct PendingViewport {
        std::string block;
        drawing::Props props;
        drawing::Viewport viewport;
        std::vector<std::string> frozen;   // layer handles
        std::string clip;                  // the clip entity's handle
    };
    std::vector<PendingViewport> viewports;
    // Outlines of paper-space entities a viewport may be cut to, by handle:
    // a closed polyline or circle as vertices, or an ellipse or closed spline
    // as it is (see drawing::Viewport::clip).
    struct Outline {
        std::vector<drawing::Vertex> vertices;
        std::optional<drawing::Ellipse> ellipse;
        std::optional<drawing::Spline> spline;
    };
    std::unordered_map<std::string, Outline> outlines;
    std::vector<drawing::Layout> layouts;
    bool paperEntities = false;   // something was read in paper space
    drawing::Point2 paperLimitsMin{0, 0}, paperLimitsMax{0, 0};   // $PLIMMIN, $PLIMMAX
    // Hands over the sheets: viewports in their sheets' brackets, then the
    // layouts (one made from the paper limits when the file has none).
    void finishSheets();

    std::string decode(std::string_view bytes) { return codePage.toUtf8(std::string(bytes)); }
    // How many layers the sink has been given.
    std::uint32_t layerCount() const { return layerCount_; }

    // What is not drawn: kinds not drawn (by name) and invalid data.
    void notDrawn(std::string_view kind);
    void invalid() { ++invalidCount; }
    std::size_t skippedCount = 0, invalidCount = 0;
    std::set<std::string> skippedKinds;

private:
    std::vector<std::pair<drawing::Layer, std::string>> tableLayers_;
    std::unordered_map<std::string, std::size_t> tableLayerAt_;   // upper-case name -> index
    bool layersSent_ = false;
    std::unordered_map<std::string, std::uint32_t> layerIndex_;
    std::uint32_t layerCount_ = 0;
    std::string lastLayerRaw_;
    std::uint32_t lastLayer_ = 0;
    bool hasLastLayer_ = false;

    std::unordered_map<std::string, std::uint32_t> linetypeIndex_;
    std::uint32_t linetypeCount_ = 1;   // 0 is Continuous
    std::string lastLinetypeRaw_;
    std::uint32_t lastLinetype_ = drawing::kLinetypeByLayer;
    bool hasLastLinetype_ = false;

    bool paperOpen_ = false;
};

}  // namespace dxf
