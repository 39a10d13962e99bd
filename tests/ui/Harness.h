#pragma once
// Shared helpers of the widget tests: a shown window with a known settings
// file, pointer and event helpers, and pixel probes.

#include "Unit1.h"
#include "UnitVal.h"
#include "ViewMath.h"

#include <QApplication>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace harness {

void SetProgramDir(const QString& dir);
void RemoveProgramDir();
QString ProgramDir();
QString IniPath();

// Writes (or, with nullopt, removes) the settings file before a window starts.
void WriteIni(const std::optional<QByteArray>& bytes);
QByteArray ReadIni();

// A window created and shown as the program does it; message boxes are
// recorded instead of shown.
struct Viewer {
    explicit Viewer(bool show = true);
    ~Viewer();
    TForm1& form() { return *window; }
    TForm1* operator->() { return window.get(); }
    TForm1& operator*() { return *window; }
    // Gives the window the client size that makes Panel1 w by h pixels.
    void setPanelSize(int w, int h);
    std::unique_ptr<TForm1> window;
    QStringList messages;
};

// Sets the view state directly, for rendering probes.
void SetView(double x1, double y1, double scale, double panelW, double panelH);

// Where the pointer is, in screen coordinates, for a point of Panel1.
QPoint PanelToScreen(const TForm1& f, QPointF p);

// Real Qt events delivered to Panel1 (positions in Panel1's pixels).
void SendMouse(TForm1& f, QEvent::Type type, QPointF pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier);
void SendWheel(TForm1& f, QPointF pos, QPoint angleDelta, Qt::MouseButtons buttons = Qt::NoButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier);
// Mouse input as a platform hands it to Qt: to the window, so Qt's hit test,
// implicit grab, held-button state and double-click detection apply. A
// MouseButtonDblClick here is a second press soon after the first.
void UserMouse(TForm1& f, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier);
// A key press delivered the way Qt does: to the focus widget, or the window.
bool SendKey(TForm1& f, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);

// Counts the redraws: each renders anew into the image plane's canvas, which
// showing the last snapshot again (a resize) does not.
class RedrawCounter {
public:
    explicit RedrawCounter(TForm1& f);
    ~RedrawCounter();
    RedrawCounter(const RedrawCounter&) = delete;
    RedrawCounter& operator=(const RedrawCounter&) = delete;
    int count = 0;

private:
    QMetaObject::Connection connection_;
};

// The image shows the test figure where the current view window maps it.
void ExpectImageShowsView(const QImage& img);

// Bitmaps hold device pixels; tests speak of logical panel pixels. The
// device pixel under the logical point (x, y), the size in logical pixels,
// and the copy of a logical rectangle.
QRgb PixelAt(const QImage& img, double x, double y);
QSize LogicalSize(const QImage& img);
QImage LogicalCopy(const QImage& img, const QRect& logical);
// What the screen shows of Panel1 now: the window's backing store, in device
// pixels, after Qt has painted and flushed everything pending.
QImage OnScreen(TForm1& f);

// The view window as it stands, and a check of it against an expected one.
view::Window current();
void expectWindow(const view::Window& w, double tol = 1e-9);

bool IsBlue(QRgb c);
bool IsRed(QRgb c);
bool IsWhite(QRgb c);

}  // namespace harness
