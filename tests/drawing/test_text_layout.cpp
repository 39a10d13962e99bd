// Texts laid out by the widths their fonts report: MTEXT wrapped at its
// width with its line spacing, its attachment points, stacked fractions,
// colour and height switches, columns and backgrounds; TEXT on every
// alignment, between its two points, mirrored, underlined. Measured with
// the fixed estimate (0.62 heights per character, descent 0.25), so every
// position is a literal.

#include "Drawing.h"
#include "Recorder.h"
#include "DrawingPass.h"
#include "TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace drawing;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string num(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.4g", std::fabs(v) < 5e-10 ? 0.0 : v);
    return b;
}

// The runs and strokes of a layout, one line each, in the text's frame.
std::vector<std::string> describe(const LaidText& t)
{
    std::vector<std::string> out;
    for (const PlacedRun& r : t.runs) {
        std::string s = "'" + r.utf8 + "' (" + num(r.origin.x) + ", " + num(r.origin.y) + ") h " + num(r.height);
        if (r.widthFactor != 1)
            s += " w " + num(r.widthFactor);
        if (r.hasColour)
            s += " colour " + std::to_string(int(r.colour.mode)) + ":" + std::to_string(r.colour.value);
        out.push_back(s);
    }
    for (const PlacedStroke& k : t.strokes)
        out.push_back("stroke (" + num(k.a.x) + ", " + num(k.a.y) + ")-(" + num(k.b.x) + ", " + num(k.b.y) + ")");
    return out;
}

std::string box(const Bounds& b)
{
    return num(b.x1) + " " + num(b.y1) + " " + num(b.x2) + " " + num(b.y2);
}

