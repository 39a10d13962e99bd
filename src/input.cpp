// Mouse gestures, wheel and keys, and the adapters that turn Qt's events into
// the handlers' calls.

#include "Unit1.h"
#include "UnitVal.h"
#include "Gesture.h"
#include "NumFormat.h"
#include "Texts.h"
#include "ViewMath.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNotch = 120;   // angle delta of one wheel notch
// No real wheel sends more notches at once; the rest of a larger delta (a
// broken device or driver) is dropped. The precision limit stops a zoom long
// before 64 doublings anyway.
constexpr int kMaxNotchesPerEvent = 64;

view::Point panelToWorld(double px, double py)
{
    return view::pixelToWorld({WinX1, WinY1, WinX2, WinY2, WinScale}, px, py);
}

// Ends a pan: the world point that was under the drag's start is put under
// its end, so the drawing follows the pointer.
void panWindow(view::Point start, view::Point end)
{
    WinX1 += start.x - end.x;
    WinX2 += start.x - end.x;
    WinY1 += start.y - end.y;
    WinY2 += start.y - end.y;
}

// Numbers as the status bar and the message boxes show them.
QString floatText(double v)
{
    const std::string sep = QLocale().decimalPoint().toStdString();
    return QString::fromStdString(numfmt::FloatToStr(v, sep));
}

TShiftState modifierState(Qt::KeyboardModifiers m)
{
    TShiftState s;
    if (m & Qt::ShiftModifier) s += ssShift;
    if (m & Qt::AltModifier) s += ssAlt;
    if (m & Qt::ControlModifier) s += ssCtrl;
    if (m & Qt::MetaModifier) s += ssCommand;
    return s;
}

TShiftState buttonState(TShiftState s, Qt::MouseButtons b)
{
    if (b & Qt::LeftButton) s += ssLeft;
    if (b & Qt::RightButton) s += ssRight;
    if (b & Qt::MiddleButton) s += ssMiddle;
    return s;
}

std::optional<TMouseButton> toButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return mbLeft;
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return std::nullopt;
    }
}

std::uint16_t keyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_PageUp: return vkPrior;
    case Qt::Key_PageDown: return vkNext;
    case Qt::Key_End: return vkEnd;
    case Qt::Key_Home: return vkHome;
    case Qt::Key_Left: return vkLeft;
    case Qt::Key_Up: return vkUp;
    case Qt::Key_Right: return vkRight;
    case Qt::Key_Down: return vkDown;
    case Qt::Key_Insert: return vkInsert;
    default: return 0;
    }
}

// Positions arrive as single-precision pixels and are kept as doubles.
double pixel(double v) { return static_cast<float>(v); }

}  // namespace

// --- mouse ---------------------------------------------------------------------

void TForm1::Panel1MouseDown(QObject*, TMouseButton, TShiftState Shift, double X, double Y)
{
    MouseDownFlag = true;
    MouseBtnX = X;
    MouseBtnY = Y;
    MouseBtnState = gesture::takeOverShift(MouseBtnState, Shift);
    if (MouseBtnState & mbsLeft) {
        ShowMessage(QString::fromUtf8(texts::kMouseDown) + floatText(X) + QStringLiteral(",") + floatText(Y));
        MouseBtnState &= 0xFFE;
    }
}

