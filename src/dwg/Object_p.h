#pragma once
// Private to the reader: one object of the objects section opened for
// reading (format description §20.1, §20.2). Its data, its strings (R2007
// on: a stream of their own at the end of the data) and its handles each
// have a reader bounded by the object; the common part every object and
// every entity starts with is read on opening, so a decoder of a kind reads
// only what is its own.

#include "dwg/BitReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace drawing {
struct TextColumns;
}

namespace dwg {

// Fixed object type numbers (§20.3).
namespace type {
enum : int {
    Text = 1, Attrib = 2, Attdef = 3, Block = 4, EndBlk = 5, SeqEnd = 6, Insert = 7, MInsert = 8,
    Vertex2D = 10, Vertex3D = 11, VertexMesh = 12, VertexPface = 13, VertexPfaceFace = 14,
    Polyline2D = 15, Polyline3D = 16, Arc = 17, Circle = 18, Line = 19,
    DimOrdinate = 20, DimLinear = 21, DimAligned = 22, DimAng3Pt = 23, DimAng2Ln = 24, DimRadius = 25,
    DimDiameter = 26, Point = 27, Face3D = 28, PolylinePface = 29, PolylineMesh = 30, Solid = 31,
    Trace = 32, Shape = 33, Viewport = 34, Ellipse = 35, Spline = 36, Region = 37, Solid3D = 38,
    Body = 39, Ray = 40, XLine = 41, Dictionary = 42, OleFrame = 43, MText = 44, Leader = 45,
    Tolerance = 46, MLine = 47, BlockControl = 48, BlockHeader = 49, LayerControl = 50, Layer = 51,
    StyleControl = 52, Style = 53, LtypeControl = 56, Ltype = 57, VportControl = 64, Vport = 65,
    AppIdControl = 66, AppId = 67, DimStyleControl = 68, DimStyle = 69, Ole2Frame = 74,
    LwPolyline = 77, Hatch = 78, XRecord = 79, Layout = 82,
    // Types from 500 on are classes (§20.3): type − 500 indexes the list.
    FirstClass = 500,
};
}

// The extended data of one application (§28), as a range of the data stream.
struct ExtendedData {
    std::uint64_t app = 0;
    std::size_t bitStart = 0;   // first data byte, in bits from the object's start
    std::size_t bytes = 0;
};

// §20.1: the string stream of an object (or of the header or classes from
// R2007 on) that ends at `endBit` bits from `start`: `strings` covers it, or
// is empty when the stream's bit says there are no strings. False when the
// sizes it gives do not fit.
bool findStringStream(const std::uint8_t* start, std::size_t endBit, Version version, BitReader& strings);

// One item of extended data (§28) as its DXF group: code 1000 + its code
// byte; the value in the member its kind uses.
struct ExtendedItem {
    int code = 0;
    std::string text;        // 1000 (UTF-8)
    long long integer = 0;   // 1070, 1071
    double real = 0;         // 1040..1042
    // 1005: the handle's 8 bytes, read first byte highest and first byte
    // lowest. The format description does not give their order; a handle
    // read the wrong way round is far beyond any handle of its file.
    std::uint64_t handle[2] = {0, 0};
};

class Object;
// Calls `visit` for each item of the object's extended data, application
// by application, until it returns false. Stops at a code whose size is
// not known.
void forEachExtendedItem(Object& o, const std::function<bool(const ExtendedItem&)>& visit);

class Object {
public:
    // Opens the object at byte `offset` of `objects`: reads its size, type and
    // common part. False (with `why`) when the object does not fit or its
    // common part cannot be read; `isEntity` says which common part to read.
    bool open(const Bytes& objects, std::size_t offset, Version version, std::string& why);
    // After open(): reads the common part of an entity or of an object; the
    // decision needs the type, which open() reads first.
    bool readCommon(bool isEntity);

    int type = 0;
    std::uint64_t handle = 0;
    std::size_t offset = 0;   // in the objects section
    std::size_t size = 0;     // bytes after the size field, without the CRC

    BitReader data;
    BitReader handles;
    // TV strings: a stream of their own from R2007 on, else the data itself.
    BitReader& strings() { return splitStrings_ ? strings_ : data; }
    std::string text();   // TV, as UTF-8 (needs `decode` for 8-bit texts)
    std::uint64_t ref() { return handles.handle().absolute(handle); }
    bool failed() const { return data.failed() || handles.failed() || (splitStrings_ && strings_.failed()); }

    std::vector<ExtendedData> eed;

    // Common entity part (§20.4.1, §20.4.2).
    unsigned entityMode = 0;   // 0: an owner handle follows; 1 paper space; 2 model space
    std::uint32_t reactors = 0;
    bool hasXdictionary = true;
    bool noLinks = true;
    CmColour colour;
    double linetypeScale = 1;
    unsigned linetypeFlags = 0;   // 0 ByLayer, 1 ByBlock, 2 Continuous, 3 a handle
    bool invisible = false;
    unsigned lineweightCode = 29;   // R2000+ (Lineweight_p.h); ByLayer before
    std::uint64_t owner = 0, layer = 0, linetype = 0, previous = 0, next = 0;
    std::uint64_t colourBook = 0;   // R2004+: the colour object of a colour book's colour
    // The graphics the entity carries for programs that do not know its
    // kind (§20.4.1): where they start, in bits from the object's start, and
    // their size; no bytes when it carries none.
    std::size_t graphicsBit = 0, graphicsBytes = 0;
    std::vector<std::uint8_t> graphics() const;   // the bytes; empty when they cannot be read

    // An MTEXT that holds a further column of one met before it: the column
    // settings it takes from that one (Decoder::noteColumnLinks), else null.
    std::shared_ptr<const drawing::TextColumns> columnsOfMain;

    // Decodes 8-bit texts (before R2007) to UTF-8; set by the decoder.
    std::string (*decode)(const std::string&, void*) = nullptr;
    void* decodeContext = nullptr;

private:
    friend void forEachExtendedItem(Object&, const std::function<bool(const ExtendedItem&)>&);
    bool readEed();
    BitReader strings_;
    bool splitStrings_ = false;
    Version version_ = Version::R2000;
    const std::uint8_t* start_ = nullptr;   // the first byte after the size field(s)
    std::size_t handleBits_ = 0;            // R2010+: the handle stream's size
};

}  // namespace dwg
