#include "DrawingPainter.h"

#include "PolygonClip.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

QColor colour(std::uint32_t argb)
{
    return QColor::fromRgba(argb);
}

// A picture's pixel drawn wider than this many device pixels is filled as
// its own square, when no more than so many of them show.
constexpr double kSquarePixels = 64;
constexpr double kSquaresAtMost = 4096;

}  // namespace

DrawingPainter::DrawingPainter(QPainter& painter, PictureSource* pictures) : painter_(painter), pictures_(pictures) {}

void DrawingPainter::paintRows(int from, int to)
{
    rowsFrom_ = from;
    rowsTo_ = to;
    rowsClipped_ = true;
}

void DrawingPainter::lines(std::uint32_t argb, const drawing::PixelSegment* s, std::size_t n)
{
    lines_.clear();
    // A thin line's pixels are within a pixel of its ends' rows.
    const double top = rowsFrom_ - 2, bottom = rowsTo_ + 1;
    for (std::size_t i = 0; i < n; ++i)
        if (!rowsClipped_ || !(std::max(s[i].y1, s[i].y2) < top || std::min(s[i].y1, s[i].y2) > bottom))
            lines_.emplace_back(s[i].x1, s[i].y1, s[i].x2, s[i].y2);
    if (lines_.empty())
        return;
    painter_.setPen(QPen(colour(argb), 0));
    painter_.drawLines(lines_.data(), int(lines_.size()));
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
    if (!painter_.deviceTransform().isIdentity() || (painter_.hasClipping() && !rowsClipped_) ||
        painter_.opacity() != 1.0 ||
        painter_.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter_.testRenderHint(QPainter::Antialiasing))
        return nullptr;
    return image;
}

