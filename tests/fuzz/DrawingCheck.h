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

namespace drawing {
class Drawing;
class DrawingBuilder;
}  // namespace drawing

namespace fuzzcheck {

[[noreturn]] void broken(const char* target, const char* what, const std::string& detail = {});

class CheckingSink : public drawing::Sink {
public:
    explicit CheckingSink(const char* target);
    ~CheckingSink() override;

    void addLayer(const drawing::Layer& layer) override;
    void beginBlock(const std::string& name, drawing::Point2 base) override;
    void endBlock() override;
    void add(const drawing::Props&, const drawing::Line&) override;
    void add(const drawing::Props&, const drawing::Polyline&) override;
    void add(const drawing::Props&, const drawing::Circle&) override;
    void add(const drawing::Props&, const drawing::Arc&) override;
    void add(const drawing::Props&, const drawing::Ellipse&) override;
    void add(const drawing::Props&, const drawing::Spline&) override;
    void add(const drawing::Props&, const drawing::PointMark&) override;
    void add(const drawing::Props&, const drawing::Solid&) override;
    void add(const drawing::Props&, const drawing::Hatch&) override;
    void add(const drawing::Props&, const drawing::Text&) override;
    void add(const drawing::Props&, const drawing::Insert&) override;
    void add(const drawing::Props&, const drawing::Face3D&) override;
    void add(const drawing::Props&, const drawing::Mesh&) override;
    void add(const drawing::Props&, const drawing::XLine&) override;
    void add(const drawing::Props&, const drawing::Image&) override;
    void setHeader(const drawing::Header&) override;
    void addLinetype(const drawing::Linetype&) override;
    void beginLayout(const std::string& block) override;
    void endLayout() override;
    void addViewport(const drawing::Props&, const drawing::Viewport&) override;
    void addLayout(const drawing::Layout&) override;

    bool inBlock() const { return inBlock_; }
    // Builds the drawing from the calls so far and checks it.
    void finishAndCheck();

private:
    void finite(double v, const char* what) const;
    void props(const drawing::Props& p) const;
    void point(drawing::Point2 p, const char* what) const;

    const char* target_;
    std::unique_ptr<drawing::DrawingBuilder> builder_;
    std::size_t layers_ = 0;
    bool inBlock_ = false;
    bool inLayout_ = false;
};

}  // namespace fuzzcheck