void TForm1::Panel1MouseMove(QObject*, TShiftState Shift, double X, double Y)
{
    const view::Point w = panelToWorld(X, Y);
    Label2->SetText(QString::fromUtf8(texts::kReadoutX) + floatText(gesture::readoutRound(w.x))
                    + QString::fromUtf8(texts::kReadoutY) + floatText(gesture::readoutRound(w.y)));

    MouseBtnState = gesture::takeOverShift(MouseBtnState, Shift);

    if (MouseBtnState & mbsRight) {
        // The text follows the box as the previous move left it.
        Label1->SetText(QString::fromUtf8(
            gesture::modeText(gesture::classifyPixelBox(DrawRBx1, DrawRBy1, DrawRBx2, DrawRBy2))));
        DrawRBx1 = MouseBtnX;
        DrawRBy1 = MouseBtnY;
        DrawRBx2 = X;
        DrawRBy2 = Y;
        dispRBBox();
    } else if (MouseBtnState & mbsMiddle) {
        if (!MouseMiddleFlag) {
            WrkBmp.reset();
            if (im)
                WrkBmp = im->MakeScreenshot();
            MouseMiddleFlag = true;
            MouseBtnX = X;
            MouseBtnY = Y;
        } else if (Shift.contains(ssMiddle)) {
            Label1->SetText(QString::fromUtf8(texts::kModeDrag));
            const double dx = X - MouseBtnX;
            const double dy = Y - MouseBtnY;
            // The image plane paints the snapshot at the offset itself: nothing is
            // copied, and Qt's paint is the only pass over the pixels.
            if (WrkBmp && im)
                im->ShowShifted(*WrkBmp, QPointF(dx, dy));
        } else {
            WrkBmp.reset();
            panWindow(panelToWorld(MouseBtnX, MouseBtnY), panelToWorld(X, Y));
            CatchUpResize();
            dispDraw();
            MouseBtnState = 0;
            MouseDownFlag = false;
            MouseMiddleFlag = false;
        }
    }
}

void TForm1::Panel1MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, double X, double Y)
{
    if (!MouseDownFlag) {
        // A release without its press (the press went elsewhere) starts a gesture.
        Panel1MouseDown(Sender, Button, Shift, X, Y);
    } else {
        const view::Point p0 = panelToWorld(MouseBtnX, MouseBtnY);
        const view::Point p1 = panelToWorld(X, Y);
        if (MouseBtnState & mbsLeft) {
            ShowMessage(QString::fromUtf8(texts::kMouseUp) + floatText(X) + QStringLiteral(",") + floatText(Y));
        } else if (MouseBtnState & mbsRight) {
            if (pa) {
                pa->Data.clear();
                pa->hide();
            }
            // The click is told in pixels; only the direction of a real box
            // is read from its world corners.
            const auto action = gesture::isClick(MouseBtnX, MouseBtnY, X, Y)
                ? gesture::BoxAction::Move
                : gesture::classifyWorldBox(p0.x, p0.y, p1.x, p1.y, 0);
            switch (action) {
            case gesture::BoxAction::Move:
                Label1->SetText(QString::fromUtf8(texts::kModeMove));
                dispMove(p0.x, p0.y);
                break;
            case gesture::BoxAction::ZoomIn: dispZoom(p0.x, p0.y, p1.x, p1.y); break;
            case gesture::BoxAction::ZoomOut: dispZoomDown(p0.x, p0.y, p1.x, p1.y); break;
            case gesture::BoxAction::Fit: dispBai(0, 0, 1); break;
            case gesture::BoxAction::Paper: dispZoomPap(); break;
            }
        } else if (MouseBtnState & mbsMiddle) {
            WrkBmp.reset();
            panWindow(p0, p1);
            CatchUpResize();
            dispDraw();
        }
        MouseBtnState = 0;
    }
    MouseDownFlag = false;
    MouseMiddleFlag = false;
}

// --- wheel and keys --------------------------------------------------------------

void TForm1::Panel1MouseWheel(QObject*, TShiftState, int WheelDelta, bool&)
{
    if (MouseMiddleFlag)
        return;
    double r;
    if (WheelDelta < 0) {
        Label1->SetText(QString::fromUtf8(texts::kModeWheelOut));
        r = mwheel1 != 0 ? 1 / mwheel2 : mwheel2;
    } else {
        Label1->SetText(QString::fromUtf8(texts::kModeWheelIn));
        r = mwheel1 != 0 ? mwheel2 : 1 / mwheel2;
    }
    dispMouseWheel(r);
}

