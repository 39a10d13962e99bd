/*
 * Checks that a finished drawing's extents come from the true shape of each entity kind, not its
 * control points or a loose box, including geometry reached through blocks and inserts. Each case
 * fills its own DrawingBuilder, finishes it and compares the optional Bounds with the expected
 * box. Hidden layers, missing blocks, a block inserting itself, non-finite points and overflowing
 * sizes must add nothing to the extents. The last two tests also pin down how entityCount counts
 * hidden items and block contents.
 */
#include "Drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace drawing;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A text as a TEXT entity gives it: the fields the layout reads, the rest
// left at their defaults.
Text plainText(const char* content, Point2 first, double height, double rotation, double widthFactor)
{
    // Only the fields the layout reads are set, and justification stays at its defaults, so the
    // "hello" case below has its baseline start at first.
    Text t;
    t.formatted = content;
    t.first = first;
    t.height = height;
    t.rotation = rotation;
    t.widthFactor = widthFactor;
    return t;
}

// A name for failure messages, a step run on a fresh builder, and the box that step must yield.
struct Case {
    const char* name;
    std::function<void(DrawingBuilder&)> build;
    Bounds expected;
};

// ASSERT_TRUE returns only from this helper, so a case with no extents fails alone and the loop
// still runs the later cases. The 1e-9 tolerance absorbs rounding in the cases built from sines,
// cosines and square roots.
void expectBounds(const std::optional<Bounds>& b, const Bounds& e, const char* name)
{
    ASSERT_TRUE(b.has_value()) << name;
    EXPECT_NEAR(b->x1, e.x1, 1e-9) << name;
    EXPECT_NEAR(b->y1, e.y1, 1e-9) << name;
    EXPECT_NEAR(b->x2, e.x2, 1e-9) << name;
    EXPECT_NEAR(b->y2, e.y2, 1e-9) << name;
}

Props onLayer(std::uint32_t layer)
{
    Props p;
    p.layer = layer;
    return p;
}

// The base point is the origin, so an insert's position is where the line starts. The line runs
// one unit along x, which lets turns, mirrors and arrays be read straight off the box.
void unitLineBlock(DrawingBuilder& b, const char* name)
{
    b.beginBlock(name, {0, 0});
    b.add(Props{}, Line{{0, 0}, {1, 0}});
    b.endBlock();
}

}  // namespace

