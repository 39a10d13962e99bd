/*
 * Implements the widget-test helpers declared in Harness.h. A file-scope directory string, set
 * once by main before any test runs, is the base of every settings-file path. Viewer owns a TForm1
 * and diverts its messages into a list. Mouse, wheel and key events reach Panel1 either directly
 * or through the window, as a platform would deliver them. The view globals (WinX1, WinY1, WinX2,
 * WinY2, WinScale) are written by SetView and read by current, expectWindow and, through
 * GLTransPt, ExpectImageShowsView. The pixel probes convert the tests' logical coordinates into
 * the image's device pixels.
 */
#include "Harness.h"

#include <QBackingStore>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

#include <cmath>

namespace harness {

namespace {
QString gDir;
}

void SetProgramDir(const QString& dir) { gDir = dir; }
void RemoveProgramDir() { QDir(gDir).removeRecursively(); }
QString ProgramDir() { return gDir; }
QString IniPath() { return gDir + QStringLiteral("/viewer.ini"); }

void WriteIni(const std::optional<QByteArray>& bytes)
{
    // Removing first means that nullopt, or a file that fails to open, leaves no file rather than
    // an old one.
    QFile::remove(IniPath());
    if (!bytes)
        return;
    QFile f(IniPath());
    if (f.open(QIODevice::WriteOnly))
        f.write(*bytes);
}

QByteArray ReadIni()
{
    QFile f(IniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Viewer::Viewer(bool show) : window(std::make_unique<TForm1>())
{
    // The form calls this in place of a message box, so tests read the text from `messages`.
    window->ShowMessage = [this](const QString& text) { messages << text; };
    if (show) {
        window->show();
        QApplication::processEvents();
    }
}

Viewer::~Viewer()
{
    // A shown window is closed before it is destroyed. Events are then processed so that whatever
    // the close or the deletion queued runs before the next test.
    if (window && window->isVisible())
        window->close();
    window.reset();
    QApplication::processEvents();
}

void Viewer::setPanelSize(int w, int h)
{
    // The rest of the window keeps its size, so the window grows by the panel's shortfall. For
    // example, a 300×200 panel that should be 320×240 widens the window by 20 and heightens it by
    // 40.
    const QSize now = window->Panel1->size();
    window->resize(window->width() + (w - now.width()), window->height() + (h - now.height()));
    QApplication::processEvents();
}

void SetView(double x1, double y1, double scale, double panelW, double panelH)
{
    WinX1 = x1;
    WinY1 = y1;
    WinScale = scale;
    PanelW = panelW;
    PanelH = panelH;
    // The far corner follows from the panel size in world units: x1 = 10, scale 2 and panelW 400
    // give WinX2 = 210.
    WinX2 = x1 + panelW / scale;
    WinY2 = y1 + panelH / scale;
}

QPoint PanelToScreen(const TForm1& f, QPointF p)
{
    return f.Panel1->mapToGlobal(p.toPoint());
}

void SendMouse(TForm1& f, QEvent::Type type, QPointF pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    const QPointF global = f.Panel1->mapToGlobal(pos);
    QCursor::setPos(global.toPoint());
    QMouseEvent e(type, pos, global, button, buttons, mods);
    QApplication::sendEvent(f.Panel1, &e);
}

void UserMouse(TForm1& f, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods)
{
    // Presses lie far apart in time unless a double click is asked for.
    static int stamp = 0;
    // Each press moves the stamp 100000 ahead, far past any double-click interval; every other
    // event moves it by 1. A requested double click is therefore sent as a press only 1 after the
    // previous event, which Qt reads as a second click.
    stamp += type == QEvent::MouseButtonPress ? 100000 : 1;
    if (type == QEvent::MouseButtonDblClick)
        type = QEvent::MouseButtonPress;
    QWindow* w = f.windowHandle();
    const QPointF local = f.Panel1->mapTo(&f, pos);
    const QPointF global = f.Panel1->mapToGlobal(pos);
    // Coordinates far off any screen do not move the cursor, but the event is still sent.
    if (std::fabs(global.x()) < 1e6 && std::fabs(global.y()) < 1e6)
        QCursor::setPos(global.toPoint());
    // The position is given relative to the window, not the panel, because this call goes to the
    // window.
    qt_handleMouseEvent(w, local, global, held, button, type, mods, stamp);
}

void SendWheel(TForm1& f, QPointF pos, QPoint angleDelta, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    const QPointF global = f.Panel1->mapToGlobal(pos);
    QCursor::setPos(global.toPoint());
    QWheelEvent e(pos, global, QPoint(), angleDelta, buttons, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.Panel1, &e);
}

bool SendKey(TForm1& f, int key, Qt::KeyboardModifiers mods)
{
    // The focus widget gets the key only if it belongs to this form; otherwise the form itself
    // does.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != &f)
        target = &f;
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
}

// Counts every CanvasTaken signal of the form's image. The destructor disconnects so the lambda,
// which captures this, cannot fire after the counter is gone.
RedrawCounter::RedrawCounter(TForm1& f)
    : connection_(QObject::connect(f.im, &TImage::CanvasTaken, [this] { ++count; }))
{
}

RedrawCounter::~RedrawCounter() { QObject::disconnect(connection_); }

// Points along every line of the figure are blue or red wherever they fall
// well inside the panel; where no line falls inside, the inside is white.
void ExpectImageShowsView(const QImage& img)
{
    struct Line { double x1, y1, x2, y2; bool (*is)(QRgb); };
    // A 100-unit blue square with a small red cross near its centre, (51,51) to (59,59).
    const Line figure[] = {{0, 0, 100, 0, IsBlue},    {100, 0, 100, 100, IsBlue}, {100, 100, 0, 100, IsBlue},
                           {0, 100, 0, 0, IsBlue},    {51, 51, 59, 59, IsRed},    {51, 59, 59, 51, IsRed}};
    constexpr int kMargin = 4;
    int inside = 0;
    for (const Line& l : figure)
        for (int i = 0; i <= 100; ++i) {
            double px, py;
            // 101 evenly spaced samples per line, from i = 0 to i = 100.
            GLTransPt(l.x1 + (l.x2 - l.x1) * i / 100, l.y1 + (l.y2 - l.y1) * i / 100, px, py);
            if (px < kMargin || py < kMargin || px >= LogicalSize(img).width() - kMargin
                || py >= LogicalSize(img).height() - kMargin)
                continue;
            ++inside;
            EXPECT_TRUE(l.is(PixelAt(img, px, py))) << "at pixel " << px << "," << py;
        }
    // When no sample lands inside, for example when zoomed into the empty middle of the square,
    // every third pixel inside the margin must be white.
    if (inside > 0)
        return;
    for (int y = kMargin; y < LogicalSize(img).height() - kMargin; y += 3)
        for (int x = kMargin; x < LogicalSize(img).width() - kMargin; x += 3)
            ASSERT_TRUE(IsWhite(PixelAt(img, x, y))) << "stray pixel at " << x << "," << y;
}

QRgb PixelAt(const QImage& img, double x, double y)
{
    const double dpr = img.devicePixelRatio();
    // Logical 10.4 at dpr 1.5 is device 15.6, which floors to 15.
    return img.pixel(static_cast<int>(std::floor(x * dpr)), static_cast<int>(std::floor(y * dpr)));
}

QSize LogicalSize(const QImage& img)
{
    return img.deviceIndependentSize().toSize();
}

QImage LogicalCopy(const QImage& img, const QRect& logical)
{
    const double dpr = img.devicePixelRatio();
    // toAlignedRect rounds outward, so a fractional device rectangle still covers the whole
    // logical area.
    QImage copy = img.copy(QRectF(logical.topLeft() * dpr, logical.size() * dpr).toAlignedRect());
    copy.setDevicePixelRatio(dpr);
    return copy;
}

QImage OnScreen(TForm1& f)
{
    QApplication::processEvents();
    QBackingStore* store = f.backingStore();
    const QPaintDevice* device = store ? store->paintDevice() : nullptr;
    // Only a raster backing store can be read as a QImage; otherwise an empty image is returned.
    if (!device || device->devType() != QInternal::Image)
        return {};
    const auto* image = static_cast<const QImage*>(device);
    const double dpr = f.devicePixelRatioF();
    const QRect panel(f.Panel1->mapTo(&f, QPoint(0, 0)), f.Panel1->size());
    // Device pixels shared with a neighbour at a fractional ratio go to the
    // widget that covers most of them, as in Qt's own grab.
    const QRect pixels(qRound(panel.x() * dpr), qRound(panel.y() * dpr), qRound(panel.width() * dpr),
                       qRound(panel.height() * dpr));
    QImage shown = image->copy(pixels);
    shown.setDevicePixelRatio(dpr);
    return shown;
}

view::Window current() { return {WinX1, WinY1, WinX2, WinY2, WinScale}; }

void expectWindow(const view::Window& w, double tol)
{
    EXPECT_NEAR(WinX1, w.X1, tol);
    EXPECT_NEAR(WinY1, w.Y1, tol);
    EXPECT_NEAR(WinX2, w.X2, tol);
    EXPECT_NEAR(WinY2, w.Y2, tol);
    EXPECT_NEAR(WinScale, w.Scale, tol);
}

bool IsBlue(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) > 200; }
bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
// The alpha byte is ignored.
bool IsWhite(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

}  // namespace harness
