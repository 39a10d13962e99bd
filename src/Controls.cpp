#include "Controls.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QSizeGrip>

#include <algorithm>
#include <cmath>

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
}

void TLabel::SetText(const QString& text)
{
    elided_ = false;
    full_ = text;
    setText(text);
    if (AutoSize)
        resize(sizeHint());
}

void TLabel::SetElidedText(const QString& text)
{
    elided_ = true;
    full_ = text;
    Elide();
}

void TLabel::Elide()
{
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, contentsRect().width())));
}

void TLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (elided_)
        Elide();
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Normal);
}

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent), grip_(new QSizeGrip(this))
{
    setAutoFillBackground(true);
}

void TStatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize g = grip_->sizeHint().boundedTo(size());
    grip_->setGeometry(width() - g.width(), height() - g.height(), g.width(), g.height());
}

TSplitter::TSplitter(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SplitVCursor);
}

void TSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressGlobalY_ = event->globalPosition().y();
    if (onDragStart)
        onDragStart();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressGlobalY_ || !(event->buttons() & Qt::LeftButton))
        return;
    if (onDrag)
        onDrag(event->globalPosition().y() - *pressGlobalY_);
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressGlobalY_.reset();
}

bool TCanvas::BeginScene()
{
    if (painter_ || target_.isNull())
        return painter_.has_value();
    painter_.emplace(&target_);
    painter_->setRenderHint(QPainter::Antialiasing, true);
    return true;
}

void TCanvas::EndScene()
{
    painter_.reset();
}

void TCanvas::Clear(QRgb color)
{
    if (painter_) {
        painter_->save();
        painter_->setCompositionMode(QPainter::CompositionMode_Source);
        painter_->fillRect(target_.rect(), QColor::fromRgba(color));
        painter_->restore();
    }
}

void TCanvas::DrawLine(QPointF p1, QPointF p2, double opacity)
{
    if (!painter_)
        return;
    painter_->setOpacity(opacity);
    painter_->setPen(QPen(QColor::fromRgba(Stroke.Color), Stroke.Thickness));
    painter_->drawLine(p1, p2);
}

int TCanvas::Width() const
{
    return static_cast<int>(std::ceil(target_.deviceIndependentSize().width()));
}

int TCanvas::Height() const
{
    return static_cast<int>(std::ceil(target_.deviceIndependentSize().height()));
}

void TCanvas::DrawBitmap(const TBitmap& bitmap, const QRectF& src, const QRectF& dst, double opacity,
                         bool highSpeed)
{
    if (!painter_ || bitmap.isNull())
        return;
    painter_->setOpacity(opacity);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, !highSpeed);
    painter_->drawImage(dst, bitmap, src);
}

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize TImage::DeviceSize(QSize logical, double dpr)
{
    return QSize(qRound(logical.width() * dpr), qRound(logical.height() * dpr));
}

double TImage::DevicePixelRatio() const
{
    const double dpr = devicePixelRatioF();
    return dpr > 0 && std::isfinite(dpr) ? dpr : 1.0;
}

void TImage::SetBitmapSize(int width, int height)
{
    preview_.reset();
    shownValid_ = false;
    if (width <= 0 || height <= 0) {
        bitmap_ = QImage();
        return;
    }
    // The device pixels Qt gives the plane: at a fractional ratio the size
    // rounds to the nearest whole pixel, as Qt rounds it.
    const double dpr = DevicePixelRatio();
    const QSize device = DeviceSize(QSize(width, height), dpr);
    // A bitmap shared with a snapshot would be copied on the first write;
    // one of another size is of no use.
    if (bitmap_.size() != device || !bitmap_.isDetached() || bitmap_.devicePixelRatio() != dpr) {
        bitmap_ = QImage(device, QImage::Format_RGB32);
        bitmap_.setDevicePixelRatio(dpr);
    }
}

void TImage::ShowBitmap(const TBitmap& bitmap)
{
    preview_.reset();
    bitmap_ = bitmap;
    shownValid_ = false;
    update();
}

void TImage::ShowShifted(const TBitmap& snapshot, QPointF offset)
{
    const double dpr = DevicePixelRatio();
    const QPointF snapped(std::round(offset.x() * dpr) / dpr, std::round(offset.y() * dpr) / dpr);
    // Far beyond the panel the snapshot shows nowhere; keep the numbers
    // where the painter's single precision still holds them.
    const double limit = 4.0 * (width() + height()) + 1e4;
    offset_ = QPointF(std::clamp(snapped.x(), -limit, limit), std::clamp(snapped.y(), -limit, limit));
    preview_ = snapshot;
    shownValid_ = false;
    update();
}

TCanvas& TImage::Canvas()
{
    preview_.reset();
    shownValid_ = false;
    emit CanvasTaken();
    return canvas_;
}

