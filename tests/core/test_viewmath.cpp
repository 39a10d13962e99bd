/*
 * Checks the view arithmetic. A Window holds the world range shown and its pixels per world unit,
 * and free functions map between pixels and world, build windows by fitting, resizing, moving and
 * zooming, and refuse steps past precision or overflow limits by returning an empty optional. Most
 * cases start from kView, so its numbers recur: pixel x is (wx + 5) × 4 and pixel y is 300 − (wy +
 * 15) × 4.
 */
#include "ViewMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using view::Window;

namespace {

// Absolute tolerance, suited to world and pixel values of order one to a few hundred.
constexpr double kTol = 1e-9;

// Arguments go x1, x2, y1, y2, while a Window's braces take X1, Y1, X2, Y2, Scale, as kView shows;
// mixing the two orders swaps values silently.
void expectWindow(const Window& w, double x1, double x2, double y1, double y2, double scale,
                  double tol = kTol)
{
    EXPECT_NEAR(w.X1, x1, tol);
    EXPECT_NEAR(w.X2, x2, tol);
    EXPECT_NEAR(w.Y1, y1, tol);
    EXPECT_NEAR(w.Y2, y2, tol);
    EXPECT_NEAR(w.Scale, scale, tol);
}

// Scale 4, x -5..95, y -15..60: the fit of 0..90 by 0..45 in a 400 by 300 panel.
const Window kView{-5, -15, 95, 60, 4};

}  // namespace

// --- mapping pair ------------------------------------------------------------

TEST(ViewMapping, WorkedExamples)
{
    struct Row { const char* name; double wx, wy, px, py; };
    // The panel's top left is world (-5, 60) and its bottom right is (95, -15): pixel y grows
    // downward while world y grows up.
    const Row rows[] = {
        {"origin", 0, 0, 20, 240},
        {"far corner of drawing", 90, 45, 380, 60},
        {"panel centre", 45, 22.5, 200, 150},
        {"panel top left", -5, 60, 0, 0},
        {"panel bottom right", 95, -15, 400, 300},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The panel height 300 is passed because pixel y is counted down from the top of the
        // panel.
        const view::Point p = view::worldToPixel(kView, 300, r.wx, r.wy);
        EXPECT_NEAR(p.x, r.px, kTol);
        EXPECT_NEAR(p.y, r.py, kTol);
        const view::Point w = view::pixelToWorld(kView, r.px, r.py);
        EXPECT_NEAR(w.x, r.wx, kTol);
        EXPECT_NEAR(w.y, r.wy, kTol);
    }
}

TEST(ViewMapping, PixelWorldPixelRoundTrip)
{
    const auto fitted = view::fit(400, 300, {0, 0, 100, 100}, 0, 0, 1);
    ASSERT_TRUE(fitted);
    // Views of different shapes: kView, a fitted square, a 480 by 240 resize and a wheel zoom. The
    // pixels tried include points outside the panel.
    const Window views[] = {kView, *fitted, view::resized(kView, 480, 240),
                            *view::zoomAboutPixel(kView, 2, 100, 60)};
    for (const Window& v : views) {
        // Each view's own panel height, for example (60 − 0) × 4 = 240 for the resized view, so
        // the mapping back uses the panel that view belongs to.
        const double panelH = (v.Y2 - v.Y1) * v.Scale;
        for (double px : {-50.0, 0.0, 13.25, 399.5, 1e4})
            for (double py : {-7.0, 0.0, 150.0, 299.75}) {
                const view::Point w = view::pixelToWorld(v, px, py);
                const view::Point p = view::worldToPixel(v, panelH, w.x, w.y);
                // The tolerance grows with the coordinate, to 1e-5 at 1e4, so rounding in large
                // values does not fail the check.
                EXPECT_NEAR(p.x, px, 1e-9 * std::max(1.0, std::fabs(px)));
                EXPECT_NEAR(p.y, py, 1e-9 * std::max(1.0, std::fabs(py)));
            }
    }
}

// --- initial window, resize ----------------------------------------------------

