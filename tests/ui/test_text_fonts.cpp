// Texts measured and drawn with the same fonts: what the layout measures
// (wrap, alignment, extents) is where the painter puts the ink. Depends on
// the fonts scripts/setup.sh installs (DejaVu as the plain sans).

#include "Drawing.h"
#include "DrawingFonts.h"
#include "DrawingPainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <optional>
#include <vector>

namespace {

// 400 x 300 pixels over world (0, 0)..(40, 30): 10 pixels per unit.
const drawing::View kView{0, 0, 10, 300, 400, 300};

QImage paint(const std::function<void(drawing::DrawingBuilder&)>& build, const drawing::View& v = kView)
{
    const DrawingFonts fonts;
    drawing::DrawingBuilder b(fonts);
    build(b);
    const auto d = b.finish();
    QImage img(v.width, v.height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paintDrawing(p, *d, v);
    return img;
}

bool ink(QRgb c)
{
    return qRed(c) < 160 || qGreen(c) < 160 || qBlue(c) < 160;
}

// The box of the ink: left, top, right, bottom pixel (inclusive).
std::optional<QRect> inkBox(const QImage& img)
{
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (ink(img.pixel(x, y))) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    if (r < 0)
        return std::nullopt;
    return QRect(QPoint(l, t), QPoint(r, b));
}

drawing::Text text(const char* s, double h, drawing::Point2 first, drawing::Point2 second, int h72, int v73)
{
    drawing::Text t;
    t.formatted = s;
    t.height = h;
    t.first = first;
    t.second = second;
    t.hasSecond = true;
    t.hJustify = std::uint8_t(h72);
    t.vJustify = std::uint8_t(v73);
    return t;
}

}  // namespace

TEST(TextFonts, MTextWrappedAtItsWidthOnScreen)
{
    // 2 units high (20 pixels), 20 wide (200 pixels) from x = 1: in DejaVu
    // Sans "The quick brown" is about 25 wide, so the words wrap into four
    // lines, "The quick", "brown fox", "jumps over", "the lazy dog", and
    // no ink passes the width.
    const QImage img = paint([](drawing::DrawingBuilder& b) {
        drawing::Text t;
        t.mtext = true;
        t.formatted = "The quick brown fox jumps over the lazy dog";
        t.height = 2;
        t.referenceWidth = 20;
        t.first = {1, 29};
        b.add(drawing::Props{}, t);
    });
    const auto box = inkBox(img);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->left(), 11, 2);
    EXPECT_LE(box->right(), 210);
    EXPECT_GE(box->right(), 160) << "the lines fill most of the width";
    // Capitals from row 10 (y = 29); baselines 5/3 × 20 pixels apart on
    // rows 30, 63, 97 and 130; the last line's descenders (y, g) reach
    // about 6 pixels below it.
    EXPECT_NEAR(box->top(), 10, 1);
    EXPECT_NEAR(box->bottom(), 136, 2);
    for (const int baseline : {30, 63, 97, 130}) {
        int row = 0;
        for (int x = 0; x < img.width(); ++x)
            row += ink(img.pixel(x, baseline - 2)) ? 1 : 0;
        EXPECT_GT(row, 10) << "a line of text stands on row " << baseline;
    }
}

