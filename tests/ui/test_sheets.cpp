// Layouts: the list above the layers ("Model", then the sheets in tab
// order), a click switching without taking the keyboard, each layout's own
// view, the caption naming the layout, a drawing made on its sheets opening
// on the first one that shows something; a sheet's PDF page is its paper
// as plotted, `all` gives a page per layout, and files named after hostile
// layout names stay in the output's directory.
//
// The drawings are built through the sink as a reader hands sheets over.
// Where the model keeps no sheets yet, the tests that need them skip.

#include "Harness.h"
#include "LayerList.h"
#include "SheetExport.h"
#include "SheetList.h"
#include "DrawingPainter.h"
#include "drawing/Drawing.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace harness;
using namespace drawing;

namespace {

struct SheetSpec {
    std::string name;
    int tabOrder;
    double paperW, paperH;   // millimetres, before the plot rotation
    int rotation = 0;        // quarter turns
    bool viewport = true;    // a viewport onto model space: the sheet shows something
    double plotScale = 1;
};

// Model space (a 100 × 50 box unless `modelEmpty`) and the sheets given,
// handed over in the order given.
std::shared_ptr<const Drawing> withSheets(const std::vector<SheetSpec>& sheets, bool modelEmpty = false)
{
    DrawingBuilder b;
    b.addLayer(Layer{"0", {Colour::Index, 7}, true});
    if (!modelEmpty)
        b.add(Props{}, Polyline{{{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true});
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const SheetSpec& s = sheets[i];
        const std::string block = "*Paper_Space" + std::to_string(i);
        b.beginLayout(block);
        if (s.viewport) {
            Viewport v;
            v.id = 2;
            v.centre = {100, 80};
            v.width = 150;
            v.height = 100;
            v.viewCentre = {50, 25};
            v.viewHeight = 60;
            b.addViewport(Props{}, v);
        }
        b.endLayout();
        Layout l;
        l.name = s.name;
        l.tabOrder = s.tabOrder;
        l.block = block;
        l.paperWidth = s.paperW;
        l.paperHeight = s.paperH;
        l.marginLeft = l.marginBottom = l.marginRight = l.marginTop = 5;
        l.plotRotation = s.rotation;
        l.plotScale = s.plotScale;
        b.addLayout(l);
    }
    return b.finish();
}

// B before A in the file, A first by tab order.
std::vector<SheetSpec> twoSheets()
{
    return {{"Plan B", 2, 420, 297}, {"Plan A", 1, 297, 210}};
}

#define NEEDS_SHEETS(d)                                                                   \
    if ((d)->sheets().empty())                                                            \
        GTEST_SKIP() << "the drawing model keeps no sheets yet";

struct Shown {
    Shown(Viewer& v, std::shared_ptr<const Drawing> d) : v(v)
    {
        v->ShowDrawing(std::move(d), QStringLiteral("/tmp/plan.dxf"));
        v->dispBai(0, 0, 1);
    }
    ~Shown() { LoadedDrawing.reset(); }
    Viewer& v;
};

// A real click on row `i` of the list of layouts.
void clickLayout(TForm1& f, int i)
{
    TSheetList* list = f.SheetList();
    const QPoint at = list->RowRect(i).center();
    QWidget* target = list->childAt(at);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(list, at));
}

QStringList rows(const TSheetList& list)
{
    QStringList r;
    for (int i = 0; i < list.RowCount(); ++i)
        r << list.RowText(i);
    return r;
}

}  // namespace

TEST(Layouts, ADrawingWithoutSheetsShowsNoList)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(900, 500);
    Shown s(v, withSheets({}));
    EXPECT_EQ(v->SheetList(), nullptr);
    EXPECT_EQ(v->SheetShown(), -1);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - plan.dxf"));
    ASSERT_NE(v->LayerList(), nullptr);
    EXPECT_EQ(v->LayerList()->geometry(), QRect(0, 0, v->Panel0->width(), v->Panel0->height()));
}