TEST(ViewWindow, InitialWindowIsCentredOnOrigin)
{
    // The origin sits at the centre: 408 / 2 = 204 and 303 / 2 = 151.5 world units each side at
    // scale 1.
    expectWindow(view::initialWindow(408, 303, 1), -204, 204, -151.5, 151.5, 1);
}

TEST(ViewWindow, ResizeKeepsScaleAndTopLeft)
{
    const Window r = view::resized(kView, 480, 240);
    // X1 and Y2 stay; X2 = -5 + 480 / 4 = 115 and Y1 = 60 − 240 / 4 = 0.
    expectWindow(r, -5, 115, 0, 60, 4);
    // The world point under pixel (0, 0) is the same before and after.
    const view::Point before = view::pixelToWorld(kView, 0, 0);
    const view::Point after = view::pixelToWorld(r, 0, 0);
    // Compared exactly: the top-left world point must not drift at all.
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.y, after.y);
}

TEST(ViewWindow, ResizeToNoAreaKeepsWindow)
{
    // A zero or negative side in either direction returns kView unchanged.
    for (auto [w, h] : {std::pair{0.0, 300.0}, {400.0, 0.0}, {0.0, 0.0}, {-3.0, 10.0}}) {
        const Window r = view::resized(kView, w, h);
        expectWindow(r, -5, 95, -15, 60, 4);
    }
}

// --- fit ------------------------------------------------------------------

