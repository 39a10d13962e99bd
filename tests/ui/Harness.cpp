#include "Harness.h"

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
    window->ShowMessage = [this](const QString& text) { messages << text; };
    if (show) {
        window->show();
        QApplication::processEvents();
    }
}

Viewer::~Viewer()
{
    if (window && window->isVisible())
        window->close();
    window.reset();
    QApplication::processEvents();
}

void Viewer::setPanelSize(int w, int h)
{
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
    stamp += type == QEvent::MouseButtonPress ? 100000 : 1;
    if (type == QEvent::MouseButtonDblClick)
        type = QEvent::MouseButtonPress;
    QWindow* w = f.windowHandle();
    const QPointF local = f.Panel1->mapTo(&f, pos);
    const QPointF global = f.Panel1->mapToGlobal(pos);
    if (std::fabs(global.x()) < 1e6 && std::fabs(global.y()) < 1e6)
        QCursor::setPos(global.toPoint());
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
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != &f)
        target = &f;
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
}

LayerCounter::LayerCounter(TForm1& f) : panel_(f.Panel1) { panel_->installEventFilter(this); }

LayerCounter::~LayerCounter() { panel_->removeEventFilter(this); }

bool LayerCounter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded)
        ++count;
    return false;
}

// Points along every line of the figure are blue or red wherever they fall
// well inside the panel; where no line falls inside, the inside is white.
void ExpectImageShowsView(const QImage& img)
{
    struct Line { double x1, y1, x2, y2; bool (*is)(QRgb); };
    const Line figure[] = {{0, 0, 100, 0, IsBlue},    {100, 0, 100, 100, IsBlue}, {100, 100, 0, 100, IsBlue},
                           {0, 100, 0, 0, IsBlue},    {51, 51, 59, 59, IsRed},    {51, 59, 59, 51, IsRed}};
    constexpr int kMargin = 4;
    int inside = 0;
    for (const Line& l : figure)
        for (int i = 0; i <= 100; ++i) {
            double px, py;
            GLTransPt(l.x1 + (l.x2 - l.x1) * i / 100, l.y1 + (l.y2 - l.y1) * i / 100, px, py);
            if (px < kMargin || py < kMargin || px >= img.width() - kMargin || py >= img.height() - kMargin)
                continue;
            ++inside;
            EXPECT_TRUE(l.is(img.pixel(int(px), int(py)))) << "at pixel " << px << "," << py;
        }
    if (inside > 0)
        return;
    for (int y = kMargin; y < img.height() - kMargin; y += 3)
        for (int x = kMargin; x < img.width() - kMargin; x += 3)
            ASSERT_TRUE(IsWhite(img.pixel(x, y))) << "stray pixel at " << x << "," << y;
}

bool IsBlue(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) > 200; }
bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool IsWhite(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

}  // namespace harness
