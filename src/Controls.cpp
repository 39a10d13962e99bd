#include "Controls.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QSizeGrip>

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
    setText(text);
    if (AutoSize)
        resize(sizeHint());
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

void TImage::SetBitmapSize(int width, int height)
{
    if (width > 0 && height > 0)
        bitmap_ = QImage(width, height, QImage::Format_RGB32);
    else
        bitmap_ = QImage();
}

std::unique_ptr<TBitmap> TImage::MakeScreenshot() const
{
    return std::make_unique<TBitmap>(bitmap_);
}

void TImage::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect r = event->rect();
    p.fillRect(r, Qt::white);
    if (!bitmap_.isNull())
        p.drawImage(r.topLeft(), bitmap_, r);
}

TPath::TPath(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TPath::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QColor::fromRgba(Stroke.Color), Stroke.Thickness);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(FillNone ? QBrush(Qt::NoBrush) : QBrush(Qt::white));
    p.drawPath(Data);
}
