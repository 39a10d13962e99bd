#pragma once
// Private to the reader: a Sink that keeps the calls it is given, in their
// order, and hands them to another Sink later. Entities decoded on a second
// thread wait here until the caller's thread hands them over in the file's
// order (the model's Sink is not thread-safe, and the order of entities is
// their draw order).
//
// Each kind of entity has a vector of its own, so that a recorder cleared and
// used again keeps its storage, down to the vertices of its polylines: an
// entity is copied over one of the calls before; the rare calls that are no
// entity are kept as closures.

#include "drawing/Entities.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace dwg {

class SinkRecorder : public drawing::Sink {
public:
    void setHeader(const drawing::Header& h) override;
    void addLinetype(const drawing::Linetype& l) override;
    void addLayer(const drawing::Layer& l) override;
    void beginBlock(const std::string& name, drawing::Point2 base) override;
    void endBlock() override;
    void add(const drawing::Props& p, const drawing::Line& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Polyline& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Circle& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Arc& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Ellipse& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Spline& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::PointMark& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Solid& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Hatch& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Text& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Insert& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Face3D& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Mesh& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::XLine& e) override { keep(p, e); }
    void add(const drawing::Props& p, const drawing::Image& e) override { keep(p, e); }
    void addImageFile(const std::string& definition, const std::string& file) override;
    void beginLayout(const std::string& block) override;
    void endLayout() override;
    void addViewport(const drawing::Props& p, const drawing::Viewport& v) override;
    void addLayout(const drawing::Layout& l) override;

    // Every call kept, in its order, to `to`.
    void replay(drawing::Sink& to) const;
    // Forgets the calls; the storage stays for the next use.
    void clear();
    bool empty() const { return order_.empty(); }
    // Trades calls and storage with `other`.
    void swap(SinkRecorder& other);

private:
    using Shapes = std::tuple<std::vector<drawing::Line>, std::vector<drawing::Polyline>, std::vector<drawing::Circle>,
                              std::vector<drawing::Arc>, std::vector<drawing::Ellipse>, std::vector<drawing::Spline>,
                              std::vector<drawing::PointMark>, std::vector<drawing::Solid>,
                              std::vector<drawing::Hatch>, std::vector<drawing::Text>, std::vector<drawing::Insert>,
                              std::vector<drawing::Face3D>, std::vector<drawing::Mesh>, std::vector<drawing::XLine>,
                              std::vector<drawing::Image>>;
    static constexpr std::uint8_t kOther = std::tuple_size<Shapes>::value;

    // One call: the vector it sits in (kOther: a closure) and its place there.
    struct Entry {
        std::uint8_t kind;
        std::uint32_t at;
    };

    template <std::size_t K, class S>
    static constexpr std::uint8_t kindOf()
    {
        if constexpr (std::is_same_v<std::tuple_element_t<K, Shapes>, std::vector<S>>)
            return std::uint8_t(K);
        else
            return kindOf<K + 1, S>();
    }

    template <class S>
    void keep(const drawing::Props& p, const S& s)
    {
        constexpr std::uint8_t kind = kindOf<0, S>();
        auto& list = std::get<kind>(shapes_);
        std::uint32_t& used = used_[kind];
        order_.push_back({kind, used});
        props_.push_back(p);
        if (used < list.size())
            list[used] = s;
        else
            list.push_back(s);
        ++used;
    }
    void other(std::function<void(drawing::Sink&)> call);

    template <std::size_t K>
    void replayOne(const Entry& e, const drawing::Props& p, drawing::Sink& to) const;

    std::vector<Entry> order_;
    std::vector<drawing::Props> props_;   // one per entry (unused for closures)
    Shapes shapes_;
    // How many of each kind's vector hold calls; those after them are kept
    // for their storage.
    std::uint32_t used_[kOther] = {};
    std::vector<std::function<void(drawing::Sink&)>> others_;
};

}  // namespace dwg
