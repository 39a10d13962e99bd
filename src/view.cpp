// Fit, zoom and pan: each reads what it needs, writes its progress text,
// replaces the view window and redraws. The arithmetic is in ViewMath.

#include "Unit1.h"
#include "UnitVal.h"
#include "Texts.h"
#include "ViewMath.h"

#include <QCursor>

namespace {

view::Window currentWindow() { return {WinX1, WinY1, WinX2, WinY2, WinScale}; }

// Operations that cannot produce a usable window (a panel without area, a
// zoom step past the precision limits) leave the view as it was.
void setWindow(const std::optional<view::Window>& w)
{
    if (!w)
        return;
    WinScale = w->Scale;
    WinX1 = w->X1;
    WinY1 = w->Y1;
    WinX2 = w->X2;
    WinY2 = w->Y2;
}

void readPanelSize(const TPanel* panel)
{
    PanelW = panel->width();
    PanelH = panel->height();
}

}  // namespace

void TForm1::dispBai(double px, double py, double bai)
{
    readPanelSize(Panel1);
    Label2->SetText(QString::fromUtf8(texts::kDrawing));
    setWindow(view::fit(PanelW, PanelH, {DataX1, DataY1, DataX2, DataY2}, px, py, bai));
    dispDraw();
}

void TForm1::dispMove(double x1, double y1)
{
    readPanelSize(Panel1);
    Label2->SetText(QString::fromUtf8(texts::kMoveDrawing));
    // A point so far away that the moved window has no width is refused.
    const view::Window moved = view::movedTo(currentWindow(), x1, y1);
    if (view::isUsable(moved))
        setWindow(moved);
    dispDraw();
}

void TForm1::dispZoom(double x1, double y1, double x2, double y2)
{
    readPanelSize(Panel1);
    Label2->SetText(QString::fromUtf8(texts::kZoomInDrawing));
    setWindow(view::zoomIntoDrawnBox(currentWindow(), PanelW, PanelH, x1, y1, x2, y2));
    dispDraw();
}

void TForm1::dispZoomDown(double x1, double y1, double x2, double y2)
{
    readPanelSize(Panel1);
    Label2->SetText(QString::fromUtf8(texts::kZoomOutDrawing));
    setWindow(view::zoomOutAboutBox(currentWindow(), PanelW, PanelH, x1, y1, x2, y2));
    dispDraw();
}

void TForm1::dispZoomPap()
{
    readPanelSize(Panel1);
    Label2->SetText(QString::fromUtf8(texts::kPaperDrawing));
    setWindow(view::paperRange(PanelW, PanelH));
    dispDraw();
}

void TForm1::dispMouseWheel(double r)
{
    // The pointer as it is now, in Panel1's pixels, wherever it is.
    const QPointF m = Panel1->mapFromGlobal(QCursor::pos());
    setWindow(view::zoomAboutPixel(currentWindow(), r, m.x(), m.y()));
    dispDraw();
}
