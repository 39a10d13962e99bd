#pragma once
// What the drawing pass hands out, cut to a closed outline in pixels (a
// viewport's clip outline, convex or not): the parts of segments inside it,
// the dots inside it, and fills cut to it. Texts pass whole and are cut by
// the painter (Output::clipTexts). The pass cuts to the outline's box
// itself, so what reaches this cut is near the outline already.

#include "DrawingPass.h"

#include <vector>

namespace drawing {

class OutlineCut : public Output {
public:
    // `outline`: at least three points, either orientation.
    OutlineCut(Output& out, std::vector<PixelPoint> outline);

    void lines(std::uint32_t argb, const PixelSegment* s, std::size_t n) override;
    void wideLines(std::uint32_t argb, double width, const PixelSegment* s, std::size_t n) override;
    void points(std::uint32_t argb, const PixelPoint* p, std::size_t n) override;
    void polygon(std::uint32_t argb, const std::vector<std::vector<PixelPoint>>& loops) override;
    void text(const TextRun& t) override { out_.text(t); }
    void clipTexts(const std::vector<PixelPoint>& outline) override { out_.clipTexts(outline); }

    // Odd-even: inside when a ray from `p` crosses the outline an odd
    // number of times.
    bool inside(PixelPoint p) const;

private:
    void cut(const PixelSegment* s, std::size_t n);

    Output& out_;
    std::vector<PixelPoint> outline_;
    // The outline as convex pieces (itself when convex, else triangles),
    // each of positive signed area in pixel coordinates; a fill is cut to
    // each piece.
    std::vector<std::vector<PixelPoint>> convex_;
    std::vector<PixelSegment> kept_;
};

// The part of `loop` inside the convex outline `convex` (positive signed area)
// (Sutherland–Hodgman, one edge at a time); fewer than three points when
// nothing of it is inside.
std::vector<PixelPoint> clipLoopConvex(std::vector<PixelPoint> loop, const std::vector<PixelPoint>& convex);

}  // namespace drawing