TEST(Layouts, ListInTabOrderAndAClickSwitchesWithoutTakingFocus)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(900, 500);
    Shown s(v, withSheets(twoSheets()));
    NEEDS_SHEETS(LoadedDrawing);
    ASSERT_NE(v->SheetList(), nullptr);
    TSheetList& list = *v->SheetList();
    EXPECT_EQ(rows(list), (QStringList{"Model", "Plan A", "Plan B"}));
    EXPECT_EQ(list.CurrentRow(), 0);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - plan.dxf"));
    // Above the layer list, which keeps the rest of Panel0.
    EXPECT_EQ(list.y(), 0);
    EXPECT_EQ(v->LayerList()->y(), list.height());
    EXPECT_EQ(v->LayerList()->y() + v->LayerList()->height(), v->Panel0->height());

    QWidget* focus = QApplication::focusWidget();
    clickLayout(*v, 2);
    EXPECT_EQ(v->SheetShown(), 1);
    EXPECT_EQ(list.CurrentRow(), 2);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - plan.dxf - Plan B"));
    EXPECT_EQ(QApplication::focusWidget(), focus);
    // The first visit fits the sheet's paper: 420 × 297 with its lower-left
    // corner 5 mm (the margins) left of and below the sheet's origin.
    EXPECT_EQ(DataX1, -5);
    EXPECT_EQ(DataY1, -5);
    EXPECT_EQ(DataX2, 415);
    EXPECT_EQ(DataY2, 292);
    // The layer list stays the drawing's.
    EXPECT_EQ(v->LayerList()->RowCount(), 1);

    clickLayout(*v, 0);
    EXPECT_EQ(v->SheetShown(), -1);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - plan.dxf"));
    EXPECT_EQ(DataX2, 100);
    EXPECT_EQ(DataY2, 50);
}

TEST(Layouts, EachLayoutKeepsItsOwnView)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(900, 500);
    Shown s(v, withSheets(twoSheets()));
    NEEDS_SHEETS(LoadedDrawing);
    // Model space zoomed into a box, Plan A panned after its first fit.
    v->dispZoom(10, 10, 30, 20);
    const view::Window model = current();
    v->ShowSheet(0);
    const auto fitA = view::fit(PanelW, PanelH, {-5, -5, 292, 205}, 0, 0, 1);
    ASSERT_TRUE(fitA);
    expectWindow(*fitA);
    v->dispMove(100, 100);
    const view::Window planA = current();
    v->ShowSheet(1);
    v->ShowSheet(-1);
    expectWindow(model);
    v->ShowSheet(0);
    expectWindow(planA);
    // A fit (Home, the fit gesture) fits the layout shown.
    v->dispBai(0, 0, 1);
    expectWindow(*fitA);
}

TEST(Layouts, OpensInModelSpaceUnlessOnlyASheetShowsSomething)
{
    struct Row {
        const char* why;
        bool modelEmpty;
        std::vector<SheetSpec> sheets;
        int opened;
    };
    const Row rows[] = {
        {"model space drawn", false, twoSheets(), -1},
        {"model space empty", true, {{"Cover", 1, 297, 210, 0, false}, {"Plan", 2, 297, 210}}, 1},
        {"everything empty", true, {{"Cover", 1, 297, 210, 0, false}}, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        WriteIni(std::nullopt);
        Viewer v;
        v->resize(900, 500);
        Shown s(v, withSheets(r.sheets, r.modelEmpty));
        NEEDS_SHEETS(LoadedDrawing);
        EXPECT_EQ(v->SheetShown(), r.opened);
        EXPECT_EQ(v->SheetList()->CurrentRow(), r.opened + 1);
    }
}

TEST(Layouts, AReloadKeepsTheLayoutShownByName)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(900, 500);
    Shown s(v, withSheets(twoSheets()));
    NEEDS_SHEETS(LoadedDrawing);
    v->ShowSheet(1);
    const view::Window planB = current();
    // Plan B moved to the first tab: still shown, in its view.
    v->ShowDrawing(withSheets({{"Plan A", 2, 297, 210}, {"plan b", 1, 420, 297}}), QStringLiteral("/tmp/plan.dxf"),
                   true);
    EXPECT_EQ(v->SheetShown(), 0);
    expectWindow(planB);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - plan.dxf - plan b"));
    // Gone: model space, in the view it was left in.
    v->ShowDrawing(withSheets({{"Plan A", 1, 297, 210}}), QStringLiteral("/tmp/plan.dxf"), true);
    EXPECT_EQ(v->SheetShown(), -1);
    EXPECT_EQ(DataX2, 100);
}

// --- export ------------------------------------------------------------------------