TEST(DrawingExtents, FromTheGeometryOfEachKind)
{
    // A circle at (1, 2) with radius 3 gives (−2, −1)–(4, 5). Arcs run counter-clockwise, so 3π/2
    // to π/2 crosses angle 0 and reaches x = 1, while its ends (0, ±1) give x1 = 0. A bulge of 1
    // is a half circle on its chord: (0,0)–(2,0) dips to y = −1. A bulge of tan(π/8) ≈ 0.41421
    // bows about 0.41421 right of a chord of length 2. In the closed polyline, the closing edge
    // from (2,0) back to (0,0) carries the bulge of 1 and bows up to y = 1.
    const Case cases[] = {
        {"line", [](DrawingBuilder& b) { b.add(Props{}, Line{{0, 0}, {10, 5}}); }, {0, 0, 10, 5}},
        {"circle", [](DrawingBuilder& b) { b.add(Props{}, Circle{{1, 2}, 3}); }, {-2, -1, 4, 5}},
        {"quarter arc", [](DrawingBuilder& b) { b.add(Props{}, Arc{{0, 0}, 1, 0, kPi / 2}); },
         {0, 0, 1, 1}},
        {"arc across angle zero",
         [](DrawingBuilder& b) { b.add(Props{}, Arc{{0, 0}, 1, 3 * kPi / 2, kPi / 2}); },
         {0, -1, 1, 1}},
        {"whole ellipse", [](DrawingBuilder& b) { b.add(Props{}, Ellipse{{0, 0}, {2, 0}, 0.5, 0, 2 * kPi}); },
         {-2, -1, 2, 1}},
        {"upright ellipse", [](DrawingBuilder& b) { b.add(Props{}, Ellipse{{0, 0}, {0, 2}, 0.5, 0, 2 * kPi}); },
         {-1, -2, 1, 2}},
        {"half ellipse", [](DrawingBuilder& b) { b.add(Props{}, Ellipse{{0, 0}, {2, 0}, 0.5, 0, kPi}); },
         {-2, 0, 2, 1}},
        {"bulge 1 bows below a rightward chord",
         [](DrawingBuilder& b) { b.add(Props{}, Polyline{{{0, 0, 1}, {2, 0, 0}}, false}); },
         {0, -1, 2, 0}},
        {"bulge of a quarter turn bows right of an upward chord",
         [](DrawingBuilder& b) { b.add(Props{}, Polyline{{{0, 0, 0.41421356237309503}, {0, 2, 0}}, false}); },
         {0, 0, 0.41421356237309515, 2}},
        {"closing edge's bulge counts",
         [](DrawingBuilder& b) { b.add(Props{}, Polyline{{{0, 0, 0}, {2, 0, 1}}, true}); },
         {0, 0, 2, 1}},
        {"cubic spline by its curve, not its control points",
         [](DrawingBuilder& b) {
             Spline s;
             s.degree = 3;
             // Clamped knots make the spline one cubic Bézier, whose height is 3t(1 − t). That
             // peaks at 0.75 when t = ½, below the control points' height of 1.
             s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
             s.control = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
             b.add(Props{}, s);
         },
         {0, 0, 1, 0.75}},
        {"text box from height and characters",
         [](DrawingBuilder& b) { b.add(Props{}, plainText("hello", {0, 0}, 1, 0, 1)); },
         {0, -0.25, 3.1, 1}},
        {"centred text, middle aligned",
         [](DrawingBuilder& b) {
             // No first point is given: with hJustify 1 and vJustify 2, the box is placed about
             // second (10, 10). Its width is 2 characters × 0.62 × height 2 = 2.48, giving
             // 8.76–11.24. Its span is 1.25 × the height, 2.5, as "hello" (−0.25 to 1 at height 1)
             // shows, centred on 10 to give 8.75–11.25.
             Text t;
             t.formatted = "ab";
             t.height = 2;
             t.second = {10, 10};
             t.hasSecond = true;
             t.hJustify = 1;
             t.vJustify = 2;
             b.add(Props{}, t);
         },
         {8.76, 8.75, 11.24, 11.25}},
        {"point", [](DrawingBuilder& b) { b.add(Props{}, PointMark{{3, 4}}); }, {3, 4, 3, 4}},
        {"insert turned a quarter",
         [](DrawingBuilder& b) {
             unitLineBlock(b, "L");
             // Turning a quarter about (10, 10) takes the block's (0,0)–(1,0) to (10,10)–(10,11).
             b.add(Props{}, Insert{"L", {10, 10}, 1, 1, kPi / 2});
         },
         {10, 10, 10, 11}},
        {"insert array of three columns",
         [](DrawingBuilder& b) {
             unitLineBlock(b, "L");
             // The expected box follows from three columns 5 apart (lines start at x = 10, 15 and
             // 20, the last ending at 21) and two rows 4 apart (y = 10 and 14).
             b.add(Props{}, Insert{"L", {10, 10}, 1, 1, 0, 3, 2, 5, 4});
         },
         {10, 10, 21, 14}},
        {"mirrored insert",
         [](DrawingBuilder& b) {
             unitLineBlock(b, "L");
             // A scale of −2 mirrors and doubles the line, so it ends at x = −2, and the box still
             // has x1 ≤ x2.
             b.add(Props{}, Insert{"L", {0, 0}, -2, 1, 0});
         },
         {-2, 0, 0, 0}},
        {"circle through a stretched, turned insert is an exact ellipse",
         [](DrawingBuilder& b) {
             b.beginBlock("C", {0, 0});
             b.add(Props{}, Circle{{0, 0}, 1});
             b.endBlock();
             // The unit circle becomes an ellipse with semi-axes 2 and 1 turned 45°. Its
             // half-width is √(4·½ + 1·½) = √2.5 ≈ 1.58114 on both axes, tighter than the box of a
             // turned 2 × 1 rectangle.
             b.add(Props{}, Insert{"C", {0, 0}, 2, 1, kPi / 4});
         },
         {-1.5811388300841898, -1.5811388300841898, 1.5811388300841898, 1.5811388300841898}},
        {"nested blocks with base points",
         [](DrawingBuilder& b) {
             b.beginBlock("Outer", {1, 1});
             // The block is named "inner" here but defined as "INNER" after this, and "Outer" is
             // inserted as "outer". Block names therefore match regardless of case, and a block
             // can be used before its definition.
             b.add(Props{}, Insert{"inner", {1, 1}, 2, 2, 0});
             b.endBlock();
             b.beginBlock("INNER", {0, 0});
             b.add(Props{}, Line{{0, 0}, {1, 1}});
             b.endBlock();
             // Tracing the insert: INNER's (0,0)–(1,1) at scale 2 and position (1,1) lies at
             // (1,1)–(3,3) in Outer. Less Outer's base (1,1) that is (0,0)–(2,2), and the insert
             // at (100,0) puts it at (100,0)–(102,2).
             b.add(Props{}, Insert{"outer", {100, 0}, 1, 1, 0});
         },
         {100, 0, 102, 2}},
        {"hidden layer left out",
         [](DrawingBuilder& b) {
             b.addLayer(Layer{"0", {Colour::Index, 7}, true});
             b.addLayer(Layer{"off", {Colour::Index, 1}, false});
             b.add(Props{}, Line{{0, 0}, {1, 1}});
             // The layer "off" has its third field false, so this line up to (100, 100) must not
             // widen the box.
             b.add(onLayer(1), Line{{0, 0}, {100, 100}});
         },
         {0, 0, 1, 1}},
        {"missing block skipped",
         [](DrawingBuilder& b) {
             b.add(Props{}, Line{{0, 0}, {1, 1}});
             // No block named "nowhere" exists: the insert is dropped and the line alone sets the
             // box.
             b.add(Props{}, Insert{"nowhere", {50, 50}});
         },
         {0, 0, 1, 1}},
        {"block inserting itself drawn once",
         [](DrawingBuilder& b) {
             b.beginBlock("Self", {0, 0});
             b.add(Props{}, Line{{0, 0}, {1, 0}});
             // Drawn through the outer insert, this inner self-insert would add (5,5)–(6,5); the
             // expected box shows it is cut off.
             b.add(Props{}, Insert{"self", {5, 5}});
             b.endBlock();
             b.add(Props{}, Insert{"Self", {0, 0}});
         },
         {0, 0, 1, 0}},
    };
    // Each case gets a new builder, so no layer or block from one case is seen by the next.
    for (const Case& c : cases) {
        DrawingBuilder b;
        c.build(b);
        expectBounds(b.finish()->extents(), c.expected, c.name);
    }
}

