#include "DrawingPainter.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>

namespace {

QColor colour(std::uint32_t argb)
{
    return QColor::fromRgba(argb);
}

}  // namespace

DrawingPainter::DrawingPainter(QPainter& painter) : painter_(painter) {}

void DrawingPainter::lines(std::uint32_t argb, const drawing::PixelSegment* s, std::size_t n)
{
    lines_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        lines_[i] = QLineF(s[i].x1, s[i].y1, s[i].x2, s[i].y2);
    painter_.setPen(QPen(colour(argb), 0));
    painter_.drawLines(lines_.data(), int(n));
}

// Far out, a redraw hands out hundreds of thousands of dots, each one
// pixel; the raster engine spends tens of nanoseconds on each. A dot at a
// half-pixel position in an opaque colour, drawn aliased without
// transform, clip or blending into a 32-bit image, colours exactly one
// known pixel, so it is stored directly.
QImage* DrawingPainter::directImage(std::uint32_t argb) const
{
    if ((argb >> 24) != 0xFF)
        return nullptr;
    QPaintDevice* device = painter_.device();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    if (!painter_.deviceTransform().isIdentity() || painter_.hasClipping() || painter_.opacity() != 1.0 ||
        painter_.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter_.testRenderHint(QPainter::Antialiasing))
        return nullptr;
    return image;
}

void DrawingPainter::points(std::uint32_t argb, const drawing::PixelPoint* p, std::size_t n)
{
    points_.clear();
    if (QImage* image = directImage(argb)) {
        const int w = image->width(), h = image->height();
        uchar* bits = image->bits();
        const qsizetype stride = image->bytesPerLine();
        for (std::size_t i = 0; i < n; ++i) {
            const double fx = std::floor(p[i].x), fy = std::floor(p[i].y);
            if (p[i].x - fx == 0.5 && p[i].y - fy == 0.5) {
                // Aliased, the engine rounds a point half up to the pixel
                // whose top-left corner is nearest: (x + ½, y + ½) colours
                // pixel (x + 1, y + 1).
                const double px = fx + 1, py = fy + 1;
                if (px >= 0 && py >= 0 && px < w && py < h)
                    reinterpret_cast<QRgb*>(bits + qsizetype(py) * stride)[qsizetype(px)] = argb;
            } else {
                points_.emplace_back(p[i].x, p[i].y);
            }
        }
    } else {
        points_.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            points_.emplace_back(p[i].x, p[i].y);
    }
    if (points_.empty())
        return;
    painter_.setPen(QPen(colour(argb), 0));
    painter_.drawPoints(points_.data(), int(points_.size()));
}

void DrawingPainter::polygon(std::uint32_t argb, const std::vector<std::vector<drawing::PixelPoint>>& loops)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const auto& loop : loops) {
        if (loop.empty())
            continue;
        path.moveTo(loop[0].x, loop[0].y);
        for (std::size_t i = 1; i < loop.size(); ++i)
            path.lineTo(loop[i].x, loop[i].y);
        path.closeSubpath();
    }
    painter_.fillPath(path, colour(argb));
}

void DrawingPainter::text(const drawing::TextRun& t)
{
    const QString s = QString::fromUtf8(t.utf8.data(), qsizetype(t.utf8.size()));
    const DrawingFonts::Face& face = fonts_.face(t.face);
    const double k = face.capHeight;
    QFont font = face.font;
    double w = face.metrics->horizontalAdvance(s);
    if (t.tracking != 1 && t.tracking > 0 && std::isfinite(t.tracking)) {
        // Each advance scaled by the tracking, as the layout measured it.
        font.setLetterSpacing(QFont::PercentageSpacing, 100 * t.tracking);
        w = QFontMetricsF(font).horizontalAdvance(s);
    }
    // Fitted to the advance the layout measured (the same font's, so this
    // only absorbs rounding), so the next run starts where its glyphs end.
    const double fit = t.advance > 0 && w > 0 ? t.advance * k / w : 1;
    // Glyph space (y down, font pixels) to panel pixels: glyph units are
    // font pixels over the cap height with y turned up, then the run's map.
    const QTransform toPanel(t.m00 * fit / k, t.m10 * fit / k, -t.m01 / k, -t.m11 / k, t.anchor.x, t.anchor.y);
    double x = 0;
    if (t.hAlign)
        x = t.hAlign == 1 ? -w / 2 : -w;
    painter_.save();
    painter_.setTransform(toPanel, true);
    painter_.setFont(font);
    painter_.setPen(colour(t.argb));
    painter_.drawText(QPointF(x, 0), s);
    painter_.restore();
}

drawing::RenderStats paintDrawing(QPainter& painter, const drawing::Drawing& drawing, const drawing::View& view,
                                  drawing::RenderOptions options)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setOpacity(1.0);
    DrawingPainter out(painter);
    const drawing::RenderStats stats = drawing::render(drawing, view, out, options);
    painter.restore();
    return stats;
}
