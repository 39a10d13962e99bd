// Texts from drawing files as the reader hands them over and the model lays
// them out: MTEXT codes without their ';', the lines a column holds, columns
// kept as linked MTEXTs, texts seen from below (extrusion −z) and attribute
// definitions outside blocks. Measured with the fixed estimate (0.62
// heights per character), so every position is a literal.

#include "drawing/FontMetrics.h"
#include "drawing/TextLayout.h"
#include "dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace drawing;

namespace {

// The texts handed over, those of blocks too.
class TextSink : public Sink {
public:
    std::vector<Text> texts;

    void addLayer(const Layer&) override {}
    void beginBlock(const std::string&, Point2) override {}
    void endBlock() override {}
    void add(const Props&, const Line&) override {}
    void add(const Props&, const Polyline&) override {}
    void add(const Props&, const Circle&) override {}
    void add(const Props&, const Arc&) override {}
    void add(const Props&, const Ellipse&) override {}
    void add(const Props&, const Spline&) override {}
    void add(const Props&, const PointMark&) override {}
    void add(const Props&, const Solid&) override {}
    void add(const Props&, const Hatch&) override {}
    void add(const Props&, const Text& t) override { texts.push_back(t); }
    void add(const Props&, const Insert&) override {}
    void add(const Props&, const Face3D&) override {}
    void add(const Props&, const Mesh&) override {}
    void add(const Props&, const XLine&) override {}
    void add(const Props&, const Image&) override {}
};

std::string num(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.4g", std::fabs(v) < 5e-10 ? 0.0 : v);
    return b;
}

std::string pair(Point2 p)
{
    return "(" + num(p.x) + ", " + num(p.y) + ")";
}

// Each run of each text in world coordinates: where its baseline starts,
// which way it runs and which way its glyphs' up points.
std::vector<std::string> laidOut(const char* fixture)
{
    std::ifstream f(std::string(DXF_FIXTURES) + "/texts/" + fixture, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), {});
    TextSink sink;
    const readers::ReadResult r = dxf::parseBuffer(bytes.data(), bytes.size(), sink);
    EXPECT_EQ(r.status, readers::ReadResult::Ok) << r.message;
    std::vector<std::string> out;
    for (const Text& t : sink.texts) {
        const LaidText l = layoutText(t, fallbackMetrics());
        for (const PlacedRun& run : l.runs) {
            const Point2 at = l.toSpace(run.origin);
            const Point2 x = l.toSpace({run.origin.x + 1, run.origin.y});
            const Point2 y = l.toSpace({run.origin.x, run.origin.y + 1});
            out.push_back("'" + run.utf8 + "' " + pair(at) + " along " + pair({x.x - at.x, x.y - at.y}) + " up " +
                          pair({y.x - at.x, y.y - at.y}) + " h " + num(run.height) +
                          (run.hasColour ? " colour " + std::to_string(run.colour.value) : ""));
        }
    }
    return out;
}

using Runs = std::vector<std::string>;

}  // namespace

TEST(TextFixtures, MTextCodesWithoutTheirSemicolon)
{
    // "{\C1Red}\PNext\H2xBig;": the colour ends with the group, the
    // paragraph break stands, the relative height keeps its x; the ';' at
    // the very end belongs to no code and is text.
    EXPECT_EQ(laidOut("mtext_codes_R2018.dxf"),
              (Runs{"'Red' (0, -1) along (1, 0) up (0, 1) h 1 colour 1",
                    "'Next' (0, -4.333) along (1, 0) up (0, 1) h 1",
                    "'Big;' (2.48, -4.333) along (1, 0) up (0, 1) h 2"}));
}

TEST(TextFixtures, AColumnHoldsTheFirstLineAndThenWholePitches)
{
    // Columns 2.7 high, 2 wide, 1 apart: 1 + 5/3 = 2.667 takes two lines.
    EXPECT_EQ(laidOut("mtext_column_lines_R2018.dxf"),
              (Runs{"'a' (0, -1) along (1, 0) up (0, 1) h 1", "'b' (0, -2.667) along (1, 0) up (0, 1) h 1",
                    "'c' (3, -1) along (1, 0) up (0, 1) h 1", "'d' (3, -2.667) along (1, 0) up (0, 1) h 1"}));
}

TEST(TextFixtures, LinkedColumnsStayInTheirOwnColumnAtTheFirstOnesWidth)
{
    // The first MTEXT's four lines overrun its column 4.4 high and stay in
    // it; the linked one (its own width 10) wraps at the columns' 4.
    EXPECT_EQ(laidOut("mtext_linked_columns_R2000.dxf"),
              (Runs{"'a' (0, -1) along (1, 0) up (0, 1) h 1", "'b' (0, -2.667) along (1, 0) up (0, 1) h 1",
                    "'c' (0, -4.333) along (1, 0) up (0, 1) h 1", "'d' (0, -6) along (1, 0) up (0, 1) h 1",
                    "'dd ee' (5, -1) along (1, 0) up (0, 1) h 1", "'ff gg' (5, -2.667) along (1, 0) up (0, 1) h 1"}));
}

TEST(TextFixtures, TextsSeenFromBelow)
{
    // Extrusion −z. The TEXT at (5, 0) of its plane sits at (−5, 0) and
    // runs towards −x, upright. The tag of the attribute definition in
    // model space shows; the invisible one and the one in a block do not.
    // The MTEXT along +x turns upside down: its second line above the first.
    EXPECT_EQ(laidOut("mirrored_texts_R2000.dxf"),
              (Runs{"'Mirror' (-5, 0) along (-1, 0) up (0, 1) h 1", "'TAG' (0, 5) along (1, 0) up (0, 1) h 1",
                    "'Up' (0, -9) along (1, 0) up (0, -1) h 1", "'Down' (0, -7.333) along (1, 0) up (0, -1) h 1"}));
}