TEST(TextFonts, AlignedInkEndsAtItsPoint)
{
    // "Align" 3 high at the point (20, 15) = pixel (200, 150): left ink
    // starts there, right ink ends there, centred ink is about it. The
    // layout places advances, so the glyphs' side bearings (up to 0.2 of
    // the height: 6 pixels) lie between ink and point.
    struct Row {
        const char* name;
        int h72;
        int left, right;   // ink's ends in pixels
    } rows[] = {
        {"left", 0, 200, -1},
        {"right", 2, -1, 200},
        {"centre", 1, -1, -1},
    };
    for (const Row& r : rows) {
        const QImage img = paint([&](drawing::DrawingBuilder& b) {
            b.add(drawing::Props{}, text("Align", 3, {20, 15}, {20, 15}, r.h72, 0));
        });
        const auto box = inkBox(img);
        ASSERT_TRUE(box) << r.name;
        if (r.left >= 0) {
            EXPECT_GE(box->left(), r.left) << r.name;
            EXPECT_LE(box->left(), r.left + 6) << r.name;
        }
        if (r.right >= 0) {
            EXPECT_LE(box->right(), r.right) << r.name;
            EXPECT_GE(box->right(), r.right - 6) << r.name;
        }
        if (r.h72 == 1) {
            EXPECT_NEAR((box->left() + box->right()) / 2.0, 200, 2) << r.name;
        }
        // Baseline on row 150, capitals 30 pixels above it.
        EXPECT_NEAR(box->top(), 120, 2) << r.name;
    }
    // Fit between (5, 15) and (35, 15): the advances span 300 pixels, the
    // bearings stretched with the glyphs (about twice as wide here).
    const QImage fit = paint([](drawing::DrawingBuilder& b) {
        b.add(drawing::Props{}, text("Align", 3, {5, 15}, {35, 15}, 5, 0));
    });
    const auto box = inkBox(fit);
    ASSERT_TRUE(box);
    EXPECT_GE(box->left(), 50);
    EXPECT_LE(box->left(), 56);
    EXPECT_LE(box->right(), 350);
    EXPECT_GE(box->right(), 338);
}

TEST(TextFonts, ExtentsHoldTheInk)
{
    // A long line of text fitted by its extents: all of its ink lies
    // inside them, and reaches their ends (a width estimated too small
    // lets text run off the fitted view).
    const DrawingFonts fonts;
    drawing::DrawingBuilder b(fonts);
    drawing::Text t;
    t.formatted = "WWWW Extents hold the whole text mmmm";
    t.height = 1;
    b.add(drawing::Props{}, t);
    const auto d = b.finish();
    const auto e = d->extents();
    ASSERT_TRUE(e);
    const double scale = 380 / (e->x2 - e->x1);
    const drawing::View v{e->x1 - 10 / scale, e->y1 - 10 / scale, scale, 300, 400, 300};
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paintDrawing(p, *d, v);
    p.end();
    const auto box = inkBox(img);
    ASSERT_TRUE(box);
    // The extents map to pixels 10..390 across.
    EXPECT_GE(box->left(), 9);
    EXPECT_LE(box->left(), 13);
    EXPECT_LE(box->right(), 391);
    EXPECT_GE(box->right(), 385);
}

TEST(TextFonts, FamiliesBoldItalicAndTheFallback)
{
    const DrawingFonts fonts;
    const double sans = fonts.advance({"", false, false}, "Hamburgefonts");
    EXPECT_GT(sans, 5);
    // A family that is not installed is measured (and drawn) as the plain sans.
    EXPECT_EQ(fonts.advance({"NoSuchFamilyAnywhere", false, false}, "Hamburgefonts"), sans);
    EXPECT_NE(fonts.advance({"DejaVu Serif", false, false}, "Hamburgefonts"), sans);
    EXPECT_GT(fonts.advance({"", true, false}, "Hamburgefonts"), sans);
    EXPECT_GT(fonts.descent({""}), 0.1);
    EXPECT_LT(fonts.descent({""}), 0.5);
}

TEST(TextFonts, TrackingMovesGlyphsApartWithoutWideningThem)
{
    auto draw = [](const char* formatted) {
        return paint([&](drawing::DrawingBuilder& b) {
            drawing::Text t;
            t.mtext = true;
            t.formatted = formatted;
            t.height = 3;
            t.first = {2, 20};
            b.add(drawing::Props{}, t);
        });
    };
    auto inkPixels = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += ink(img.pixel(x, y)) ? 1 : 0;
        return n;
    };
    const QImage plain = draw("HIHI"), tracked = draw("\\T2;HIHI");
    const auto a = inkBox(plain), b = inkBox(tracked);
    ASSERT_TRUE(a && b);
    // Twice the advances: the ink spans nearly twice as far (the last
    // glyph's own advance is where the doubling ends) ...
    EXPECT_GT(b->width(), 1.6 * a->width());
    // ... with glyphs of the same width: about the same ink.
    EXPECT_NEAR(inkPixels(tracked), inkPixels(plain), 0.1 * inkPixels(plain));
}
