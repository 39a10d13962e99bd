// The drawing planes, the redraw, the panel resize, the rubber band and the
// line routines.

#include "Unit1.h"
#include "UnitVal.h"
#include "BandRedraw.h"
#include "Drawing.h"
#include "DrawingPainter.h"
#include "LineMath.h"
#include "PaintArea.h"
#include "PictureCache.h"
#include "Texts.h"
#include "TimeFormat.h"
#include "ViewMath.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTime>
#include <QTimer>

namespace {

constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kRed = 0xFFFF0000;

struct FigureLine {
    double x1, y1, x2, y2;
};

// The test figure: the square of the drawing extents and a cross inside it.
constexpr FigureLine kSquare[] = {
    {0, 0, 100, 0}, {100, 0, 100, 100}, {100, 100, 0, 100}, {0, 100, 0, 0}};
constexpr FigureLine kCross[] = {{50, 50, 60, 60}, {50, 60, 60, 50}};

// The locale's long time format cut down to a clock (see TimeFormat.h).
QString elapsedText(qint64 ms)
{
    const QString format = QString::fromStdString(
        timefmt::clockFormat(QLocale().timeFormat(QLocale::LongFormat).toStdString()));
    // The elapsed time is shown as a time of day; the fraction of a second
    // is dropped.
    const QTime t = QTime(0, 0).addSecs(static_cast<int>(ms / 1000 % 86400));
    return QLocale().toString(t, format);
}

// What a rectangle path's outline of the given stroke width can colour.
QRegion outlineRegion(const QPainterPath& path, double strokeWidth)
{
    if (path.isEmpty())
        return {};
    const QRectF b = path.boundingRect();
    QRegion area;
    for (const paintarea::IntRect& r : paintarea::outlineArea(b.left(), b.top(), b.right(), b.bottom(), strokeWidth))
        if (r.width > 0 && r.height > 0)
            area += QRect(r.left, r.top, r.width, r.height);
    return area;
}

}  // namespace

void GLTransPt(double x, double y, double& px, double& py)
{
    const view::Point p = view::worldToPixel({WinX1, WinY1, WinX2, WinY2, WinScale}, PanelH, x, y);
    px = p.x;
    py = p.y;
}

int GLLine(TCanvas& canvas, double x1, double y1, double x2, double y2)
{
    double px1, py1, px2, py2;
    GLTransPt(x1, y1, px1, py1);
    GLTransPt(x2, y2, px2, py2);
    if (!lines::longEnough({px1, py1, px2, py2}))
        return 2;
    GLine(canvas, px1, py1, px2, py2);
    return 0;
}

void GLine(TCanvas& canvas, double x1, double y1, double x2, double y2)
{
    // The rasteriser works in single precision and struggles with ends far
    // outside the bitmap: hand it only the part near the bitmap, with room for
    // the stroke's width and caps.
    const double pad = canvas.Stroke.Thickness + 2.0;
    const lines::Rect near{-pad, -pad, canvas.Width() + pad, canvas.Height() + pad};
    const auto s = lines::clipToRect({x1, y1, x2, y2}, near);
    if (!s)
        return;
    canvas.DrawLine(QPointF(static_cast<float>(s->x1), static_cast<float>(s->y1)),
                    QPointF(static_cast<float>(s->x2), static_cast<float>(s->y2)), 1.0);
}

void PaintFigure(QPainter& painter, double x1, double y1, double scale, double panelH)
{
    // As the canvas draws it: antialiased, each line with its stroke.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    auto draw = [&](const FigureLine& l) {
        painter.drawLine(QPointF((l.x1 - x1) * scale, panelH - (l.y1 - y1) * scale),
                         QPointF((l.x2 - x1) * scale, panelH - (l.y2 - y1) * scale));
    };
    painter.setPen(QPen(QColor::fromRgba(kBlue), 4));
    for (const FigureLine& l : kSquare)
        draw(l);
    painter.setPen(QPen(QColor::fromRgba(kRed), 2));
    for (const FigureLine& l : kCross)
        draw(l);
    painter.restore();
}

// The planes are renewed rather than rebuilt: the same widgets stay on the
// panel and the image plane repaints its bitmap in place. A new widget and a
// new bitmap every time would cost Qt a repaint of the whole panel on removal
// and the allocator a page fault for every page of a large bitmap.
TCanvas& TForm1::NewImLayer()
{
    const int w = view::bitmapSide(PanelW), h = view::bitmapSide(PanelH);
    if (!im) {
        im = new TImage(Panel1);
        im->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (pa)
            im->stackUnder(pa);
        im->show();
    }
    im->setGeometry(0, 0, w, h);
    im->SetBitmapSize(w, h);
    TCanvas& canvas = im->Canvas();
    canvas.BeginScene();
    canvas.Clear(drawing::RenderOptions{}.background);
    im->update();
    return canvas;
}

