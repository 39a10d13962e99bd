/*
 * Records Sink calls to hand them to another Sink later, in the same order. Entity calls are
 * copied by keep into their kind's vector, and other calls become closures via other(). Each call
 * adds one Entry to order_ and one Props to props_. replay walks both side by side and dispatches
 * each entry by its kind.
 */
#include "dwg/SinkRecorder_p.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace dwg {

void SinkRecorder::other(std::function<void(drawing::Sink&)> call)
{
    // The entry's place is the closure's index in others_. The empty Props keeps props_
    // one-for-one with order_, which replay relies on.
    order_.push_back({kOther, std::uint32_t(others_.size())});
    props_.emplace_back();
    others_.push_back(std::move(call));
}

void SinkRecorder::setHeader(const drawing::Header& h)
{
    other([h](drawing::Sink& s) { s.setHeader(h); });
}

void SinkRecorder::addLinetype(const drawing::Linetype& l)
{
    other([l](drawing::Sink& s) { s.addLinetype(l); });
}

void SinkRecorder::addLayer(const drawing::Layer& l)
{
    other([l](drawing::Sink& s) { s.addLayer(l); });
}

void SinkRecorder::beginBlock(const std::string& name, drawing::Point2 base)
{
    other([name, base](drawing::Sink& s) { s.beginBlock(name, base); });
}

void SinkRecorder::endBlock()
{
    other([](drawing::Sink& s) { s.endBlock(); });
}

void SinkRecorder::addImageFile(const std::string& definition, const std::string& file)
{
    other([definition, file](drawing::Sink& s) { s.addImageFile(definition, file); });
}

void SinkRecorder::beginLayout(const std::string& block)
{
    other([block](drawing::Sink& s) { s.beginLayout(block); });
}

void SinkRecorder::endLayout()
{
    other([](drawing::Sink& s) { s.endLayout(); });
}

void SinkRecorder::addViewport(const drawing::Props& p, const drawing::Viewport& v)
{
    other([p, v](drawing::Sink& s) { s.addViewport(p, v); });
}

void SinkRecorder::addLayout(const drawing::Layout& l)
{
    other([l](drawing::Sink& s) { s.addLayout(l); });
}

template <std::size_t K>
void SinkRecorder::replayOne(const Entry& e, const drawing::Props& p, drawing::Sink& to) const
{
    // Recursion over K finds the vector at compile time. For example, an entry of kind 2 goes
    // through replayOne<0>, <1> and <2>, which hands over std::get<2> (the circles); kind kOther
    // falls to the closure branch.
    if constexpr (K < kOther) {
        if (e.kind == K)
            to.add(p, std::get<K>(shapes_)[e.at]);
        else
            replayOne<K + 1>(e, p, to);
    } else {
        others_[e.at](to);
    }
}

void SinkRecorder::replay(drawing::Sink& to) const
{
    for (std::size_t i = 0; i < order_.size(); ++i)
        replayOne<0>(order_[i], props_[i], to);
}

void SinkRecorder::swap(SinkRecorder& other)
{
    order_.swap(other.order_);
    props_.swap(other.props_);
    shapes_.swap(other.shapes_);
    std::swap(used_, other.used_);
    others_.swap(other.others_);
}

void SinkRecorder::clear()
{
    order_.clear();
    props_.clear();
    // The shape vectors are not cleared: keep assigns over their old elements, so their capacity
    // is reused, while the closures are destroyed.
    std::fill(std::begin(used_), std::end(used_), 0u);
    others_.clear();
}

}  // namespace dwg