Text mtext(const char* formatted, double height = 1, double width = 0, int attachment = 1)
{
    Text t;
    t.mtext = true;
    t.formatted = formatted;
    t.height = height;
    t.referenceWidth = width;
    t.attachment = std::uint8_t(attachment);
    return t;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(MTextLayout, ParagraphWrappedAtItsWidthWithItsLineSpacing)
{
    // "one two" is 4.34 wide, with " three" 8.06: past the width of 5.
    Text t = mtext("one two three four", 1, 5);
    EXPECT_EQ(describe(layoutText(t, fallbackMetrics())),
              (Lines{"'one two' (0, -1) h 1", "'three' (0, -2.667) h 1", "'four' (0, -4.333) h 1"}));
    t.lineSpacing = 1.5;
    EXPECT_EQ(describe(layoutText(t, fallbackMetrics())),
              (Lines{"'one two' (0, -1) h 1", "'three' (0, -3.5) h 1", "'four' (0, -6) h 1"}));
    // The blank between words counts: "one" and "two" alone are 3.72 wide,
    // with their blank 4.34.
    EXPECT_EQ(describe(layoutText(mtext("one two", 1, 4), fallbackMetrics())),
              (Lines{"'one' (0, -1) h 1", "'two' (0, -2.667) h 1"}));
    // A word wider than the width stands alone; paragraphs always break.
    EXPECT_EQ(describe(layoutText(mtext("a verylongword\\Pb", 1, 2), fallbackMetrics())),
              (Lines{"'a' (0, -1) h 1", "'verylongword' (0, -2.667) h 1", "'b' (0, -4.333) h 1"}));
    // Justified: the blanks of every line but the paragraph's last stretch
    // to the width ("aa bb cc" is 4.96 of 6: 0.52 more per blank).
    EXPECT_EQ(describe(layoutText(mtext("\\pqj;aa bb cc dd", 1, 6), fallbackMetrics())),
              (Lines{"'aa ' (0, -1) h 1", "'bb ' (2.38, -1) h 1", "'cc' (4.76, -1) h 1", "'dd' (0, -2.667) h 1"}));
    // Without a width nothing wraps; centred paragraphs centre in the box
    // as wide as the longest line.
    EXPECT_EQ(describe(layoutText(mtext("one two three\\P\\pqc;ab", 1, 0), fallbackMetrics())),
              (Lines{"'one two three' (0, -1) h 1", "'ab' (3.41, -2.667) h 1"}));
}

TEST(MTextLayout, WrapAndBoxFollowTheMetricsGiven)
{
    // A font twice as wide as the estimate: "one two" no longer fits in 5.
    struct Wide : FontMetrics {
        double advance(const FontFace&, std::string_view s) const override { return 1.24 * double(s.size()); }
        double descent(const FontFace&) const override { return 0.5; }
    } wide;
    const LaidText t = layoutText(mtext("one two", 1, 5), wide);
    EXPECT_EQ(describe(t), (Lines{"'one' (0, -1) h 1", "'two' (0, -2.667) h 1"}));
    EXPECT_EQ(box(t.box), "0 -3.167 3.72 0");
}

TEST(MTextLayout, NineAttachmentPoints)
{
    // "ab" is 1.24 wide, one line: its capitals from 0 to 1 above the baseline.
    struct Row {
        int attachment;
        const char* run;
    } rows[] = {
        {1, "'ab' (0, -1) h 1"},    {2, "'ab' (-0.62, -1) h 1"},    {3, "'ab' (-1.24, -1) h 1"},
        {4, "'ab' (0, -0.5) h 1"},  {5, "'ab' (-0.62, -0.5) h 1"},  {6, "'ab' (-1.24, -0.5) h 1"},
        {7, "'ab' (0, 0) h 1"},     {8, "'ab' (-0.62, 0) h 1"},     {9, "'ab' (-1.24, 0) h 1"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(describe(layoutText(mtext("ab", 1, 0, r.attachment), fallbackMetrics())), Lines{r.run})
            << "attachment " << r.attachment;
    // With a width the box is that wide, and right-attached lines end at its right edge.
    EXPECT_EQ(describe(layoutText(mtext("ab", 1, 10, 9), fallbackMetrics())), Lines{"'ab' (-1.24, 0) h 1"});
    EXPECT_EQ(describe(layoutText(mtext("ab", 1, 10, 7), fallbackMetrics())), Lines{"'ab' (0, 0) h 1"});
}

TEST(MTextLayout, StackedFractions)
{
    // The parts at 0.7 of the height over each other about the middle of
    // the capitals, 0.15 heights from the bar between them.
    EXPECT_EQ(describe(layoutText(mtext("1\\S1/22;x"), fallbackMetrics())),
              (Lines{"'1' (0, -1) h 1", "'1' (0.837, -0.35) h 0.7", "'22' (0.62, -1.35) h 0.7", "'x' (1.488, -1) h 1",
                     "stroke (0.62, -0.5)-(1.488, -0.5)"}));
    // Tolerances without a bar; slashed fractions side by side.
    EXPECT_EQ(describe(layoutText(mtext("\\S+1^-2;"), fallbackMetrics())),
              (Lines{"'+1' (0, -0.35) h 0.7", "'-2' (0, -1.35) h 0.7"}));
    EXPECT_EQ(describe(layoutText(mtext("\\S1#2;"), fallbackMetrics())),
              (Lines{"'1' (0, -0.55) h 0.7", "'2' (0.934, -1) h 0.7", "stroke (0.434, -1.1)-(0.934, 0.1)"}));
}

TEST(MTextLayout, ColourAndHeightSwitches)
{
    // The line's baseline sits under its tallest part.
    EXPECT_EQ(describe(layoutText(mtext("{\\C1;A}\\H2;B\\H0.5x;C{\\c255;D}"), fallbackMetrics())),
              (Lines{"'A' (0, -2) h 1 colour 2:1", "'B' (0.62, -2) h 2", "'C' (1.86, -2) h 1",
                     "'D' (2.48, -2) h 1 colour 3:16711680"}));
    // \A puts the smaller part at the middle or top of the line.
    EXPECT_EQ(describe(layoutText(mtext("\\H2;B\\H1;\\A1;m\\A2;t"), fallbackMetrics())),
              (Lines{"'B' (0, -2) h 2", "'m' (1.24, -1.5) h 1", "'t' (1.86, -1) h 1"}));
    // Underlined words: the line runs on under the blank between them.
    EXPECT_EQ(describe(layoutText(mtext("\\Lab c\\l d"), fallbackMetrics())),
              (Lines{"'ab c' (0, -1) h 1", "' d' (2.48, -1) h 1", "stroke (0, -1.2)-(1.24, -1.2)", "stroke (1.24, -1.2)-(1.86, -1.2)",
                     "stroke (1.86, -1.2)-(2.48, -1.2)"}));
}

TEST(MTextLayout, StaticAndDynamicColumns)
{
    // Columns 2 wide with a gutter of 1: a column 2.7 high takes two lines
    // (the first line's height and one pitch of 5/3: 2.667 down); the third
    // moves to the next column.
    Text t = mtext("a\\Pb\\Pc\\Pd");
    t.columns.type = 1;
    t.columns.count = 2;
    t.columns.width = 2;
    t.columns.gutter = 1;
    t.columns.definedHeight = 2.7;
    LaidText l = layoutText(t, fallbackMetrics());
    EXPECT_EQ(describe(l), (Lines{"'a' (0, -1) h 1", "'b' (0, -2.667) h 1", "'c' (3, -1) h 1", "'d' (3, -2.667) h 1"}));
    // The box holds the ink: the last line's descent, the second column's "d".
    EXPECT_EQ(box(l.box), "0 -2.917 3.62 0");
    // Dynamic columns with their own heights, and a column break.
    t.columns.type = 2;
    t.columns.count = 0;
    t.columns.heights = {1.7, 5};
    t.formatted = "a\\Pb\\Nc";
    l = layoutText(t, fallbackMetrics());
    EXPECT_EQ(describe(l), (Lines{"'a' (0, -1) h 1", "'b' (3, -1) h 1", "'c' (6, -1) h 1"}));
    // Without columns \N is only a new paragraph.
    EXPECT_EQ(describe(layoutText(mtext("a\\Nb"), fallbackMetrics())), (Lines{"'a' (0, -1) h 1", "'b' (0, -2.667) h 1"}));
    // Centre-attached columns centre as a whole (2 + 1 + 2 wide), each
    // line centred in its column.
    t.attachment = 2;
    t.columns.type = 1;
    t.columns.count = 2;
    t.formatted = "ab\\Nc";
    EXPECT_EQ(describe(layoutText(t, fallbackMetrics())), (Lines{"'ab' (-2.12, -1) h 1", "'c' (1.19, -1) h 1"}));
}

TEST(MTextLayout, BackgroundFillAndFrame)
{
    Text t = mtext("ab", 2, 4, 7);
    t.background.flags = 1;
    t.background.colour = {Colour::Index, 2};
    t.background.scale = 1.5;
    // Bottom-attached, 4 wide, 2 high; the border one height (2 × 0.5) around.
    LaidText l = layoutText(t, fallbackMetrics());
    ASSERT_EQ(l.backdrop.boxes.size(), 1u);
    EXPECT_EQ(box(l.backdrop.boxes[0]), "-1 -1 5 3");
    EXPECT_TRUE(l.backdrop.fill);
    EXPECT_FALSE(l.backdrop.frame);
    EXPECT_EQ(box(l.box), "-1 -1 5 3");

    // Drawn: the fill in its colour as it is (not darkened), before the
    // text; a frame alone hugs the text's box in the text's colour.
    DrawingBuilder b;
    t.first = {100, 100};
    b.add(Props{}, Line{{0, 150}, {200, 150}});
    b.add(Props{}, t);
    t.background.flags = 16;
    t.first = {200, 100};
    b.add(Props{}, t);
    const auto d = b.finish();
    Recorder r;
    render(*d, View{0, 0, 1, 300, 400, 300}, r);
    ASSERT_EQ(r.polygons.size(), 1u);
    EXPECT_EQ(r.polygons[0].first, 0xFFFFFF00u);
    EXPECT_EQ(r.polygons[0].second[0].size(), 4u);
    EXPECT_DOUBLE_EQ(r.polygons[0].second[0][0].x, 99);
    EXPECT_DOUBLE_EQ(r.polygons[0].second[0][0].y, 201);
    EXPECT_DOUBLE_EQ(r.polygons[0].second[0][2].x, 105);
    EXPECT_DOUBLE_EQ(r.polygons[0].second[0][2].y, 197);
    const auto& frame = r.segments.at(0xFF000000);
    // The line drawn before the fill, then the frame's four sides.
    ASSERT_EQ(frame.size(), 5u);
    EXPECT_DOUBLE_EQ(frame[1].x1, 200);
    EXPECT_DOUBLE_EQ(frame[1].y1, 200);
    EXPECT_DOUBLE_EQ(frame[1].x2, 204);
    EXPECT_DOUBLE_EQ(frame[1].y2, 200);
}

TEST(MTextLayout, BackgroundCoversWhatCameBefore)
{
    // Lines are batched per colour; a fill behind a text must still be
    // painted after the line drawn before it, so the line goes out first.
    struct Order : Recorder {
        std::vector<char> calls;
        void lines(std::uint32_t argb, const PixelSegment* s, std::size_t n) override
        {
            calls.push_back('l');
            Recorder::lines(argb, s, n);
        }
        void polygon(std::uint32_t argb, const std::vector<std::vector<PixelPoint>>& loops) override
        {
            calls.push_back('p');
            Recorder::polygon(argb, loops);
        }
        void text(const TextRun& t) override
        {
            calls.push_back('t');
            Recorder::text(t);
        }
    } r;
    DrawingBuilder b;
    b.add(Props{}, Line{{0, 100}, {200, 100}});
    Text t = mtext("ab", 10, 0, 5);
    t.first = {100, 100};
    t.background.flags = 3;
    b.add(Props{}, t);
    const auto d = b.finish();
    render(*d, View{0, 0, 1, 300, 400, 300}, r);
    EXPECT_EQ(std::string(r.calls.begin(), r.calls.end()), "lpt");
    ASSERT_EQ(r.polygons.size(), 1u);
    EXPECT_EQ(r.polygons[0].first, 0xFFFFFFFFu);   // the drawing's white background
}

TEST(TextLayout, EveryAlignment)
{
    // "ab": 1.24 wide, height 1, descent 0.25. The first point (10, 20),
    // the second (30, 40); a justified text hangs on the second.
    struct Row {
        const char* name;
        int h72, v73;
        const char* origin;   // the frame's origin in the drawing
        const char* run;
    } rows[] = {
        {"left", 0, 0, "10 20", "'ab' (0, 0) h 1"},
        {"centre", 1, 0, "30 40", "'ab' (-0.62, 0) h 1"},
        {"right", 2, 0, "30 40", "'ab' (-1.24, 0) h 1"},
        {"middle", 4, 0, "30 40", "'ab' (-0.62, -0.5) h 1"},
        {"bottom left", 0, 1, "30 40", "'ab' (0, 0.25) h 1"},
        {"bottom centre", 1, 1, "30 40", "'ab' (-0.62, 0.25) h 1"},
        {"bottom right", 2, 1, "30 40", "'ab' (-1.24, 0.25) h 1"},
        {"middle left", 0, 2, "30 40", "'ab' (0, -0.375) h 1"},
        {"middle centre", 1, 2, "30 40", "'ab' (-0.62, -0.375) h 1"},
        {"middle right", 2, 2, "30 40", "'ab' (-1.24, -0.375) h 1"},
        {"top left", 0, 3, "30 40", "'ab' (0, -1) h 1"},
        {"top centre", 1, 3, "30 40", "'ab' (-0.62, -1) h 1"},
        {"top right", 2, 3, "30 40", "'ab' (-1.24, -1) h 1"},
        // Between the points (28.28 apart, at 45°): aligned scales the
        // whole text, fit only its width.
        {"aligned", 3, 0, "10 20", "'ab' (0, 0) h 22.81"},
        {"fit", 5, 0, "10 20", "'ab' (0, 0) h 1 w 22.81"},
    };
    for (const Row& r : rows) {
        Text t;
        t.formatted = "ab";
        t.height = 1;
        t.first = {10, 20};
        t.second = {30, 40};
        t.hasSecond = true;
        t.hJustify = std::uint8_t(r.h72);
        t.vJustify = std::uint8_t(r.v73);
        const LaidText l = layoutText(t, fallbackMetrics());
        EXPECT_EQ(num(l.origin.x) + " " + num(l.origin.y), r.origin) << r.name;
        EXPECT_EQ(describe(l), Lines{r.run}) << r.name;
        EXPECT_EQ(num(l.rotation), r.h72 == 3 || r.h72 == 5 ? "0.7854" : "0") << r.name;
    }
}

// The facts the reader tests see in their files, placed: where TEXT hangs
// on its points by its justification, and MTEXT on its insertion point by
// its attachment.
TEST(TextLayout, WhereTheReadersFactsLand)
{
    auto single = [](const char* s, Point2 first, int h72, int v73, const Point2* second) {
        Text t;
        t.formatted = s;
        t.first = first;
        t.hJustify = std::uint8_t(h72);
        t.vJustify = std::uint8_t(v73);
        t.hasSecond = second != nullptr;
        t.second = second ? *second : first;
        return t;
    };
    auto at = [](Text t, Point2 first, double rotation = 0) {
        t.first = first;
        t.rotation = rotation;
        return t;
    };
    const Point2 p1010{10, 10}, p44{4, 4}, p53{5, 3};
    struct Row {
        const char* name;
        Text text;
        const char* origin;   // the frame's origin and rotation
        Lines runs;
    } rows[] = {
        {"TEXT middle centre on its second point", single("Mid", {10, 10}, 1, 2, &p1010), "10 10 0",
         {"'Mid' (-0.93, -0.375) h 1"}},
        {"ATTRIB middle centre on its second point, not its first", single("A1", {0, 0}, 1, 2, &p44), "4 4 0",
         {"'A1' (-0.62, -0.375) h 1"}},
        {"TEXT justified without a second point hangs on its first", single("ab", {10, 20}, 2, 0, nullptr),
         "10 20 0", {"'ab' (-1.24, 0) h 1"}},
        {"dimension TEXT centred on its point", single("10", {0, 0}, 1, 2, &p53), "5 3 0",
         {"'10' (-0.62, -0.375) h 1"}},
        {"dimension MTEXT centred on its point", at(mtext("10", 1, 0, 5), {5, 3}), "5 3 0",
         {"'10' (-0.62, -0.5) h 1"}},
        {"MTEXT top left", at(mtext("Hello", 2.5, 0, 1), {5, 6}), "5 6 0", {"'Hello' (0, -2.5) h 2.5"}},
        {"MTEXT middle centre, its codes read", at(mtext("{\\fArial|b1;Two}\\Plines\\~here", 1.5, 0, 5), {2, 3}, kPi / 4),
         "2 3 0.7854", {"'Two' (-1.395, 0.5) h 1.5", "'lines\xC2\xA0here' (-4.65, -2) h 1.5"}},
    };
    for (const Row& r : rows) {
        const LaidText l = layoutText(r.text, fallbackMetrics());
        EXPECT_EQ(num(l.origin.x) + " " + num(l.origin.y) + " " + num(l.rotation), r.origin) << r.name;
        EXPECT_EQ(describe(l), r.runs) << r.name;
    }
}

TEST(TextLayout, MirroredObliqueAndLined)
{
    Text t;
    t.formatted = "%%uab%%U %%oc%%d";
    t.height = 2;
    t.first = {5, 5};
    t.oblique = 15 * kPi / 180;
    t.generation = 2 | 4;
    const LaidText l = layoutText(t, fallbackMetrics());
    EXPECT_EQ(describe(l), (Lines{"'ab' (0, 0) h 2", "' ' (2.48, 0) h 2", "'c\xC2\xB0' (3.72, 0) h 2", "stroke (0, -0.4)-(2.48, -0.4)",
                     "stroke (3.72, 2.4)-(6.2, 2.4)"}));
    // A line feed written into a TEXT (^J) is a blank, not a second line.
    Text feed;
    feed.formatted = "a\nb";
    feed.height = 1;
    EXPECT_EQ(describe(layoutText(feed, fallbackMetrics())), Lines{"'a b' (0, 0) h 1"});
    EXPECT_EQ(l.sx, -1);
    EXPECT_EQ(l.sy, -1);
    EXPECT_NEAR(l.runs[0].oblique, 15 * kPi / 180, 1e-15);
    // Backwards and upside down: mirrored about the insertion point.
    const Point2 end = l.toSpace({4.96, 2});
    EXPECT_NEAR(end.x, 5 - 4.96, 1e-12);
    EXPECT_NEAR(end.y, 5 - 2, 1e-12);
    // The box leans with the glyphs: tan 15° × 2 further right at the top.
    EXPECT_EQ(box(l.box), "-0.134 -0.5 6.736 2.4");
}

TEST(TextLayout, ExtentsAreTheLaidOutBox)
{
    // "abcd" 10 high: 24.8 wide, descent 2.5; the second with a wider font.
    struct Wide : FontMetrics {
        double advance(const FontFace&, std::string_view s) const override { return double(s.size()); }
        double descent(const FontFace&) const override { return 0.25; }
    } wide;
    for (const FontMetrics* m : {&fallbackMetrics(), static_cast<const FontMetrics*>(&wide)}) {
        DrawingBuilder b(*m);
        Text t;
        t.formatted = "abcd";
        t.height = 10;
        t.first = {100, 0};
        b.add(Props{}, t);
        const auto e = b.finish()->extents();
        ASSERT_TRUE(e);
        EXPECT_EQ(box(*e), m == &wide ? "100 -2.5 140 10" : "100 -2.5 124.8 10");
    }
}

TEST(TextLayout, HostileValuesGiveAFiniteTextOrNone)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Row {
        const char* name;
        std::function<void(Text&)> spoil;
        bool kept;
    } rows[] = {
        {"second point not finite", [&](Text& t) { t.second = {nan, 0}, t.hasSecond = true, t.hJustify = 5; }, true},
        {"both points equal, fit", [](Text& t) { t.hasSecond = true, t.hJustify = 5, t.second = t.first; }, true},
        {"line spacing huge", [](Text& t) { t.mtext = true, t.formatted = "a\\Pb", t.lineSpacing = 1e308; }, true},
        {"line spacing not finite", [&](Text& t) { t.mtext = true, t.formatted = "a\\Pb", t.lineSpacing = inf; }, true},
        {"reference width tiny", [](Text& t) { t.mtext = true, t.formatted = "a b c", t.referenceWidth = 1e-300; }, true},
        {"height huge", [](Text& t) { t.height = 1e300, t.formatted = std::string(1000, 'x'); }, true},
        {"width overflowing", [](Text& t) { t.height = 1e306, t.formatted = std::string(1000, 'x'); }, false},
        {"oblique of a quarter turn", [](Text& t) { t.oblique = kPi / 2; }, true},
        {"columns without end", [](Text& t) {
             t.mtext = true, t.formatted = "a\\Nb\\Nc", t.columns.type = 2, t.columns.width = 1e308,
             t.columns.gutter = 1e308;
         }, false},
        {"background scale not finite", [&](Text& t) {
             t.mtext = true, t.formatted = "a", t.background.flags = 1, t.background.scale = nan;
         }, true},
        {"only codes", [](Text& t) { t.mtext = true, t.formatted = "{\\H2;\\C1;}\\P\\P"; }, false},
    };
    for (const Row& r : rows) {
        DrawingBuilder b;
        Text t;
        t.formatted = "ab";
        t.height = 1;
        t.first = t.second = {1, 2};
        r.spoil(t);
        b.add(Props{}, t);
        const auto d = b.finish();
        const auto e = d->extents();
        EXPECT_EQ(bool(e), r.kept) << r.name;
        if (e) {
            EXPECT_TRUE(std::isfinite(e->x1) && std::isfinite(e->x2) && std::isfinite(e->y1) && std::isfinite(e->y2))
                << r.name;
        }
        Recorder rec;
        render(*d, View{0, 0, 1, 300, 400, 300}, rec);
        for (const TextRun& run : rec.texts)
            EXPECT_LT(std::fabs(run.m01), 12 * std::fabs(run.m11)) << r.name << ": leaning at most 85°";
    }
}

TEST(TextLayout, LevelOfDetailGoesByTheHeightAsLaidOut)
{
    // Height 1 fitted by ALIGNED between points 24.8 apart: 20 high as
    // laid out. At 0.5 pixels per unit that is 10 pixels: drawn, not a dot.
    DrawingBuilder b;
    Text t;
    t.formatted = "ab";
    t.height = 1;
    t.first = {10, 10};
    t.second = {34.8, 10};
    t.hasSecond = true;
    t.hJustify = 3;
    b.add(Props{}, t);
    const auto d = b.finish();
    Recorder r;
    render(*d, View{0, 0, 0.5, 300, 400, 300}, r);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_NEAR(r.texts[0].m11, -10, 1e-9);
    EXPECT_TRUE(r.allDots().empty());
}