void TForm1::NewPaLayer()
{
    if (!pa) {
        pa = new TPath(Panel1);
        pa->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    pa->hide();
    pa->Data.clear();
    pa->setGeometry(0, 0, view::bitmapSide(PanelW), view::bitmapSide(PanelH));
    if (Panel1->children().last() != pa)
        pa->raise();
}

void TForm1::dispDraw()
{
    if (redrawHold_) {
        redrawHeld_ = true;
        return;
    }
    QElapsedTimer timer;
    timer.start();

    // The image is redrawn in place: the last snapshot must let go of its
    // pixels first, or the first stroke would copy them all.
    RepBmp.reset();
    TCanvas& canvas = NewImLayer();
    if (LoadedDrawing) {
        drawing::RenderOptions o{true, true, LayersShown().empty() ? nullptr : &LayersShown()};
        o.sheet = SheetShown();
        if (QPainter* painter = canvas.Painter()) {
            const drawing::View v{WinX1, WinY1, WinScale, PanelH, canvas.Width(), canvas.Height()};
            if (paintsInBands(*painter)) {
                if (!bands_)
                    bands_ = std::make_unique<BandWorker>();
                paintDrawingInBands(*bands_, *painter, *LoadedDrawing, v, o, pictures_);
            } else {
                paintDrawing(*painter, *LoadedDrawing, v, o, pictures_);
            }
        }
    } else {
        canvas.Stroke.Color = kBlue;
        canvas.Stroke.Thickness = 4;
        for (const FigureLine& l : kSquare)
            GLLine(canvas, l.x1, l.y1, l.x2, l.y2);
        canvas.Stroke.Color = kRed;
        canvas.Stroke.Thickness = 2;
        for (const FigureLine& l : kCross)
            GLLine(canvas, l.x1, l.y1, l.x2, l.y2);
    }
    canvas.EndScene();
    NewPaLayer();

    const qint64 elapsed = timer.elapsed();
    RepBmp = im->MakeScreenshot();
    Label2->SetText(QString::fromUtf8(texts::kDrawDone) + elapsedText(elapsed));
}

void TForm1::CreatePictureCache()
{
    pictures_ = new PictureCache(this);
    // Several pictures arriving together are drawn in one redraw.
    connect(pictures_, &PictureCache::ready, this, [this] {
        if (!pictureRedraw_) {
            pictureRedraw_ = true;
            QTimer::singleShot(0, this, [this] { PicturesArrived(); });
        }
    });
}

// A picture has arrived: the view is drawn again, unless a gesture is
// painting its own preview (its end redraws) or a rubber band is shown
// (a redraw would wipe it); then it is tried again shortly.
void TForm1::PicturesArrived()
{
    pictureRedraw_ = false;
    if (!LoadedDrawing || !(WinScale > 0))
        return;
    if (WrkBmp || gestureButton_ != Qt::NoButton) {
        pictureRedraw_ = true;
        QTimer::singleShot(100, this, [this] { PicturesArrived(); });
        return;
    }
    dispDraw();
}

void TForm1::Panel1Resize(QObject*)
{
    // A middle-button drag paints its preview into the current image plane.
    if (WrkBmp)
        return;
    // The view window does not exist before the window's creation set the scale.
    if (!(WinScale > 0))
        return;
    TakePanelSize();
    ShowLastRedraw();
}

// Planes at the panel's size showing the last redraw unscaled at the top left,
// without rendering.
void TForm1::ShowLastRedraw()
{
    // The snapshot is shown as it is, unscaled at the top-left corner with
    // white beyond it, without copying it into a bitmap first.
    if (!im)
        NewImLayer().EndScene();
    im->setGeometry(0, 0, view::bitmapSide(PanelW), view::bitmapSide(PanelH));
    im->ShowBitmap(RepBmp ? *RepBmp : TBitmap());
    NewPaLayer();
}

void TForm1::TakePanelSize()
{
    PanelW = Panel1->width();
    PanelH = Panel1->height();
    const view::Window w = view::resized({WinX1, WinY1, WinX2, WinY2, WinScale}, PanelW, PanelH);
    WinX2 = w.X2;
    WinY1 = w.Y1;
}

// A middle-button drag ignores resizes while it paints its preview; when it
// ends, the view follows the panel's size before the one redraw, or the view
// window, the readout and every later box would be off by the change.
void TForm1::CatchUpResize()
{
    if (Panel1->width() != PanelW || Panel1->height() != PanelH)
        TakePanelSize();
}

void TForm1::dispRBBox()
{
    if (!pa)
        return;
    const double left = std::min(DrawRBx1, DrawRBx2);
    const double right = std::max(DrawRBx1, DrawRBx2);
    const double top = std::min(DrawRBy1, DrawRBy2);
    const double bottom = std::max(DrawRBy1, DrawRBy2);
    // Traced corner by corner: a box of zero size is still one closed path.
    const float l = static_cast<float>(left), t = static_cast<float>(top);
    const float r = static_cast<float>(right), b = static_cast<float>(bottom);
    QPainterPath path(QPointF(l, t));
    path.lineTo(r, t);
    path.lineTo(r, b);
    path.lineTo(l, b);
    path.closeSubpath();
    // Only the old and the new outline are painted again.
    QRegion dirty = outlineRegion(pa->Data, pa->Stroke.Thickness);
    dirty += outlineRegion(path, 2);
    pa->Data = path;
    pa->FillNone = true;
    pa->Stroke.Color = kRed;
    pa->Stroke.Thickness = 2;
    if (pa->isVisible())
        pa->update(dirty);
    else
        pa->show();
}