const TBitmap& TImage::Bitmap() const
{
    const double dpr = DevicePixelRatio();
    const QSize device = DeviceSize(size(), dpr);
    if (!preview_ && bitmap_.size() == device)
        return bitmap_;
    if (!shownValid_ || shown_.size() != device) {
        if (device.isEmpty()) {
            shown_ = QImage();
        } else {
            if (shown_.size() != device || !shown_.isDetached())
                shown_ = QImage(device, QImage::Format_RGB32);
            shown_.setDevicePixelRatio(dpr);
            QPainter p(&shown_);
            PaintShown(p, QRegion(rect()));
        }
        shownValid_ = true;
    }
    return shown_;
}

std::unique_ptr<TBitmap> TImage::MakeScreenshot() const
{
    return std::make_unique<TBitmap>(Bitmap());
}

// Paints what the plane shows into `area` (logical pixels of the plane): the
// bitmap, or the preview's snapshot at its offset, and white around it. Each
// rectangle of the area is painted under its own rectangular clip: the raster
// engine copies an image through a rectangle many times faster than through a
// region of several.
void TImage::PaintShown(QPainter& p, const QRegion& area) const
{
    const TBitmap& image = preview_ ? *preview_ : bitmap_;
    const QPointF at = preview_ ? offset_ : QPointF();
    const QSizeF size = image.isNull() ? QSizeF() : image.deviceIndependentSize();
    // The whole logical pixels the image covers for certain; white goes
    // everywhere else and the image is painted over any overlap.
    const int cl = static_cast<int>(std::ceil(at.x())), ct = static_cast<int>(std::ceil(at.y()));
    const int cw = static_cast<int>(std::floor(at.x() + size.width())) - cl;
    const int ch = static_cast<int>(std::floor(at.y() + size.height())) - ct;
    const QRect covered = size.isEmpty() ? QRect() : QRect(cl, ct, std::max(cw, 0), std::max(ch, 0));
    const QRectF imageRect(at, size);
    for (const QRect& r : area) {
        p.setClipRect(r);
        for (const QRect& white : QRegion(r).subtracted(covered))
            p.fillRect(white, Qt::white);
        if (!size.isEmpty() && imageRect.intersects(r))
            p.drawImage(at, image);
    }
}

void TImage::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    PaintShown(p, event->region());
}

TPath::TPath(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

namespace {

// The rectangle a path traces when it is exactly one closed axis-aligned
// rectangle drawn corner by corner, as the rubber band's is.
std::optional<QRectF> tracedRectangle(const QPainterPath& path)
{
    if (path.elementCount() != 5)
        return std::nullopt;
    const QPainterPath::Element e0 = path.elementAt(0), e1 = path.elementAt(1), e2 = path.elementAt(2),
                                e3 = path.elementAt(3), e4 = path.elementAt(4);
    if (!e0.isMoveTo() || !e1.isLineTo() || !e2.isLineTo() || !e3.isLineTo() || !e4.isLineTo())
        return std::nullopt;
    const bool traced = e1.y == e0.y && e2.x == e1.x && e3.y == e2.y && e3.x == e0.x && e4.x == e0.x
                        && e4.y == e0.y;
    if (!traced)
        return std::nullopt;
    return QRectF(QPointF(e0.x, e0.y), QPointF(e2.x, e2.y)).normalized();
}

bool onDeviceGrid(double v, double dpr)
{
    const double d = v * dpr;
    return std::isfinite(d) && std::fabs(d) < (1 << 24) && d == std::round(d);
}

}  // namespace

void TPath::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // An outline whose stroke edges fall on whole device pixels covers
    // them fully and nothing else: its four sides are filled as strips, which
    // gives the very pixels of the stroked path at a fraction of the cost.
    const double dpr = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    const double half = Stroke.Thickness / 2.0;
    if (const auto box = tracedRectangle(Data); box && FillNone && half > 0) {
        const QRectF outer = box->adjusted(-half, -half, half, half);
        const QRectF inner = box->adjusted(half, half, -half, -half);
        const bool aligned = onDeviceGrid(outer.left(), dpr) && onDeviceGrid(outer.top(), dpr)
                             && onDeviceGrid(outer.right(), dpr) && onDeviceGrid(outer.bottom(), dpr)
                             && onDeviceGrid(inner.left(), dpr) && onDeviceGrid(inner.top(), dpr);
        if (aligned && inner.width() > 0 && inner.height() > 0) {
            const QColor colour = QColor::fromRgba(Stroke.Color);
            const QRectF strips[] = {
                QRectF(outer.left(), outer.top(), outer.width(), half * 2),
                QRectF(outer.left(), inner.bottom(), outer.width(), half * 2),
                QRectF(outer.left(), inner.top(), half * 2, inner.height()),
                QRectF(inner.right(), inner.top(), half * 2, inner.height()),
            };
            for (const QRect& r : event->region()) {
                p.setClipRect(r);
                for (const QRectF& s : strips)
                    if (s.intersects(r))
                        p.fillRect(s, colour);
            }
            return;
        }
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QColor::fromRgba(Stroke.Color), Stroke.Thickness);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(FillNone ? QBrush(Qt::NoBrush) : QBrush(Qt::white));
    p.drawPath(Data);
}