TEST(DrawingExtents, NothingDrawnHasNoExtents)
{
    DrawingBuilder b;
    b.addLayer(Layer{"frozen", {Colour::Index, 1}, false});
    Props p;
    p.layer = 1;
    b.add(p, Line{{0, 0}, {1, 1}});
    b.beginBlock("Empty", {0, 0});
    b.endBlock();
    b.add(Props{}, Insert{"Empty", {3, 3}});
    // A NaN coordinate makes the whole line add nothing to the extents and not count as an entity.
    b.add(Props{}, Line{{NAN, 0}, {1, 1}});
    b.add(Props{}, Ellipse{{0, 0}, {1e300, 0}, 1e300, 0, 1});   // minor axis overflows
    b.beginBlock("Far", {0, 0});
    b.add(Props{}, Line{{0, 0}, {1e300, 0}});
    b.endBlock();
    b.add(Props{}, Insert{"Far", {0, 0}, 1e300, 1});   // overflows through its scale
    const auto d = b.finish();
    // Two entities are counted, yet no extents exist: counted items that are hidden, or that sit
    // in a block with no usable insert, add nothing to the box.
    EXPECT_FALSE(d->extents().has_value());
    EXPECT_EQ(d->entityCount(), 2u) << "the frozen layer's line, kept hidden, and the line of block Far, "
                                       "whose insert is left out";
}

TEST(DrawingExtents, EntityCountHoldsBlocksOnce)
{
    DrawingBuilder b;
    unitLineBlock(b, "L");
    // 1000 inserts plus this line plus the block's one line, which is stored once however often it
    // is inserted, give 1002. The insert at x = 999 ends at 1000, and the diagonal line gives y =
    // 1.
    for (int i = 0; i < 1000; ++i)
        b.add(Props{}, Insert{"L", {double(i), 0}});
    b.add(Props{}, Line{{0, 0}, {1, 1}});
    const auto d = b.finish();
    EXPECT_EQ(d->entityCount(), 1002u);
    expectBounds(d->extents(), {0, 0, 1000, 1}, "thousand inserts");
}
