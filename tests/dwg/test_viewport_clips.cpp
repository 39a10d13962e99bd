// Viewports of a written R2000 file cut to the entity their clip boundary
// names: the outline of a closed polyline, a circle, an ellipse or a closed
// spline goes to the sink as the DXF reader gives it; a boundary that names
// an open polyline, a line, the viewport itself or no object at all, none,
// or one the viewport's flags do not ask for, leaves the viewport a
// rectangle.

#include "DwgWriter.h"
#include "Recorder.h"
#include "dwg/DwgReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace drawing;

Viewport at(double x)
{
    Viewport v;
    v.centre = {x, 25};
    v.width = v.height = 40;
    v.viewCentre = {50, 50};
    v.viewHeight = 100;
    return v;
}

TEST(ViewportClips, BoundaryOfEachKindFollowed)
{
    const double h = std::sqrt(0.5);
    Spline ring;
    ring.degree = 2;
    ring.knots = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    ring.control = {{295, 25}, {295, 40}, {280, 40}, {265, 40}, {265, 25}, {265, 10}, {280, 10}, {295, 10}, {295, 25}};
    ring.weights = {1, h, 1, h, 1, h, 1, h, 1};
    ring.closed = true;

    dwgwrite::DwgWriter w;
    const Props p;
    w.beginLayout("*Paper_Space");
    w.add(p, Polyline{{{10, 10}, {50, 10}, {50, 40, 1}, {10, 40}}, true});   // 0
    w.add(p, Circle{{100, 25}, 15});                                          // 1
    w.add(p, Ellipse{{220, 25}, {18, 0}, 0.5, 0, 2 * std::acos(-1.0)});      // 2
    w.add(p, ring);                                                           // 3
    w.add(p, Line{{0, 0}, {10, 10}});                                         // 4
    w.add(p, Polyline{{{140, 10}, {180, 10}, {160, 40}}, false});             // 5
    w.addViewport(p, at(0));   // 6: the sheet's own view
    const std::size_t boundaries[] = {0, 1, 2, 3, 4, 5, 13, 999};
    for (std::size_t k = 0; k < std::size(boundaries); ++k)   // 7..14; 13 names itself
        w.addClippedViewport(p, at(double(k)), boundaries[k]);
    w.addViewport(p, at(8));                   // 15
    w.addClippedViewport(p, at(9), 1, false);  // 16: names the circle, not cut to it
    w.endLayout();
    ASSERT_EQ(w.skipped(), 0u);

    const std::vector<std::uint8_t> bytes = w.bytes();
    Recorder rec;
    const readers::ReadResult r = dwg::readBuffer(bytes.data(), bytes.size(), rec);
    ASSERT_EQ(r.status, readers::ReadResult::Ok) << r.message;
    EXPECT_EQ(r.invalid, 0u);
    std::vector<std::string> viewports;
    for (const std::string& c : rec.calls)
        if (c.rfind("VIEWPORT", 0) == 0 && c.find(" id1 ") == std::string::npos)
            viewports.push_back(c);
    EXPECT_EQ(viewports,
              (std::vector<std::string>{
                  "VIEWPORT L0 BL id2 on 0,25 40x40 view 50,50 h100 twist 0 clip 10,10 50,10 50,40,1 10,40",
                  "VIEWPORT L0 BL id3 on 1,25 40x40 view 50,50 h100 twist 0 clip 85,25,1 115,25,1",
                  "VIEWPORT L0 BL id4 on 2,25 40x40 view 50,50 h100 twist 0 clip ellipse 220,25 major 18,0 "
                  "ratio 0.5 0..6.28319",
                  "VIEWPORT L0 BL id5 on 3,25 40x40 view 50,50 h100 twist 0 clip spline deg2 closed control "
                  "295,25 295,40 280,40 265,40 265,25 265,10 280,10 295,10 295,25 weights9",
                  "VIEWPORT L0 BL id6 on 4,25 40x40 view 50,50 h100 twist 0",
                  "VIEWPORT L0 BL id7 on 5,25 40x40 view 50,50 h100 twist 0",
                  "VIEWPORT L0 BL id8 on 6,25 40x40 view 50,50 h100 twist 0",
                  "VIEWPORT L0 BL id9 on 7,25 40x40 view 50,50 h100 twist 0",
                  "VIEWPORT L0 BL id10 on 8,25 40x40 view 50,50 h100 twist 0",
                  "VIEWPORT L0 BL id11 on 9,25 40x40 view 50,50 h100 twist 0",
              }));
}

}  // namespace
