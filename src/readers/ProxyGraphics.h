#pragma once
// The graphics an entity carries for programs that do not know its class:
// proxy entities, and the custom entities of vertical applications (walls,
// doors, pipes). Their writer stores a list of drawing primitives (lines,
// arcs, circles, polygons, texts, meshes) with property changes between
// them; a DXF file gives them as binary chunks of group 310, a DWG file as
// bytes inside the object. Both readers hand them to this one decoder.
//
// The bytes start with their total size and the number of primitives; each
// primitive then starts with its own size (those eight bytes included) and
// its type. Numbers are little-endian, reals IEEE doubles, strings padded
// to four bytes.

#include "drawing/Entities.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace readers {

struct ProxyResult {
    std::size_t drawn = 0;     // sink calls made
    bool malformed = false;    // the bytes ended or contradicted themselves part way
};

// Turns the primitives into sink calls, each with `props` as changed by the
// colour, layer, linetype, lineweight and fill switches met so far. A layer
// switch names a layer by its place in the layer table, which the readers
// hand to the sink in its order ("0" first): one past the `layers` the sink
// was given is ignored. `decode` turns an 8-bit string of the file's code
// page into UTF-8. Whatever the bytes, every number handed over is finite,
// every layer one the sink knows, and nothing is read outside
// [data, data + size).
ProxyResult drawProxyGraphics(const std::uint8_t* data, std::size_t size, const drawing::Props& props,
                              std::uint32_t layers, drawing::Sink& sink,
                              const std::function<std::string(const std::string&)>& decode);

}  // namespace readers
