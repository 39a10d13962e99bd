#pragma once
// Test oracle: libdxflib's reading of a file, turned into the same Sink calls
// the viewer's own reader makes, so the tests can compare the two readers.
//
// libdxflib's callbacks turned into Sink calls: layers first with "0" at
// index 0, colours resolved to what the entity asks for, object coordinates
// (extrusion (0,0,-1)) mirrored into the plane, angles in radians, texts in
// UTF-8. Entities that come in several callbacks (polylines, splines,
// hatches, leaders) are gathered and handed over once complete. Entities of
// kinds not drawn are counted.

#include "dxf/TextDecode.h"
#include "readers/CodePage.h"
#include "drawing/Entities.h"

#include <dxflib/dl_creationadapter.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace dxf {

class Adapter : public DL_CreationAdapter {
public:
    explicit Adapter(drawing::Sink& sink);
    // Hands over what is still gathered; called once the library is done.
    void finish();
    std::uint64_t skipped() const { return skipped_; }
    // Whether entities skipped inside blocks count (a reader of the second
    // half of a file reads the blocks only for their names).
    void setCountBlocks(bool count) { countBlocks_ = count; }

    void processCodeValuePair(unsigned int code, const std::string& value) override;
    void setVariableString(const std::string& key, const std::string& value, int code) override;

    void addLayer(const DL_LayerData& data) override;
    void addBlock(const DL_BlockData& data) override;
    void endBlock() override;

    void addPoint(const DL_PointData& data) override;
    void addLine(const DL_LineData& data) override;
    void addArc(const DL_ArcData& data) override;
    void addCircle(const DL_CircleData& data) override;
    void addEllipse(const DL_EllipseData& data) override;
    void addPolyline(const DL_PolylineData& data) override;
    void addVertex(const DL_VertexData& data) override;
    void endSequence() override;
    void addSpline(const DL_SplineData& data) override;
    void addControlPoint(const DL_ControlPointData& data) override;
    void addFitPoint(const DL_FitPointData& data) override;
    void addKnot(const DL_KnotData& data) override;
    void addInsert(const DL_InsertData& data) override;
    void addSolid(const DL_SolidData& data) override;
    void addTrace(const DL_TraceData& data) override;
    void addText(const DL_TextData& data) override;
    void addAttribute(const DL_AttributeData& data) override;
    void addMText(const DL_MTextData& data) override;
    void addMTextChunk(const std::string& text) override;
    void addDimAlign(const DL_DimensionData& data, const DL_DimAlignedData& edata) override;
    void addDimLinear(const DL_DimensionData& data, const DL_DimLinearData& edata) override;
    void addDimRadial(const DL_DimensionData& data, const DL_DimRadialData& edata) override;
    void addDimDiametric(const DL_DimensionData& data, const DL_DimDiametricData& edata) override;
    void addDimAngular(const DL_DimensionData& data, const DL_DimAngular2LData& edata) override;
    void addDimAngular3P(const DL_DimensionData& data, const DL_DimAngular3PData& edata) override;
    void addDimOrdinate(const DL_DimensionData& data, const DL_DimOrdinateData& edata) override;
    void addLeader(const DL_LeaderData& data) override;
    void addLeaderVertex(const DL_LeaderVertexData& data) override;
    void addHatch(const DL_HatchData& data) override;
    void addHatchLoop(const DL_HatchLoopData& data) override;
    void addHatchEdge(const DL_HatchEdgeData& data) override;

    // The kind of entity a group 0 names, as far as this reader cares.
    enum class Kind : std::uint8_t { Other, Drawn, Vertex, Attrib, Dimension, MText, Silent, Section, EndSection };

private:
    // How an entity's object coordinates map to the drawing plane.
    enum class Ocs : std::uint8_t { Plain, Mirror, Tilted };
    Ocs ocs();
    // Starts an entity: hands over what was gathered, fills in its props;
    // false when the entity is not drawn (paper space).
    bool begin(drawing::Props& props);
    void flushPending();
    void flushLayers();
    std::uint32_t layerIndex(const std::string& name);
    drawing::Colour colour() const;
    std::string decode(const std::string& bytes) { return codePage_.toUtf8(bytes); }
    void addTextLike(const DL_TextData& data);
    void addDimension(const DL_DimensionData& data, const drawing::Point2* ext1, const drawing::Point2* ext2,
                      double angle);
    void skip()
    {
        if (countBlocks_ || !inBlock_)
            ++skipped_;
    }

    drawing::Sink& sink_;
    readers::CodePage codePage_;
    std::uint64_t skipped_ = 0;
    bool countBlocks_ = true;
    bool inBlock_ = false;
    bool layoutBlock_ = false;   // the block is a sheet's (*Paper_Space...)

    // The group stream: what the entity being read has shown so far, and
    // what the entity the library is handing over now had shown.
    struct Seen {
        Kind kind = Kind::Other;
        int flags70 = 0;
        std::string name2;
        std::string angle50;   // MTEXT: the library's reading of it varies
    };
    Seen reading_, handed_;
    bool sectionCounts_ = false;   // inside BLOCKS or ENTITIES
    bool sectionNameNext_ = false;

    // Layers are held back until the first block or entity so that "0"
    // comes first.
    std::vector<drawing::Layer> tableLayers_;
    bool layersSent_ = false;
    std::unordered_map<std::string, std::uint32_t> layerIndex_;
    std::uint32_t layerCount_ = 0;
    std::string lastLayerName_;
    std::uint32_t lastLayer_ = 0;
    bool hasLastLayer_ = false;

    // The entity being gathered over several callbacks.
    enum class Pending : std::uint8_t { None, Polyline, Spline, Leader, Hatch, Mesh };
    Pending pending_ = Pending::None;
    drawing::Props pendingProps_;
    Ocs pendingOcs_ = Ocs::Plain;
    bool pendingWorld_ = false;      // vertices in world coordinates (3-D polyline)
    std::uint32_t pendingCount_ = 0; // vertices announced (LWPOLYLINE), 0: until SEQEND
    drawing::Polyline polyline_;
    drawing::Spline spline_;
    drawing::Hatch hatch_;
    // The hatch's loops as libdxflib gives them, vertices with bulges.
    std::vector<std::vector<drawing::Vertex>> hatchLoops_;
    bool splineRational_ = false;
    std::string mtextChunks_;
};

// Reads DXF bytes with libdxflib into `sink`; returns the entities of kinds
// not drawn.
std::size_t readWithLibrary(const char* data, std::size_t size, drawing::Sink& sink);

}  // namespace dxf