void DrawingPainter::points(std::uint32_t argb, const drawing::PixelPoint* p, std::size_t n)
{
    points_.clear();
    if (QImage* image = directImage(argb)) {
        const int w = image->width(), top = std::max(0, rowsFrom_), h = std::min(image->height(), rowsTo_);
        uchar* bits = image->bits();
        const qsizetype stride = image->bytesPerLine();
        for (std::size_t i = 0; i < n; ++i) {
            const double fx = std::floor(p[i].x), fy = std::floor(p[i].y);
            if (p[i].x - fx == 0.5 && p[i].y - fy == 0.5) {
                // Aliased, the engine rounds a point half up to the pixel
                // whose top-left corner is nearest: (x + ½, y + ½) colours
                // pixel (x + 1, y + 1).
                const double px = fx + 1, py = fy + 1;
                if (px >= 0 && py >= top && px < w && py < h)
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

QPainterPath evenOddPath(const std::vector<std::vector<drawing::PixelPoint>>& loops)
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
    return path;
}

void DrawingPainter::polygon(std::uint32_t argb, const std::vector<std::vector<drawing::PixelPoint>>& loops)
{
    if (rowsClipped_) {
        // A fill wholly off the rows would cost the rasteriser its set-up
        // for nothing.
        double top = HUGE_VAL, bottom = -HUGE_VAL;
        for (const auto& loop : loops)
            for (const drawing::PixelPoint& p : loop) {
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
            }
        if (bottom < rowsFrom_ - 1 || top > rowsTo_ + 1)
            return;
    }
    painter_.fillPath(evenOddPath(loops), colour(argb));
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
    if (!textClip_.isEmpty())
        painter_.setClipPath(textClip_, Qt::IntersectClip);
    painter_.setTransform(toPanel, true);
    painter_.setFont(font);
    painter_.setPen(colour(t.argb));
    painter_.drawText(QPointF(x, 0), s);
    painter_.restore();
}

void DrawingPainter::clipTexts(const std::vector<drawing::PixelPoint>& outline)
{
    textClip_ = QPainterPath();
    if (outline.size() < 3)
        return;
    QPolygonF polygon;
    for (const drawing::PixelPoint& p : outline)
        polygon << QPointF(p.x, p.y);
    textClip_.addPolygon(polygon);
    textClip_.closeSubpath();
}

void DrawingPainter::image(const drawing::ImageDraw& d)
{
    if (!pictures_ || !d.file || d.clip.size() < 3)
        return;
    QPainterPath clip;
    clip.moveTo(d.clip[0].x, d.clip[0].y);
    for (std::size_t i = 1; i < d.clip.size(); ++i)
        clip.lineTo(d.clip[i].x, d.clip[i].y);
    clip.closeSubpath();
    // Device pixels per panel pixel (vector export draws finer than the pass).
    const QTransform& device = painter_.deviceTransform();
    const double deviceScale = std::sqrt(std::abs(device.determinant()));
    const double scale = std::max(std::hypot(d.m00, d.m10), std::hypot(d.m01, d.m11));
    const Picture p = pictures_->picture(
        {*d.file, d.pixelWidth, d.pixelHeight, scale * deviceScale, d.brightness, d.contrast, d.fade});
    if (p.missing) {
        missingPicture(d, clip);
        return;
    }
    if (p.image.isNull())
        return;
    const QTransform toPanel(d.m00, d.m10, d.m01, d.m11, d.tx, d.ty);
    bool invertible = false;
    const QTransform back = toPanel.inverted(&invertible);
    if (!invertible)
        return;
    // Only the part of the picture under the clip's box is handed to the
    // engine, in whole pixels of the copy drawn.
    const QRectF part = back.mapRect(clip.boundingRect()).intersected(QRectF(0, 0, d.pixelWidth, d.pixelHeight));
    if (part.isEmpty())
        return;
    const double kx = p.image.width() / d.pixelWidth, ky = p.image.height() / d.pixelHeight;
    const double left = std::floor(part.left() * kx), top = std::floor(part.top() * ky);
    const double right = std::min<double>(std::ceil(part.right() * kx), p.image.width());
    const double bottom = std::min<double>(std::ceil(part.bottom() * ky), p.image.height());
    const QRectF source(left, top, right - left, bottom - top);
    painter_.save();
    painter_.setClipPath(clip, Qt::IntersectClip);
    // Device pixels per pixel of the copy.
    const double magnified = scale * deviceScale / std::max(kx, ky);
    if (magnified > kSquarePixels && source.width() * source.height() <= kSquaresAtMost) {
        // Far in, a copy's pixel spans more than the engine's coordinates
        // hold: each visible one is filled as its square, cut to the
        // clip's box first.
        const QRectF b = clip.boundingRect();
        const lines::Rect r{b.left(), b.top(), b.right(), b.bottom()};
        painter_.setPen(Qt::NoPen);
        for (int j = int(top); j < int(bottom); ++j)
            for (int i = int(left); i < int(right); ++i) {
                std::vector<drawing::PixelPoint> square;
                for (const auto& [cx, cy] : {std::pair{i, j}, std::pair{i + 1, j}, std::pair{i + 1, j + 1}, std::pair{i, j + 1}}) {
                    const double x = cx / kx, y = cy / ky;
                    square.push_back({d.m00 * x + d.m01 * y + d.tx, d.m10 * x + d.m11 * y + d.ty});
                }
                square = drawing::clipLoop(std::move(square), r);
                if (square.size() < 3)
                    continue;
                QPolygonF polygon;
                for (const drawing::PixelPoint& q : square)
                    polygon << QPointF(q.x, q.y);
                painter_.setBrush(p.image.pixelColor(i, j));
                painter_.drawPolygon(polygon);
            }
        painter_.restore();
        return;
    }
    // Mapped from the part's corner, so the engine's translation stays
    // near the panel however far in the view is.
    painter_.setTransform(QTransform::fromTranslate(left / kx, top / ky) * toPanel, true);
    // A copy made for this scale is drawn pixel for pixel; one made for
    // another (until this one arrives) is smoothed when reduced, and
    // enlarged, its pixels show as squares.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, magnified < 0.98);
    painter_.drawImage(QRectF(0, 0, source.width() / kx, source.height() / ky), p.image, source);
    painter_.restore();
}

// The frame stays; the file's name (its last part) is written across its
// middle, in the frame's colour, as large as fits up to a label's size.
void DrawingPainter::missingPicture(const drawing::ImageDraw& d, const QPainterPath& clip)
{
    const std::string& named = *d.file;
    const std::size_t cut = named.find_last_of("/\\");
    const QString name = QString::fromUtf8(named.substr(cut == std::string::npos ? 0 : cut + 1).c_str());
    const QRectF box = clip.boundingRect();
    const int pixels = int(std::min(14.0, box.height() / 3));
    if (pixels < 6 || name.isEmpty())
        return;
    QFont font = painter_.font();
    font.setPixelSize(pixels);
    const QString shown = QFontMetricsF(font).elidedText(name, Qt::ElideMiddle, box.width() - 4);
    painter_.save();
    painter_.setClipPath(clip, Qt::IntersectClip);
    painter_.setFont(font);
    painter_.setPen(colour(d.argb));
    painter_.drawText(box, Qt::AlignCenter, shown);
    painter_.restore();
}

drawing::RenderStats paintDrawing(QPainter& painter, const drawing::Drawing& drawing, const drawing::View& view,
                                  drawing::RenderOptions options, PictureSource* pictures)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setOpacity(1.0);
    DrawingPainter out(painter, pictures);
    const drawing::RenderStats stats = drawing::render(drawing, view, out, options);
    painter.restore();
    return stats;
}
