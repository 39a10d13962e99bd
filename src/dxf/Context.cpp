/*
 * Keeps what the table sections leave for entities. Table layers are buffered until sendLayers,
 * which the first layer lookup triggers; it sends them with "0" first and numbers them in that
 * order. Layer names missing from the table are added later with defaults. layer and linetype
 * cache the last raw name they resolved, and linetype indices follow table order.
 */
#include "Context_p.h"

#include "core/AsciiCase.h"

#include <algorithm>

namespace dxf {

std::string upperKey(std::string_view s)
{
    return upperAscii(s);
}

void Context::tableLayer(drawing::Layer layer, std::string_view linetypeName)
{
    if (layersSent_)
        return;   // a layer table after the entities would renumber them
    // A name given twice keeps its first place and its last settings.
    const auto [at, added] = tableLayerAt_.emplace(upperKey(layer.name), tableLayers_.size());
    if (!added) {
        tableLayers_[at->second] = {std::move(layer), std::string(linetypeName)};
        return;
    }
    // A new name's slot is tableLayers_.size() before this push, which is the index recorded for
    // it above.
    tableLayers_.emplace_back(std::move(layer), std::string(linetypeName));
}

void Context::sendLayers()
{
    if (layersSent_)
        return;
    layersSent_ = true;
    // For example, table order A, 0, B is sent as 0, A, B with indices 0, 1, 2; without a "0", a
    // default one is inserted at the front.
    auto zero = std::find_if(tableLayers_.begin(), tableLayers_.end(),
                             [](const auto& l) { return l.first.name == "0"; });
    std::pair<drawing::Layer, std::string> first;
    first.first.name = "0";
    if (zero != tableLayers_.end()) {
        first = std::move(*zero);
        tableLayers_.erase(zero);
    }
    tableLayers_.insert(tableLayers_.begin(), std::move(first));
    for (auto& [l, lt] : tableLayers_) {
        const std::uint32_t t = linetype(lt);
        // A layer's own linetype is never ByLayer or ByBlock; both become Continuous.
        l.linetype = t == drawing::kLinetypeByLayer || t == drawing::kLinetypeByBlock ? drawing::kLinetypeContinuous : t;
        sink.addLayer(l);
        layerIndex_.emplace(upperKey(l.name), layerCount_++);
    }
    tableLayers_.clear();
    tableLayers_.shrink_to_fit();
    tableLayerAt_.clear();
}

std::uint32_t Context::layer(std::string_view raw)
{
    // The cache compares the undecoded bytes, so a run of entities on one layer skips decoding and
    // hashing.
    if (hasLastLayer_ && raw == lastLayerRaw_)
        return lastLayer_;
    sendLayers();
    // An empty name means layer "0".
    const std::string name = raw.empty() ? std::string("0") : decode(raw);
    const std::string key = upperKey(name);
    std::uint32_t index;
    if (auto it = layerIndex_.find(key); it != layerIndex_.end()) {
        index = it->second;
    } else {
        // Layers missing from the table exist with default properties.
        drawing::Layer l;
        l.name = name;
        sink.addLayer(l);
        index = layerCount_++;
        layerIndex_.emplace(key, index);
    }
    lastLayerRaw_.assign(raw);
    lastLayer_ = index;
    hasLastLayer_ = true;
    return index;
}

void Context::tableLinetype(drawing::Linetype lt)
{
    const std::string key = upperKey(lt.name);
    // Reserved names and repeats are ignored, so the first definition of a name wins, unlike
    // layers.
    if (key == "BYLAYER" || key == "BYBLOCK" || key == "CONTINUOUS" || linetypeIndex_.count(key))
        return;
    linetypeIndex_.emplace(key, linetypeCount_++);
    sink.addLinetype(lt);
}

std::uint32_t Context::linetype(std::string_view raw)
{
    if (hasLastLinetype_ && raw == lastLinetypeRaw_)
        return lastLinetype_;
    const std::string key = upperKey(raw);
    std::uint32_t index = drawing::kLinetypeContinuous;
    if (key.empty() || key == "BYLAYER")
        index = drawing::kLinetypeByLayer;
    else if (key == "BYBLOCK")
        index = drawing::kLinetypeByBlock;
    else if (auto it = linetypeIndex_.find(key); it != linetypeIndex_.end())
        index = it->second;
    // An unknown linetype is drawn solid, as CAD programs show it.
    lastLinetypeRaw_.assign(raw);
    lastLinetype_ = index;
    hasLastLinetype_ = true;
    return index;
}

const TextStyle& Context::style(std::string_view raw)
{
    static const TextStyle kStandard;
    // An empty name looks up STANDARD. A name that is not found gets the default style, held
    // static so the returned reference outlives the call.
    const auto it = styles.find(upperKey(raw.empty() ? std::string_view("STANDARD") : raw));
    return it == styles.end() ? kStandard : it->second;
}

void Context::notDrawn(std::string_view kind)
{
    // Every call is counted, but at most 64 distinct kinds are named; any new kind after that is
    // only counted.
    ++skippedCount;
    // The report names each kind once; a group 0 with nothing after it
    // names none.
    if (skippedKinds.size() < 64)
        skippedKinds.emplace(kind.empty() ? std::string_view("(unnamed)") : kind);
}

}  // namespace dxf
