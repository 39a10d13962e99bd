/*
 * Exports a drawing's layouts. writeLayouts sends PDF output to writePdf, which gives each layout
 * a page from sheetPage and paints it with paintSheetPage, or uses the A4 landscape model page and
 * paintModelPage when sheetPage is empty. PNG and SVG go through writeFitted, once or once per
 * layout. Each step reads the sheet afresh through the scene's sheet index. Failures return a
 * message for the user, and an empty string means everything was written.
 */
#include "SheetExport.h"

#include "AsciiCase.h"
#include "PdfPageBoxes.h"
#include "SheetFileNames.h"
#include "Texts.h"
#include "drawing/Drawing.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace exporting {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerInch = 72;
// Sides are accepted from 1 mm to 5080 mm (200 × 25.4) inclusive; usableSide rejects anything
// outside that range, and NaN and infinities too.
constexpr double kMinPageMm = 1;
constexpr double kMaxPageMm = 5080;

// Empty when the scene has no drawing, when it is model space (negative index) and when the index
// is past the last sheet; otherwise a copy of that sheet's entry.
std::optional<drawing::SheetInfo> sheetOf(const Scene& scene)
{
    if (!scene.drawing || scene.sheet < 0)
        return std::nullopt;
    std::vector<drawing::SheetInfo> sheets = scene.drawing->sheets();
    if (std::size_t(scene.sheet) >= sheets.size())
        return std::nullopt;
    return std::move(sheets[std::size_t(scene.sheet)]);
}

bool usableSide(double mm)
{
    return std::isfinite(mm) && mm >= kMinPageMm && mm <= kMaxPageMm;
}

// The model's page: A4 landscape, the drawing fitted with the fit's margin.
QPageLayout modelPage()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0));
}

// Fits the drawing into the page's full rectangle in points. It uses the sheet's own extents when
// a sheet is chosen and the whole drawing's for model space. It falls back to a 0..100 square when
// there are no extents or no drawing. Nothing is painted when the fit fails.
void paintModelPage(QPainter& p, const Scene& scene, const QPageLayout& page)
{
    const QRectF r = page.fullRect(QPageLayout::Point);
    std::optional<view::Extents> box;
    if (scene.drawing && scene.sheet >= 0) {
        if (const auto b = scene.drawing->sheetExtents(std::size_t(scene.sheet)))
            box = view::Extents{b->x1, b->y1, b->x2, b->y2};
    } else if (scene.drawing) {
        if (const auto b = scene.drawing->extents())
            box = view::Extents{b->x1, b->y1, b->x2, b->y2};
    }
    const auto fitted = view::fit(r.width(), r.height(), box.value_or(view::Extents{0, 0, 100, 100}), 0, 0, 1);
    if (fitted)
        paintScene(p, scene, fitted->X1, fitted->Y1, fitted->Scale, r.width(), r.height(), true);
}

QString notWritten(const QString& out, const QString& why)
{
    return out + QLatin1Char('\n') + QString::fromUtf8(texts::kExportNotWritten) + why;
}

// The scene is taken by value because its sheet index is changed for each page in turn.
QString writePdf(const QString& out, Scene scene, const std::vector<int>& layouts)
{
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return notWritten(out, file.errorString());
    // Written to memory first: the page boxes are made exact before the
    // bytes go to the file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    std::vector<pdfboxes::PageSize> sizes;
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(int(kPointsPerInch));
        QPainter p;
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            scene.sheet = layouts[i];
            const std::optional<QPageLayout> sheetLayout = sheetPage(scene);
            const QPageLayout page = sheetLayout ? *sheetLayout : modelPage();
            // Each page takes its own size; it applies from the next page on.
            pdf.setPageLayout(page);
            // The painter begins only after the first layout is set, so page one gets its own size
            // and not the writer's default.
            if (i == 0) {
                if (!p.begin(&pdf))
                    return notWritten(out, QStringLiteral("no PDF page"));
            } else {
                pdf.newPage();
            }
            const QSizeF mm = page.fullRect(QPageLayout::Millimeter).size();
            // Each page's size in points for the box step: A4 landscape, 297 × 210 mm, gives about
            // 841.9 × 595.3 points.
            sizes.push_back({mm.width() * kPointsPerInch / kMmPerInch, mm.height() * kPointsPerInch / kMmPerInch});
            if (sheetLayout)
                paintSheetPage(p, scene, page, pdf.height());
            else
                paintModelPage(p, scene, page);
        }
        // Ending the painter and leaving the writer's scope finish the document in the buffer
        // before its bytes are read below.
        p.end();
    }
    std::string bytes = buffer.data().toStdString();
    pdfboxes::setMediaBoxes(bytes, sizes);
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.flush())
        return notWritten(out, file.errorString());
    return {};
}