TEST(ViewFit, WorkedExamples)
{
    struct Row {
        const char* name;
        view::Extents data;
        double px, py, bai;
        double x1, x2, y1, y2, scale;
    };
    // The scale is 90% of the panel over the drawing on the tighter axis: min(360 / 90, 270 / 45)
    // = 4, centred at (45, 22.5) with half-widths 200 / 4 and 150 / 4. The square gives min(3.6,
    // 2.7) = 2.7, and a zero height leaves the width to decide, 3.6. bai multiplies the scale, px
    // 40 moves the window 40 / 4 = 10 units right, and py 30 moves it 7.5 up. Reversed extents
    // give the same window.
    const Row rows[] = {
        {"fit", {0, 0, 90, 45}, 0, 0, 1, -5, 95, -15, 60, 4},
        {"twice the fit", {0, 0, 90, 45}, 0, 0, 2, 20, 70, 3.75, 41.25, 8},
        {"offset right", {0, 0, 90, 45}, 40, 0, 1, 5, 105, -15, 60, 4},
        {"offset up", {0, 0, 90, 45}, 0, 30, 1, -5, 95, -7.5, 67.5, 4},
        {"square drawing", {0, 0, 100, 100}, 0, 0, 1, -24.0740740741, 124.0740740741,
         -5.5555555556, 105.5555555556, 2.7},
        {"extents reversed", {90, 45, 0, 0}, 0, 0, 1, -5, 95, -15, 60, 4},
        {"zero height", {0, 20, 100, 20}, 0, 0, 1, -5.5555555556, 105.5555555556, -21.6666666667,
         61.6666666667, 3.6},
        {"equal candidates", {0, 0, 100, 75}, 0, 0, 1, -5.5555555556, 105.5555555556,
         -4.1666666667, 79.1666666667, 3.6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto w = view::fit(400, 300, r.data, r.px, r.py, r.bai);
        ASSERT_TRUE(w);
        expectWindow(*w, r.x1, r.x2, r.y1, r.y2, r.scale, 1e-9);
    }
}

TEST(ViewFit, MarginLeavesNinetyPercent)
{
    const auto w = view::fit(400, 300, {0, 0, 100, 100}, 0, 0, 1);
    ASSERT_TRUE(w);
    // At 2.7 the 100-unit drawing is 270 pixels tall, centred in 300: y 0 lands at 285 and y 100
    // at 15.
    EXPECT_NEAR(view::worldToPixel(*w, 300, 0, 0).y, 285, 1e-9);
    EXPECT_NEAR(view::worldToPixel(*w, 300, 0, 100).y, 15, 1e-9);
}

TEST(ViewFit, PointDrawingGetsFlooredScale)
{
    const auto w = view::fit(400, 300, {55, 55, 55, 55}, 0, 0, 1);
    ASSERT_TRUE(w);
    // The expected 2.7e14 equals 0.9 × 300 / 1e-12, and the window stays centred on 55 with X1
    // below X2.
    EXPECT_DOUBLE_EQ(w->Scale, 2.7e14);
    EXPECT_NEAR((w->X1 + w->X2) / 2, 55, 1e-12);
    EXPECT_LT(w->X1, w->X2);
}

TEST(ViewFit, PanelWithoutAreaGivesNothing)
{
    // A zero panel side gives an empty optional rather than a window.
    EXPECT_FALSE(view::fit(0, 300, {0, 0, 100, 100}, 0, 0, 1));
    EXPECT_FALSE(view::fit(400, 0, {0, 0, 100, 100}, 0, 0, 1));
}

// --- zoom and pan ------------------------------------------------------------

TEST(ViewZoom, WorkedExamples)
{
    struct Row {
        const char* name;
        std::optional<Window> got;
        double x1, x2, y1, y2, scale;
    };
    // zoomIntoBox uses the whole panel: a 40 by 20 box gives min(400 / 40, 300 / 20) = 10 about
    // centre (30, 10), whichever corners are given, and a flat box lets the width decide. In these
    // rows zoomOutAboutBox halves 4 to 2 about the box centre whatever the box size.
    // zoomAboutPixel(kView, 2, 100, 60) keeps world (20, 45) under that pixel, so X1 = 20 − 100 /
    // 8 = 7.5 and Y2 = 45 + 60 / 8 = 52.5.
    const Row rows[] = {
        {"move to origin", view::movedTo(kView, 0, 0), -50, 50, -37.5, 37.5, 4},
        {"move to current centre", view::movedTo(kView, 45, 22.5), -5, 95, -15, 60, 4},
        {"zoom into box", view::zoomIntoBox(400, 300, 10, 0, 50, 20), 10, 50, -5, 25, 10},
        {"zoom into box, corners swapped", view::zoomIntoBox(400, 300, 50, 20, 10, 0), 10, 50, -5, 25, 10},
        {"zoom into box, other diagonal", view::zoomIntoBox(400, 300, 10, 20, 50, 0), 10, 50, -5, 25, 10},
        {"zoom into flat box", view::zoomIntoBox(400, 300, 10, 5, 50, 5), 10, 50, -10, 20, 10},
        {"zoom into point box", view::zoomIntoBox(400, 300, 7, 3, 7, 3), 7 - 200 / 3e5, 7 + 200 / 3e5,
         3 - 150 / 3e5, 3 + 150 / 3e5, 3e5},
        {"zoom out about box", view::zoomOutAboutBox(kView, 400, 300, 10, 0, 50, 20), -70, 130, -65, 85, 2},
        {"zoom out, corners swapped", view::zoomOutAboutBox(kView, 400, 300, 50, 20, 10, 0), -70, 130, -65, 85, 2},
        {"zoom out, small box same centre", view::zoomOutAboutBox(kView, 400, 300, 29, 9, 31, 11), -70, 130, -65, 85, 2},
        {"zoom out, point box same centre", view::zoomOutAboutBox(kView, 400, 300, 30, 10, 30, 10), -70, 130, -65, 85, 2},
        {"paper, width limits", view::paperRange(400, 300), -7.425, 304.425, -11.94375, 221.94375, 400 / 311.85},
        {"paper, height limits", view::paperRange(600, 300), -72, 369, -5.25, 215.25, 300 / 220.5},
        {"wheel in about pointer", view::zoomAboutPixel(kView, 2, 100, 60), 7.5, 57.5, 15, 52.5, 8},
        {"wheel out about pointer", view::zoomAboutPixel(kView, 0.5, 100, 60), -30, 170, -75, 75, 2},
        {"wheel in about centre", view::zoomAboutPixel(kView, 2, 200, 150), 20, 70, 3.75, 41.25, 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // ASSERT stops a row whose function refused the step before its empty result is read.
        ASSERT_TRUE(r.got);
        expectWindow(*r.got, r.x1, r.x2, r.y1, r.y2, r.scale, 1e-9);
    }
}

TEST(ViewZoom, DrawnBoxNeverZoomsOutThroughTheFloor)
{
    struct Row {
        const char* name;
        Window view;
        double x1, y1, x2, y2;
        std::optional<double> scale;   // nothing: the view stays
    };
    // A drawn box is zoomed into as drawn, even when that means zooming out: a 400 by 200 box
    // gives min(1, 1.5) = 1, and a 6e-6 square gives 300 / 6e-6 = 5e7. The two refusals here are a
    // box past the precision limit and a single point.
    const Row rows[] = {
        {"normal box as zoomIntoBox", kView, 10, 0, 50, 20, 10},
        {"floored side still zooms in", kView, 10, 5, 50, 5, 10},
        {"box drawn beyond the panel zooms out", kView, -100, -100, 300, 100, 1},
        {"tiny box far in: as drawn", {-2e-4, -1.5e-4, 2e-4, 1.5e-4, 1e6}, 0, 0, 6e-6, 6e-6, 5e7},
        {"tiny box past the precision limit", {50, 50, 50 + 4e-11, 50 + 3e-11, 1e13}, 50, 50, 50 + 6e-13,
         50 + 6e-13, std::nullopt},
        {"single point far in", {-2e-4, -1.5e-4, 2e-4, 1.5e-4, 1e6}, 1e-5, 1e-5, 1e-5, 1e-5, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto z = view::zoomIntoDrawnBox(r.view, 400, 300, r.x1, r.y1, r.x2, r.y2);
        // A row expecting no scale must get an empty result, and the reverse.
        ASSERT_EQ(z.has_value(), r.scale.has_value());
        if (z) {
            // The tolerance is relative, since scales here range from 1 to 5e7.
            EXPECT_NEAR(z->Scale, *r.scale, *r.scale * 1e-9);
            EXPECT_TRUE(view::isUsable(*z));
        }
    }
}

TEST(ViewZoom, PaperRangeIgnoresStartingView)
{
    // The paper range depends on the panel alone; the view is not an input.
    const auto a = view::paperRange(400, 300);
    ASSERT_TRUE(a);
    // 1.28267 is 400 / 311.85: in a 400 by 300 panel the width limits, since 300 / 220.5 is
    // larger.
    EXPECT_NEAR(a->Scale, 1.28267, 1e-5);
}

TEST(ViewZoom, WheelKeepsWorldPointUnderPointer)
{
    for (double r : {2.0, 0.5}) {
        // One pointer inside the panel, one far outside it and one on its right edge.
        for (auto [mx, my] : {std::pair{100.0, 60.0}, {-250.0, 900.0}, {400.0, 0.0}}) {
            SCOPED_TRACE(std::to_string(r) + " at " + std::to_string(mx) + "," + std::to_string(my));
            const view::Point before = view::pixelToWorld(kView, mx, my);
            const auto z = view::zoomAboutPixel(kView, r, mx, my);
            ASSERT_TRUE(z);
            const view::Point after = view::pixelToWorld(*z, mx, my);
            EXPECT_NEAR(after.x, before.x, 1e-9);
            EXPECT_NEAR(after.y, before.y, 1e-9);
        }
    }
}

TEST(ViewZoom, WheelInThenOutRestoresWindow)
{
    // Factors 2 then 0.5 at the same pixel must bring back kView to within 1e-9.
    const auto in = view::zoomAboutPixel(kView, 2, 123, 45);
    ASSERT_TRUE(in);
    const auto out = view::zoomAboutPixel(*in, 0.5, 123, 45);
    ASSERT_TRUE(out);
    expectWindow(*out, kView.X1, kView.X2, kView.Y1, kView.Y2, kView.Scale, 1e-9);
}

TEST(ViewZoom, CentredOnExtentsKeepsScale)
{
    // The given scale 4 is kept and the window is centred on (45, 22.5), for either corner order.
    expectWindow(view::centredOnExtents(400, 300, 4, {0, 0, 90, 45}), -5, 95, -15, 60, 4);
    expectWindow(view::centredOnExtents(400, 300, 4, {90, 45, 0, 0}), -5, 95, -15, 60, 4);
}

// --- limits --------------------------------------------------------------

TEST(ViewLimits, ThousandsOfWheelStepsStayUsable)
{
    struct Row { const char* name; Window start; double mx, my; };
    // Each start is zoomed in 2000 times, then zoomed out 2000 times from where it stopped. Both
    // limits must be met, and every window in between must stay usable.
    const Row rows[] = {
        {"about the origin", *view::fit(400, 300, {-50, -50, 50, 50}, 0, 0, 1), 200, 150},
        {"away from the origin", *view::fit(400, 300, {0, 0, 100, 100}, 0, 0, 1), 137, 91},
        {"pointer outside", kView, -5000, 7000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Window w = r.start;
        for (double factor : {2.0, 0.5}) {
            int refused = 0;
            for (int i = 0; i < 2000; ++i) {
                const auto z = view::zoomAboutPixel(w, factor, r.mx, r.my);
                // A refused step leaves w as it was, so the loop keeps trying from the limit.
                if (z)
                    w = *z;
                else
                    ++refused;
                ASSERT_TRUE(view::isUsable(w)) << "step " << i;
            }
            EXPECT_GT(refused, 0) << "the limit was never reached";
            // Once refused, the last window is the one that stays.
            EXPECT_FALSE(view::zoomAboutPixel(w, factor, r.mx, r.my));
        }
    }
}

TEST(ViewLimits, StepBackFromTheLimitIsAllowed)
{
    Window w = kView;
    while (auto z = view::zoomAboutPixel(w, 2, 100, 60))
        w = *z;
    // At the zoom-in limit the opposite steps are still allowed, so the view never gets stuck.
    EXPECT_TRUE(view::zoomAboutPixel(w, 0.5, 100, 60));
    EXPECT_TRUE(view::zoomOutAboutBox(w, 400, 300, 1, 1, 2, 2));
    // Neighbouring pixels still map to different world points at the limit.
    EXPECT_LT(view::pixelToWorld(w, 100, 60).x, view::pixelToWorld(w, 101, 60).x);
    // World y falls as the pixel row number rises, so the next row down must give a smaller y.
    EXPECT_GT(view::pixelToWorld(w, 100, 60).y, view::pixelToWorld(w, 100, 61).y);
}

TEST(ViewLimits, ZoomOutStopsBeforeOverflow)
{
    Window w = kView;
    // Repeated zoom out about a 1 by 1 box; refused steps keep w, and the width must end within
    // kMaxExtent.
    for (int i = 0; i < 2000; ++i)
        if (auto z = view::zoomOutAboutBox(w, 400, 300, 0, 0, 1, 1))
            w = *z;
    EXPECT_TRUE(view::isUsable(w));
    EXPECT_LE(w.X2 - w.X1, view::kMaxExtent);
}

TEST(ViewLimits, BadFactorsAreRefused)
{
    // Zero, negative, NaN and infinite factors all give an empty result.
    for (double r : {0.0, -2.0, double(NAN), double(INFINITY)})
        EXPECT_FALSE(view::zoomAboutPixel(kView, r, 0, 0)) << r;
}

// --- bitmap size -----------------------------------------------------------

TEST(ViewBitmap, HalvesRoundToEven)
{
    struct Row { double side; int pixels; };
    // Halves round to even (20.5 to 20, 21.5 to 22, 0.5 to 0); zero, negative and NaN give 0, and
    // infinity gives 32768.
    const Row rows[] = {{20.5, 20}, {21.5, 22}, {20.4, 20}, {20.6, 21}, {0.5, 0},
                        {400, 400}, {0, 0}, {-3, 0}, {NAN, 0}, {INFINITY, 32768}};
    for (const Row& r : rows)
        EXPECT_EQ(view::bitmapSide(r.side), r.pixels) << r.side;
}
