// Viewports cut to an ELLIPSE and to a closed SPLINE, read from a file and
// drawn: model space (a filled square larger than each viewport's view)
// shows through each in the shape of its outline and nowhere outside it.
// The view: sheet (x, y) at pixel (4x, 240 − 4y).

#include "../drawing/Recorder.h"
#include "Drawing.h"
#include "dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace drawing;

TEST(SheetClips, EllipseAndSplineOutlinesFromAFile)
{
    std::ifstream f(std::string(DXF_FIXTURES) + "/sheet_clips_R2018.dxf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), {});
    DrawingBuilder b;
    ASSERT_EQ(dxf::parseBuffer(bytes.data(), bytes.size(), b).status, readers::ReadResult::Ok);
    const auto d = b.finish();
    ASSERT_EQ(d->sheets().size(), 1u);
    Recorder r;
    RenderOptions o;
    o.sheet = 0;
    render(*d, View{0, 0, 4, 240, 1240, 240}, r, o);

    struct Case {
        const char* name;
        double left, right;   // the viewport's box on the sheet
        std::function<bool(double, double)> inside;
        double area;          // sheet units²
        // The outline is a polygon whose chords lie within 1/100000 of the
        // curve's size: short of the area by at most that times the
        // circumference.
        double areaTolerance;
    };
    const double e = 1e-6;
    const Case cases[] = {
        {"ellipse about (220, 25), semi-axes 18 and 9", 200, 240,
         [e](double x, double y) { return std::hypot((x - 220) / 18, (y - 25) / 9) <= 1 + e; },
         std::acos(-1.0) * 18 * 9, 36e-5 * 85},
        {"spline: circle about (280, 25), radius 15", 260, 300,
         [e](double x, double y) { return std::hypot(x - 280, y - 25) <= 15 + e; }, std::acos(-1.0) * 225,
         42.5e-5 * 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double total = 0;
        for (const auto& [argb, loops] : r.polygons) {
            for (const auto& loop : loops) {
                if (loop.empty() || loop[0].x / 4 < c.left || loop[0].x / 4 > c.right)
                    continue;
                total += loopArea(loop) / 16;
                for (const PixelPoint& p : loop)
                    EXPECT_TRUE(c.inside(p.x / 4, (240 - p.y) / 4)) << p.x << ", " << p.y;
            }
        }
        EXPECT_NEAR(total, c.area, c.areaTolerance);
    }
}
