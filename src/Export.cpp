#include "Export.h"

#include "DrawingPainter.h"
#include "SheetExport.h"
#include "PictureDecode.h"
#include "Texts.h"
#include "Unit1.h"
#include "drawing/Drawing.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>

#include <map>

namespace exporting {

namespace {

// A vector file's curves stay within this many of its units of the true
// curve: finer than the panel's quarter pixel, since a vector file is
// zoomed in on.
constexpr double kVectorChord = 0.1;
// A PDF page in points (1/72 inch), the PDF's own unit.
constexpr int kPointsPerInch = 72;

// Pictures decoded as they are asked for, each file once per export.
class DecodedPictures : public PictureSource {
public:
    explicit DecodedPictures(const std::string& drawingFile) : drawingFile_(drawingFile) {}
    Picture picture(const PictureRequest& r) override
    {
        auto it = decoded_.find(r.file);
        if (it == decoded_.end())
            it = decoded_.emplace(r.file, pictures::decode(r.file, drawingFile_)).first;
        Picture p;
        p.missing = it->second.isNull();
        if (!p.missing)
            p.image = pictures::level(it->second,
                                      pictures::scaleStep(it->second.size(), r.pixelWidth, r.pixelHeight, r.scale),
                                      r.brightness, r.contrast, r.fade);
        return p;
    }

private:
    std::string drawingFile_;
    std::map<std::string, QImage> decoded_;
};

// A page of w × h units showing the view's world box fitted as a fit does.
void paintFitted(QPainter& p, const Scene& scene, const View& v, int w, int h)
{
    const auto fitted = view::fit(w, h, v.box(), 0, 0, 1);
    if (!fitted)
        return;
    paintScene(p, scene, fitted->X1, fitted->Y1, fitted->Scale, w, h, true);
}

QString notWritten(const QString& out, const QString& why)
{
    return out + QLatin1Char('\n') + QString::fromUtf8(texts::kExportNotWritten) + why;
}

}  // namespace

void paintScene(QPainter& p, const Scene& scene, double x1, double y1, double scale, double w, double h,
                bool vector)
{
    drawing::RenderOptions o;
    p.fillRect(QRectF(0, 0, w, h), QColor::fromRgba(o.background));
    if (!scene.drawing) {
        PaintFigure(p, x1, y1, scale, h);
        return;
    }
    // A bitmap exactly as the panel draws it; a vector file at its finer
    // tolerance and every segment at full detail.
    o.levelOfDetail = !vector;
    o.shown = scene.shown.empty() ? nullptr : &scene.shown;
    o.sheet = scene.sheet;
    // Plotted: lines at their lineweight in millimetres.
    o.lineweights = true;
    const drawing::View view{x1, y1, scale, h, int(std::ceil(w)), int(std::ceil(h))};
    DecodedPictures pictures(scene.drawingFile);
    if (!vector) {
        paintDrawing(p, *scene.drawing, view, o, &pictures);
        return;
    }
    // The pass keeps a few units' margin around the page; a vector file
    // would keep it too.
    o.chord = kVectorChord;
    p.save();
    p.setClipRect(QRectF(0, 0, w, h));
    paintDrawing(p, *scene.drawing, view, o, &pictures);
    p.restore();
}

view::Extents View::box() const
{
    return page ? *page : view::Extents{x1, y1, x1 + width / scale, y1 + height / scale};
}

std::optional<Format> formatOf(const QString& path)
{
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return Format::Png;
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return Format::Svg;
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return Format::Pdf;
    return std::nullopt;
}

QString write(const QString& out, const Scene& scene, const View& v)
{
    const auto format = formatOf(out);
    if (!format)
        return out + QLatin1Char('\n') + QString::fromUtf8(texts::kExportUnknownFormat);
    // A sheet's page is its paper, at its plot scale, whatever the view.
    if (*format == Format::Pdf && scene.sheet >= 0)
        return writeLayouts(out, scene, {scene.sheet}, v.width, v.height, false);
    // The writers say little of a file they cannot open: it is opened here
    // first, for the reason.
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return notWritten(out, file.errorString());
    if (*format == Format::Png) {
        QImage image(v.width, v.height, QImage::Format_RGB32);
        if (image.isNull())
            return notWritten(out, QStringLiteral("no memory for the image"));
        {
            QPainter p(&image);
            paintScene(p, scene, v.x1, v.y1, v.scale, v.width, v.height, false);
        }
        QImageWriter writer(&file, "png");
        if (!writer.write(image))
            return notWritten(out, writer.errorString());
    } else if (*format == Format::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(QSize(v.width, v.height));
        svg.setViewBox(QRect(0, 0, v.width, v.height));
        QPainter p;
        if (!p.begin(&svg))
            return notWritten(out, file.errorString());
        paintScene(p, scene, v.x1, v.y1, v.scale, v.width, v.height, true);
        p.end();
    } else {
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(kPointsPerInch);
        QPainter p;
        if (!p.begin(&pdf))
            return notWritten(out, file.errorString());
        paintFitted(p, scene, v, pdf.width(), pdf.height());
        p.end();
    }
    if (file.error() != QFileDevice::NoError || !file.flush())
        return notWritten(out, file.errorString());
    return {};
}

void print(QPrinter& printer, const Scene& scene, const View& v)
{
    const std::optional<QPageLayout> sheetLayout = sheetPage(scene);
    if (sheetLayout) {
        printer.setFullPage(true);
        printer.setPageLayout(*sheetLayout);
    }
    QPainter p;
    if (!p.begin(&printer))
        return;
    // Drawn in points whatever the printer's resolution.
    const double k = printer.resolution() / double(kPointsPerInch);
    p.scale(k, k);
    if (sheetLayout)
        paintSheetPage(p, scene, *sheetLayout, printer.height() / k);
    else
        paintFitted(p, scene, v, int(printer.width() / k), int(printer.height() / k));
    p.end();
}

}  // namespace exporting
