// The redraw in two bands against the redraw in one piece: every fixture,
// the generated plans and their sheets, at a few views, must come out the
// same bit for bit.

#include "BandRedraw.h"
#include "CityPlan.h"
#include "DrawingFonts.h"
#include "DrawingLoad.h"
#include "DrawingRead.h"
#include "Parallel.h"
#include "drawing/Drawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using drawing::Bounds;
using drawing::View;

// `b` fitted into a panel of w × h with a little room, centred.
View fitted(const Bounds& b, int w, int h, double zoom = 1)
{
    const double bw = std::max(b.x2 - b.x1, 1e-9), bh = std::max(b.y2 - b.y1, 1e-9);
    const double scale = std::min(w / bw, h / bh) * 0.96 * zoom;
    const double cx = (b.x1 + b.x2) / 2, cy = (b.y1 + b.y2) / 2;
    return {cx - w / 2.0 / scale, cy - h / 2.0 / scale, scale, double(h), w, h};
}

QImage redraw(const drawing::Drawing& d, const View& v, int sheet, bool bands, double upperShare = 0.5)
{
    QImage image(std::max(v.width, 1), std::max(v.height, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawing::RenderOptions o;
    o.sheet = sheet;
    if (bands) {
        BandWorker worker;
        worker.upperShare = upperShare;
        paintDrawingInBands(worker, painter, d, v, o);
    } else {
        paintDrawing(painter, d, v, o);
    }
    return image;
}

// Empty when both ways give the same pixels, else where they part.
std::string difference(const drawing::Drawing& d, const View& v, int sheet = -1, double upperShare = 0.5)
{
    const QImage one = redraw(d, v, sheet, false), two = redraw(d, v, sheet, true, upperShare);
    int count = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != two.pixel(x, y) && count++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (!count)
        return {};
    return std::to_string(count) + " pixels differ, the first at " + std::to_string(firstX) + "," +
           std::to_string(firstY) + " of " + std::to_string(one.width()) + "x" + std::to_string(one.height());
}

constexpr std::size_t kSegments = 20000;

// The plan of every style, with its sheet of four viewports and one more
// sheet: a viewport twisted by a third of a turn and one cut to a circle.
std::shared_ptr<const drawing::Drawing> plan(city::Style style)
{
    drawing::DrawingBuilder b;
    city::build(b, kSegments, style);
    city::buildSheet(b, kSegments);
    b.beginLayout("*Paper_Space9");
    drawing::Viewport turned;
    turned.id = 2;
    turned.centre = {150, 150};
    turned.width = turned.height = 250;
    turned.viewCentre = {600, 400};
    turned.viewHeight = 900;
    turned.twist = std::acos(-1.0) / 3;
    b.addViewport({}, turned);
    drawing::Viewport round = turned;
    round.id = 3;
    round.centre = {450, 150};
    round.twist = 0;
    round.viewHeight = 300;
    round.clip = drawing::circleOutline(round.centre, 110);
    b.addViewport({}, round);
    b.endLayout();
    drawing::Layout l;
    l.name = "Turned";
    l.block = "*Paper_Space9";
    l.tabOrder = 2;
    l.paperWidth = 600;
    l.paperHeight = 300;
    b.addLayout(l);
    return b.finish();
}

}  // namespace

TEST(Bands, SplitOnlyWhereItCan)
{
    QImage image(40, 30, QImage::Format_RGB32);
    QPainter painter(&image);
    EXPECT_EQ(paintsInBands(painter), drawing::twoCores(true));
    drawing::parallelWork() = false;
    EXPECT_FALSE(paintsInBands(painter));
    drawing::parallelWork() = true;
    painter.setClipRect(0, 0, 10, 10);
    EXPECT_FALSE(paintsInBands(painter));
    painter.end();
    QImage row(40, 1, QImage::Format_RGB32);
    QPainter onRow(&row);
    EXPECT_FALSE(paintsInBands(onRow));
}

TEST(Bands, PlansAsInOnePiece)
{
    if (!drawing::twoCores(true))
        GTEST_SKIP() << "one core: the redraw is never split";
    const auto plain = plan(city::Style::Plain), fills = plan(city::Style::Fills),
               styled = plan(city::Style::Styled), entities = plan(city::Style::Entities);
    const Bounds whole = *plain->extents();
    const Bounds paper = *plain->sheetExtents(0), turnedPaper = *plain->sheetExtents(1);
    struct Case {
        const char* name;
        const drawing::Drawing& d;
        View v;
        int sheet;
    };
    const Case cases[] = {
        {"plain, fitted", *plain, fitted(whole, 320, 241), -1},
        {"plain, a notch in", *plain, fitted(whole, 320, 241, 1.25), -1},
        {"plain, deep in", *plain, fitted(whole, 320, 241, 40), -1},
        {"plain, two rows", *plain, fitted(whole, 320, 2), -1},
        {"plain, three rows", *plain, fitted(whole, 320, 3), -1},
        {"fills, fitted", *fills, fitted(whole, 320, 241), -1},
        {"fills, 6 times in", *fills, fitted(whole, 320, 241, 6), -1},
        {"styled, fitted", *styled, fitted(whole, 320, 241), -1},
        {"styled, 30 times in", *styled, fitted(whole, 320, 241, 30), -1},
        {"entities, fitted", *entities, fitted(whole, 320, 241), -1},
        {"entities, 10 times in", *entities, fitted(whole, 320, 241, 10), -1},
        {"sheet of four viewports", *plain, fitted(paper, 400, 283), 0},
        {"sheet of four viewports, fills", *fills, fitted(paper, 400, 283), 0},
        {"twisted and round viewports", *plain, fitted(turnedPaper, 400, 201), 1},
        {"twisted and round viewports, 5 times in", *styled, fitted(turnedPaper, 400, 201, 5), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(difference(c.d, c.v, c.sheet), "") << c.name;
        // The split moves with the bands' times: anywhere it goes.
        EXPECT_EQ(difference(c.d, c.v, c.sheet, 0.23), "") << c.name << ", upper band 23 %";
    }
}

// The split rests when the bands' processor time was not a quarter more
// than the wall time they took: they did not run side by side.
TEST(Bands, SplitRestsWhenTheBandsTookTurns)
{
    struct Row {
        const char* name;
        double upperMs, lowerMs, wallMs;
        bool sideBySide;
    };
    const Row rows[] = {
        {"on two free cores", 10, 10, 10.5, true},
        {"a quarter more, just", 10, 15, 20, true},
        {"one core between them", 10, 10, 20, false},
        {"one core and waiting", 10, 10, 35, false},
        {"nothing to draw", 0, 0, 0, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(bandsRanSideBySide(r.upperMs, r.lowerMs, r.wallMs), r.sideBySide) << r.name;
}

// A worker resting the split draws in one piece, counting the redraws down.
TEST(Bands, RestingWorkerDrawsInOnePiece)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    drawing::DrawingBuilder b;
    const auto d = b.finish();
    BandWorker worker;
    worker.onePieceLeft = 2;
    worker.upperShare = 0.3;
    QPainter painter(&image);
    paintDrawingInBands(worker, painter, *d, {0, 0, 1, 30, 40, 30});
    EXPECT_EQ(worker.onePieceLeft, 1);
    EXPECT_EQ(worker.upperShare, 0.3);
}

// The split moves to where the two bands would have taken as long, as if
// each band's time were spread evenly over its rows, and never past a
// tenth of either side.
TEST(Bands, SplitFollowsTheBandsTimes)
{
    struct Row {
        const char* name;
        double share, upperMs, lowerMs, expected;
    };
    const Row rows[] = {
        {"even stays", 0.5, 10, 10, 0.5},
        {"upper costly moves up", 0.5, 30, 10, 1.0 / 3},
        {"lower costly moves down", 0.5, 10, 30, 2.0 / 3},
        {"from an uneven split", 0.25, 5, 15, 0.25 + 0.75 * 5 / 15},
        {"all in the upper band: halfway up", 0.5, 40, 0, 0.25},
        {"all in a thin upper band: a tenth", 0.15, 40, 0, 0.1},
        {"all in a thin lower band: nine tenths", 0.85, 0, 40, 0.9},
        {"nothing measured: the middle", 0.3, 0, 0, 0.5},
        {"a share out of range: the middle", 1.5, 3, 4, 0.5},
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(balancedShare(r.share, r.upperMs, r.lowerMs), r.expected) << r.name;
}

TEST(Bands, FixturesAsInOnePiece)
{
    if (!drawing::twoCores(true))
        GTEST_SKIP() << "one core: the redraw is never split";
    const DrawingFonts fonts;
    std::vector<std::filesystem::path> files;
    for (const char* dir : {DXF_FIXTURES, DWG_FIXTURES})
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.is_regular_file() && e.path().filename() != "LICENSE")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    int drawn = 0;
    for (const auto& file : files) {
        const loading::Outcome loaded = loading::loadDrawing(file.string(), readDrawingFile, fonts, {});
        if (!loaded.drawing)
            continue;
        const drawing::Drawing& d = *loaded.drawing;
        if (const auto e = d.extents()) {
            EXPECT_EQ(difference(d, fitted(*e, 200, 151)), "") << file.filename() << " fitted";
            EXPECT_EQ(difference(d, fitted(*e, 200, 151, 7)), "") << file.filename() << " 7 times in";
            ++drawn;
        }
        for (std::size_t s = 0; s < d.sheets().size(); ++s) {
            if (const auto paper = d.sheetExtents(s)) {
                EXPECT_EQ(difference(d, fitted(*paper, 200, 151), int(s)), "") << file.filename() << " sheet " << s;
            }
        }
    }
    EXPECT_GT(drawn, 100);
}
