#include "DrawingPainter.h"

#include <QFontMetricsF>
#include <QPainterPath>

namespace {

// Glyphs are laid out at this size and scaled to the text's height, so one
// font serves every text.
constexpr int kLayoutPixels = 100;

QColor colour(std::uint32_t argb)
{
    return QColor::fromRgba(argb);
}

}  // namespace

DrawingPainter::DrawingPainter(QPainter& painter) : painter_(painter)
{
    font_.setFamily(QStringLiteral("Sans Serif"));
    font_.setStyleHint(QFont::SansSerif);
    font_.setPixelSize(kLayoutPixels);
    const double cap = QFontMetricsF(font_).capHeight();
    capHeight_ = cap > 0 ? cap : 0.7 * kLayoutPixels;
}

void DrawingPainter::lines(std::uint32_t argb, const dwg::PixelSegment* s, std::size_t n)
{
    lines_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        lines_[i] = QLineF(s[i].x1, s[i].y1, s[i].x2, s[i].y2);
    painter_.setPen(QPen(colour(argb), 0));
    painter_.drawLines(lines_.data(), int(n));
}

void DrawingPainter::points(std::uint32_t argb, const dwg::PixelPoint* p, std::size_t n)
{
    points_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        points_[i] = QPointF(p[i].x, p[i].y);
    painter_.setPen(QPen(colour(argb), 0));
    painter_.drawPoints(points_.data(), int(n));
}

void DrawingPainter::polygon(std::uint32_t argb, const std::vector<std::vector<dwg::PixelPoint>>& loops)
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

void DrawingPainter::text(const dwg::TextRun& t)
{
    const QString s = QString::fromUtf8(t.utf8.data(), qsizetype(t.utf8.size()));
    const double k = capHeight_;
    // Glyph space (y down, font pixels) to panel pixels: text units are
    // glyph pixels over the cap height with y turned up, then the run's map.
    const QTransform toPanel(t.m00 / k, t.m10 / k, -t.m01 / k, -t.m11 / k, t.anchor.x, t.anchor.y);
    double x = 0;
    if (t.hAlign) {
        const double w = QFontMetricsF(font_).horizontalAdvance(s);
        x = t.hAlign == 1 ? -w / 2 : -w;
    }
    painter_.save();
    painter_.setTransform(toPanel, true);
    painter_.setFont(font_);
    painter_.setPen(colour(t.argb));
    painter_.drawText(QPointF(x, 0), s);
    painter_.restore();
}

dwg::RenderStats paintDrawing(QPainter& painter, const dwg::Drawing& drawing, const dwg::View& view)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setOpacity(1.0);
    DrawingPainter out(painter);
    const dwg::RenderStats stats = dwg::render(drawing, view, out);
    painter.restore();
    return stats;
}