namespace {

// pdfinfo's page sizes, in millimetres.
std::vector<QSizeF> pdfPages(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                        QStringLiteral("99"), path});
    p.waitForFinished(30000);
    std::vector<QSizeF> pages;
    const QRegularExpression size(QStringLiteral("^Page +\\d+ size: *([0-9.]+) x ([0-9.]+) pts"),
                                  QRegularExpression::MultilineOption);
    auto it = size.globalMatch(QString::fromLocal8Bit(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        pages.emplace_back(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72);
    }
    return pages;
}

}  // namespace

TEST(LayoutExport, APdfPageIsTheSheetsPaperAsPlotted)
{
    QTemporaryDir dir;
    const auto d = withSheets({
        {"A4 portrait", 1, 210, 297},
        {"A4 landscape", 2, 297, 210},
        {"A3 turned", 3, 297, 420, 1},
        {"custom", 4, 500, 123.4, 0, true, 2},
        {"custom turned back", 5, 123.4, 500, 3},
    });
    NEEDS_SHEETS(d);
    const QString out = dir.filePath(QStringLiteral("all.pdf"));
    const auto all = exporting::layoutsNamed(*d, QStringLiteral("all"));
    ASSERT_TRUE(all);
    ASSERT_EQ(exporting::writeLayouts(out, {d, {}, -1, {}}, *all, 640, 400, true), QString());
    const std::vector<QSizeF> pages = pdfPages(out);
    const QSizeF expected[] = {{210, 297}, {297, 210}, {420, 297}, {500, 123.4}, {500, 123.4}};
    ASSERT_EQ(pages.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(pages[i].width(), expected[i].width(), 0.1) << i;
        EXPECT_NEAR(pages[i].height(), expected[i].height(), 0.1) << i;
    }
    // One layout by name, in any case: one page.
    const auto one = exporting::layoutsNamed(*d, QStringLiteral("a3 TURNED"));
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, std::vector<int>{2});
    ASSERT_EQ(exporting::writeLayouts(out, {d, {}, -1, {}}, *one, 640, 400, false), QString());
    ASSERT_EQ(pdfPages(out).size(), 1u);
    EXPECT_NEAR(pdfPages(out)[0].width(), 420, 0.1);
}

TEST(LayoutExport, NamesAndTheListOfLayouts)
{
    const auto d = withSheets(twoSheets());
    NEEDS_SHEETS(d);
    EXPECT_EQ(exporting::layoutNames(*d), QStringLiteral("Model, Plan A, Plan B"));
    EXPECT_EQ(exporting::layoutsNamed(*d, QStringLiteral("model")), std::vector<int>{-1});
    EXPECT_EQ(exporting::layoutsNamed(*d, QStringLiteral("all")), (std::vector<int>{0, 1}));
    EXPECT_FALSE(exporting::layoutsNamed(*d, QStringLiteral("Plan C")));
}

TEST(LayoutExport, FilesOfHostileLayoutNamesStayInTheDirectory)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("out")));
    const QString dir = root.filePath(QStringLiteral("out"));
    const auto d = withSheets({{"../escape", 1, 297, 210},
                               {".hidden", 2, 297, 210},
                               {"a/b", 3, 297, 210},
                               {"a_b", 4, 297, 210},
                               {std::string("line\nbreak"), 5, 297, 210}});
    NEEDS_SHEETS(d);
    const auto all = exporting::layoutsNamed(*d, QStringLiteral("all"));
    ASSERT_TRUE(all);
    ASSERT_EQ(exporting::writeLayouts(dir + QStringLiteral("/plan.png"), {d, {}, -1, {}}, *all, 64, 40, true),
              QString());
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"plan-_._escape.png", "plan-_hidden.png", "plan-a_b.png", "plan-a_b~2.png",
                           "plan-line_break.png"}));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(LayoutExport, CtrlEAndCtrlPInALayoutGiveItsPaper)
{
    QTemporaryDir dir;
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(900, 500);
    Shown s(v, withSheets(twoSheets()));
    NEEDS_SHEETS(LoadedDrawing);
    v->ShowSheet(1);   // Plan B, A3 landscape
    v->dispZoom(10, 10, 30, 20);
    const QString exported = dir.filePath(QStringLiteral("exported.pdf"));
    v->AskExportFile = [&] { return exported; };
    QTest::keyClick(v.window.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(v.messages.isEmpty()) << v.messages.join('|').toStdString();
    const std::vector<QSizeF> pages = pdfPages(exported);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].width(), 420, 0.1);
    EXPECT_NEAR(pages[0].height(), 297, 0.1);

    // The printer is offered the sheet's paper, and prints on it.
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    v->AskPrinter = [&](QPrinter& printer) {
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_NEAR(printer.pageLayout().pageSize().size(QPageSize::Millimeter).height(), 420, 0.1);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    };
    QTest::keyClick(v.window.get(), Qt::Key_P, Qt::ControlModifier);
    const std::vector<QSizeF> printedPages = pdfPages(printed);
    ASSERT_EQ(printedPages.size(), 1u);
    // A printer's page in whole points.
    EXPECT_NEAR(printedPages[0].width(), 420, 0.2);
    EXPECT_NEAR(printedPages[0].height(), 297, 0.2);
}

