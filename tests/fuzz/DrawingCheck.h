#pragma once
// What the DXF fuzz targets hold a reader to: a sink that aborts on any call
// a drawing model could not trust (a coordinate that is not finite, a layer
// not given before, an unbalanced block, a size beyond reason) and hands every
// call on to the real drawing builder; and the check of the drawing the
// builder makes from them (every stored number and the extents finite).

#include "drawing/Entities.h"

#include <cstddef>
#include <memory>
#include <string>

namespace dwg {
class Drawing;
class DrawingBuilder;
}  // namespace dwg

namespace fuzzcheck {

[[noreturn]] void broken(const char* target, const char* what, const std::string& detail = {});

class CheckingSink : public dwg::Sink {
public:
    explicit CheckingSink(const char* target);
    ~CheckingSink() override;

    void addLayer(const dwg::Layer& layer) override;
    void beginBlock(const std::string& name, dwg::Point2 base) override;
    void endBlock() override;
    void add(const dwg::Props&, const dwg::Line&) override;
    void add(const dwg::Props&, const dwg::Polyline&) override;
    void add(const dwg::Props&, const dwg::Circle&) override;
    void add(const dwg::Props&, const dwg::Arc&) override;
    void add(const dwg::Props&, const dwg::Ellipse&) override;
    void add(const dwg::Props&, const dwg::Spline&) override;
    void add(const dwg::Props&, const dwg::PointMark&) override;
    void add(const dwg::Props&, const dwg::Solid&) override;
    void add(const dwg::Props&, const dwg::Hatch&) override;
    void add(const dwg::Props&, const dwg::Text&) override;
    void add(const dwg::Props&, const dwg::Insert&) override;

    bool inBlock() const { return inBlock_; }
    // Builds the drawing from the calls so far and checks it.
    void finishAndCheck();

private:
    void finite(double v, const char* what) const;
    void props(const dwg::Props& p) const;
    void point(dwg::Point2 p, const char* what) const;

    const char* target_;
    std::unique_ptr<dwg::DrawingBuilder> builder_;
    std::size_t layers_ = 0;
    bool inBlock_ = false;
};

}  // namespace fuzzcheck