void TForm1::FormKeyDown(QObject*, std::uint16_t& Key, char16_t&, TShiftState Shift)
{
    // Keys act only while the pointer is over the drawing area: not below the
    // top edge of Panel2, not right of the left edge of Panel0.
    if (QCursor::pos().y() > Panel2->mapToGlobal(QPoint(0, 0)).y())
        return;
    if (QCursor::pos().x() > Panel0->mapToGlobal(QPoint(0, 0)).x())
        return;

    switch (Key) {
    case vkPrior:
        dispMouseWheel(mwheel1 != 0 ? 1 / mwheel2 : mwheel2);
        break;
    case vkNext:
        dispMouseWheel(mwheel1 != 0 ? mwheel2 : 1 / mwheel2);
        break;
    case vkEnd:
    case vkInsert: {
        PanelW = Panel1->width();
        PanelH = Panel1->height();
        const view::Window w =
            view::centredOnExtents(PanelW, PanelH, WinScale, {DataX1, DataY1, DataX2, DataY2});
        // A panel without area has no window to centre.
        if (view::isUsable(w)) {
            WinX1 = w.X1;
            WinY1 = w.Y1;
            WinX2 = w.X2;
            WinY2 = w.Y2;
        }
        dispDraw();
        break;
    }
    case vkHome:
        dispBai(0, 0, 1);
        break;
    case vkLeft:
    case vkRight:
    case vkUp:
    case vkDown: {
        // Half a view per press, a tenth with Shift.
        const double div = Shift.contains(ssShift) ? 5 : 1;
        const double hx = std::fabs(WinX2 - WinX1) / 2 / div;
        const double hy = std::fabs(WinY2 - WinY1) / 2 / div;
        if (Key == vkLeft) { WinX1 -= hx; WinX2 -= hx; }
        if (Key == vkRight) { WinX1 += hx; WinX2 += hx; }
        if (Key == vkUp) { WinY1 += hy; WinY2 += hy; }
        if (Key == vkDown) { WinY1 -= hy; WinY2 -= hy; }
        dispDraw();
        break;
    }
    default:
        return;
    }
    Key = 0;
}

// --- Qt adapters ---------------------------------------------------------------

void TForm1::keyPressEvent(QKeyEvent* event)
{
    framePending_ = false;
    std::uint16_t key = keyCode(event->key());
    if (key == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    char16_t keyChar = text.isEmpty() ? u'\0' : static_cast<char16_t>(text.at(0).unicode());
    FormKeyDown(this, key, keyChar, modifierState(event->modifiers()));
    if (key == 0)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel1 && Panel1Event(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

// The handlers follow one gesture at a time, owned by the button that started
// it: Qt reports every button, and a second button's press or release passed
// on would move the start point, end the gesture early or leave a snapshot or
// a rubber band behind with every button up. So, whatever the order:
// - a press starts a gesture only when none is running; others are dropped;
// - only the owning button's release ends it, and a release never starts one;
// - moves report the owning button alone, or no button between gestures;
// - a move reporting the middle button between gestures starts a middle drag,
//   as on platforms that report the middle button by its moves only.
// A release can be lost (a modal message box took it, or Qt handed it to the
// widget that holds the implicit grab): the next press or user move that no
// longer reports the owning button drops the gesture without a view change.
bool TForm1::Panel1Event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!toButton(e->button()))
            return false;
        framePending_ = false;
        // The press takes the keyboard away from the edit box.
        Panel1->setFocus(Qt::MouseFocusReason);
        const TShiftState mods = modifierState(e->modifiers());
        const QPointF at(pixel(e->position().x()), pixel(e->position().y()));
        if (gestureButton_ != Qt::NoButton
            && (e->button() == gestureButton_ || !(e->buttons() & gestureButton_)))
            DropGesture();
        if (gestureButton_ != Qt::NoButton)
            return true;
        TShiftState shift = buttonState(mods, e->button());
        if (event->type() == QEvent::MouseButtonDblClick)
            shift += ssDouble;
        BeginGesture(e->button(), shift, at);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!toButton(e->button()))
            return false;
        if (e->button() == gestureButton_)
            EndGesture(modifierState(e->modifiers()), QPointF(pixel(e->position().x()), pixel(e->position().y())));
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Qt's own moves, sent when a widget appears or the window changes
        // under the pointer, repeat a remembered position and not always the
        // buttons held: they are not the user's and must not end a drag.
        if (e->source() == Qt::MouseEventSynthesizedByQt)
            return true;
        const TShiftState mods = modifierState(e->modifiers());
        const QPointF at(pixel(e->position().x()), pixel(e->position().y()));
        if (gestureButton_ != Qt::NoButton && !(e->buttons() & gestureButton_))
            DropGesture();
        if (gestureButton_ == Qt::NoButton && (e->buttons() & Qt::MiddleButton))
            BeginGesture(Qt::MiddleButton, buttonState(mods, Qt::MiddleButton), at);
        Panel1MouseMove(Panel1, buttonState(mods, gestureButton_), at.x(), at.y());
        return true;
    }
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        framePending_ = false;
        // With Alt held, Qt hands a vertical wheel over as a horizontal delta
        // (X11); the wheel zooms whatever modifiers are held.
        const QPoint d = e->angleDelta();
        const int delta = d.y() == 0 && (e->modifiers() & Qt::AltModifier) ? d.x() : d.y();
        WheelNotches(delta, buttonState(modifierState(e->modifiers()), e->buttons()));
        return true;
    }
    default:
        return false;
    }
}