// A PNG or an SVG of w × h pixels with the layout fitted into it.
QString writeFitted(const QString& out, const Scene& scene, int w, int h)
{
    std::optional<drawing::Bounds> b;
    if (scene.drawing)
        b = scene.sheet >= 0 ? scene.drawing->sheetExtents(std::size_t(scene.sheet)) : scene.drawing->extents();
    const view::Extents box = b ? view::Extents{b->x1, b->y1, b->x2, b->y2} : view::Extents{0, 0, 100, 100};
    const auto fitted = view::fit(w, h, box, 0, 0, 1);
    // A size the fit cannot use yields the bad-size message instead of a file.
    if (!fitted)
        return out + QLatin1Char('\n') + QString::fromUtf8(texts::kExportBadSize);
    return write(out, scene, {fitted->X1, fitted->Y1, fitted->Scale, w, h, box});
}

}  // namespace

std::optional<QPageLayout> sheetPage(const Scene& scene)
{
    const std::optional<drawing::SheetInfo> s = sheetOf(scene);
    if (!s)
        return std::nullopt;
    // Example: paper of 420 × 297 mm is wider than high, so the page becomes an upright 297 × 420
    // mm size turned to landscape.
    double w = s->paperWidth, h = s->paperHeight;
    // The negated test also sends NaN sides here. Example: a paper box 200 units wide at plot
    // scale 2 gives a 400 mm side.
    if (!(w > 0 && h > 0)) {
        // No paper: the box of what the sheet draws, at its plot scale.
        w = (s->paper.x2 - s->paper.x1) * s->plotScale;
        h = (s->paper.y2 - s->paper.y1) * s->plotScale;
    }
    if (!usableSide(w) || !usableSide(h))
        return std::nullopt;
    // Page sizes are kept upright; a wider page is one turned a quarter.
    const bool landscape = w > h;
    // ExactMatch keeps the millimetre size as given instead of snapping it to a nearby standard
    // size.
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void paintSheetPage(QPainter& p, const Scene& scene, const QPageLayout& page, double pageHeight)
{
    const std::optional<drawing::SheetInfo> s = sheetOf(scene);
    if (!s)
        return;
    const QRectF r = page.fullRect(QPageLayout::Point);
    // The paper's lower-left corner at the page's; plotScale paper
    // millimetres per sheet unit.
    const double scale = s->plotScale * kPointsPerInch / kMmPerInch;
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    paintScene(p, scene, s->paper.x1, s->paper.y1, scale, r.width(), pageHeight, true);
}

std::optional<std::vector<int>> layoutsNamed(const drawing::Drawing& d, const QString& name)
{
    const std::vector<drawing::SheetInfo> sheets = d.sheets();
    // Only the exact lowercase word selects every sheet, in tab order. A drawing without sheets
    // then gives nothing, not model space.
    if (name == QLatin1String("all")) {
        if (sheets.empty())
            return std::nullopt;
        std::vector<int> all;
        for (std::size_t i = 0; i < sheets.size(); ++i)
            all.push_back(int(i));
        return all;
    }
    // Sheets are searched before the model name, so a sheet named like model space wins. Among
    // sheets with equal names, the first one wins.
    const std::string key = upperAscii(name.toStdString());
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (upperAscii(sheets[i].name) == key)
            return std::vector<int>{int(i)};
    if (key == upperAscii(texts::kModelLayout))
        return std::vector<int>{-1};
    return std::nullopt;
}

QString layoutNames(const drawing::Drawing& d)
{
    QString list = QString::fromUtf8(texts::kModelLayout);
    for (const drawing::SheetInfo& s : d.sheets())
        list += QStringLiteral(", ") + QString::fromStdString(s.name);
    return list;
}

QString writeLayouts(const QString& out, const Scene& scene, const std::vector<int>& layouts, int w, int h,
                     bool oneFileEach)
{
    // PDF output ignores w, h and oneFileEach, because every layout becomes a page of the one
    // file.
    if (formatOf(out) == Format::Pdf)
        return writePdf(out, scene, layouts);
    std::vector<std::string> names;
    if (oneFileEach) {
        const std::vector<drawing::SheetInfo> sheets = scene.drawing ? scene.drawing->sheets()
                                                                     : std::vector<drawing::SheetInfo>{};
        for (const int i : layouts)
            names.push_back(i >= 0 && std::size_t(i) < sheets.size() ? sheets[std::size_t(i)].name
                                                                     : std::string(texts::kModelLayout));
        names = sheetfiles::distinctNames(names);
    }
    const QByteArray outBytes = QFile::encodeName(out);
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        Scene one = scene;
        one.sheet = layouts[i];
        const QString path = oneFileEach
            ? QFile::decodeName(QByteArray::fromStdString(sheetfiles::sheetPath(outBytes.toStdString(), names[i])))
            : out;
        const QString message = writeFitted(path, one, w, h);
        if (!message.isEmpty())
            return message;
        // Without oneFileEach, only the first layout is written, to out itself.
        if (!oneFileEach)
            break;
    }
    return {};
}

}  // namespace exporting