TEST(LayoutExport, ASheetIsPlottedAtItsScaleFromThePapersCorner)
{
    // A4 landscape, 5 mm margins, 2 paper millimetres per sheet unit: the
    // sheet's origin lies 5 mm in from the paper's lower-left corner and a
    // line 100 units long along its x axis is 200 mm long.
    DrawingBuilder b;
    b.addLayer(Layer{"0", {Colour::Index, 7}, true});
    b.beginLayout("*Paper_Space");
    b.add(Props{}, Line{{0, 0}, {100, 0}});
    b.endLayout();
    Layout l;
    l.name = "Scaled";
    l.tabOrder = 1;
    l.block = "*Paper_Space";
    l.paperWidth = 297;
    l.paperHeight = 210;
    l.marginLeft = l.marginBottom = l.marginRight = l.marginTop = 5;
    l.plotScale = 2;
    b.addLayout(l);
    const auto d = b.finish();
    NEEDS_SHEETS(d);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("scaled.pdf"));
    ASSERT_EQ(exporting::writeLayouts(out, {d, {}, -1, {}}, {0}, 64, 40, false), QString());
    // Rasterised at 10 pixels per millimetre.
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), out, dir.filePath(QStringLiteral("r"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QImage img = QImage(dir.filePath(QStringLiteral("r.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_NEAR(img.width(), 2970, 1);
    ASSERT_NEAR(img.height(), 2100, 1);
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 60)
                ink |= QRect(x, y, 1, 1);
    // Within a pixel (0.1 mm) and the line's half width.
    EXPECT_NEAR(ink.left(), 50, 3);
    EXPECT_NEAR(ink.right(), 2050, 3);
    EXPECT_NEAR(ink.center().y(), 2100 - 50, 2);
    EXPECT_LE(ink.height(), 5);
}

// A model-space text wider than the viewport that shows it ends at the
// viewport's edge, as its lines do: nothing of it on the sheet around.
TEST(LayoutDraw, TextsAreCutToTheirViewport)
{
    DrawingBuilder b;
    b.addLayer(Layer{"0", {Colour::Index, 7}, true});
    Text t;
    t.formatted = "MMMMMMMMMMMMMMMMMMMMMMMM";
    t.first = {0, 20};
    t.height = 10;
    b.add(Props{}, t);
    b.beginLayout("*Paper_Space");
    Viewport v;
    v.id = 2;
    v.centre = {100, 80};
    v.width = 150;
    v.height = 100;
    v.viewCentre = {50, 25};
    v.viewHeight = 60;   // model x 5 to 95 on sheet x 25 to 175
    b.addViewport(Props{}, v);
    b.endLayout();
    Layout l;
    l.name = "Sheet";
    l.tabOrder = 1;
    l.block = "*Paper_Space";
    l.paperWidth = 297;
    l.paperHeight = 210;
    b.addLayout(l);
    const std::shared_ptr<const Drawing> d = b.finish();
    NEEDS_SHEETS(d);

    // 2 pixels per sheet millimetre; the text's band is sheet y 72 to 88.
    QImage image(600, 440, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        RenderOptions options;
        options.sheet = 0;
        paintDrawing(p, *d, View{0, 0, 2, 440, 600, 440}, options);
    }
    auto inked = [&](int x1, int x2) {
        int n = 0;
        for (int y = 440 - 2 * 90; y <= 440 - 2 * 70; ++y)
            for (int x = x1; x <= x2; ++x)
                n += image.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    };
    EXPECT_GT(inked(2 * 60, 2 * 170), 500) << "the text inside the viewport";
    EXPECT_EQ(inked(2 * 178, 2 * 280), 0) << "right of the viewport";
    EXPECT_EQ(inked(2 * 12, 2 * 23), 0) << "left of the viewport";
}