void TForm1::BeginGesture(Qt::MouseButton button, TShiftState shift, QPointF at)
{
    gestureButton_ = button;
    Panel1MouseDown(Panel1, *toButton(button), shift, at.x(), at.y());
}

void TForm1::EndGesture(TShiftState modifiers, QPointF at)
{
    const Qt::MouseButton button = gestureButton_;
    gestureButton_ = Qt::NoButton;
    Panel1MouseUp(Panel1, *toButton(button), buttonState(modifiers, button), at.x(), at.y());
}

// Where the release never came the user did not finish the gesture: the view
// stays, the rubber band goes, and a pan's preview gives way to the last
// redraw at the panel's current size, as after a resize.
void TForm1::DropGesture()
{
    gestureButton_ = Qt::NoButton;
    MouseBtnState = 0;
    MouseDownFlag = false;
    MouseMiddleFlag = false;
    if (pa) {
        pa->Data.clear();
        pa->hide();
    }
    if (WrkBmp) {
        WrkBmp.reset();
        CatchUpResize();
        ShowLastRedraw();
    }
}

// Wheels and touchpads report fractions of a notch, and a fast spin can arrive
// as one event of several notches: the handler gets one call per whole notch,
// so every notch zooms by the same factor whatever the device.
void TForm1::WheelNotches(int angleDelta, TShiftState shift)
{
    if (angleDelta == 0)
        return;
    // Turning back discards the part of a notch gathered the other way.
    if ((angleDelta > 0) != (wheelRemainder_ > 0) && wheelRemainder_ != 0)
        wheelRemainder_ = 0;
    wheelRemainder_ += angleDelta;
    const long long notches = wheelRemainder_ / kNotch;   // whole notches, towards zero
    wheelRemainder_ -= notches * kNotch;
    if (std::llabs(notches) > kMaxNotchesPerEvent)
        wheelRemainder_ = 0;
    const int delta = notches > 0 ? kNotch : -kNotch;
    // All notches of one event, then one redraw: an event of many notches
    // keeps the window no longer than a single notch does.
    redrawHold_ = true;
    for (long long n = std::min<long long>(std::llabs(notches), kMaxNotchesPerEvent); n > 0; --n) {
        bool handled = false;
        Panel1MouseWheel(Panel1, shift, delta, handled);
    }
    redrawHold_ = false;
    if (redrawHeld_) {
        redrawHeld_ = false;
        dispDraw();
    }
}
