// Start-up, the window's layout and lifecycle, and the settings file.

#include "Unit1.h"
#include "UnitVal.h"
#include "ViewMath.h"
#include "Texts.h"
#include "IniFile.h"
#include "Paths.h"
#include "drawing/Drawing.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QMessageBox>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

TForm1* Form1 = nullptr;

namespace {

// Designed geometry of the form description.
constexpr int kDesignedClientW = 487;
constexpr int kDesignedClientH = 363;
constexpr int kStatusBarH = 18;
constexpr int kPanel0W = 79;
constexpr int kSplitterH = 2;
constexpr int kEditH = 17;

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    Form1 = this;
    CreateControls();
    loaded_ = true;
    FormCreate(this);
}

TForm1::~TForm1()
{
    StopLoad();
    // Layers belong to Panel1; snapshots to their unique_ptrs.
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(texts::kCaption));
    move(0, 0);
    resize(kDesignedClientW, kDesignedClientH);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    Label1 = new TLabel(StatusBar1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(0, 0, 73, 15);
    Label1->SetText(QStringLiteral("Label1"));
    Label2 = new TLabel(StatusBar1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->AutoSize = true;
    Label2->setGeometry(80, 0, 36, 19);
    Label2->SetText(QStringLiteral("Label2"));

    Panel0 = new TPanel(this);
    Panel0->setObjectName(QStringLiteral("Panel0"));
    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMouseTracking(true);
    Panel1->setFocusPolicy(Qt::ClickFocus);
    Panel1->installEventFilter(this);

    Panel2 = new TPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    LabelMess = new TLabel(Panel2);
    LabelMess->setObjectName(QStringLiteral("LabelMess"));
    LabelMess->SetText(QStringLiteral("LabelMess"));
    Edit1 = new TEdit(Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The edit box takes the keyboard only when clicked, so the navigation
    // keys reach the window from the start.
    Edit1->setFocusPolicy(Qt::ClickFocus);

    Splitter1 = new TSplitter(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->MinSize = 20;
    Splitter1->onDragStart = [this] { splitterStartHeight_ = panel2Height_; };
    Splitter1->onDrag = [this](double totalDy) { DragSplitter(totalDy); };

    // The designed layout; Panel1's resize handler is bound only afterwards.
    panel2Height_ = 40;
    Realign();
    panel1Size_ = Panel1->size();

    ShowMessage = [this](const QString& text) {
        QMessageBox::information(this, QString::fromUtf8(texts::kCaption), text);
    };
    CreateOpenControls();
}

// Docks the controls the way the form describes them: from the bottom up the
// status bar, Panel2 and the splitter; Panel0 on the right of what remains and
// Panel1 in the rest. Panel1 is told of its new size at once, inside the call
// that changed it.
void TForm1::Realign()
{
    const int w = width();
    const int h = height();
    StatusBar1->setGeometry(0, h - kStatusBarH, w, kStatusBarH);

    const int room = std::max(0, h - kStatusBarH);
    const int p2h = static_cast<int>(std::lround(std::clamp(panel2Height_, 0.f, static_cast<float>(room))));
    Panel2->setGeometry(0, h - kStatusBarH - p2h, w, p2h);
    const int editH = std::min(kEditH, p2h);
    Edit1->setGeometry(0, p2h - editH, w, editH);
    LabelMess->setGeometry(0, 0, w, p2h - editH);

    const int splitH = std::min(kSplitterH, room - p2h);
    const int top = room - p2h - splitH;
    Splitter1->setGeometry(0, top, w, splitH);

    const int p0w = std::min(kPanel0W, w);
    Panel0->setGeometry(w - p0w, 0, p0w, top);
    Panel1->setGeometry(0, 0, w - p0w, top);

    if (loaded_ && Panel1->size() != panel1Size_) {
        panel1Size_ = Panel1->size();
        Panel1Resize(Panel1);
    }
}

void TForm1::DragSplitter(double totalDy)
{
    // Panel2 lies below the splitter: dragging down makes it smaller.
    const double room = std::max(0, height() - kStatusBarH - kSplitterH);
    const double wanted = splitterStartHeight_ - totalDy;
    const double h = std::clamp(wanted, Splitter1->MinSize, std::max(Splitter1->MinSize, room));
    SetPanel2Height(static_cast<float>(h));
}

void TForm1::SetPanel2Height(float v)
{
    panel2Height_ = v;
    Realign();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Realign();
    FrameArrived();
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    FrameArrived();
}

// A window manager frames the window only after it has been shown. Once its
// frame is known, the client area is sized again so that the outer size is
// the one asked for, and the drawing is fitted to the panel it ends up with;
// this happens once, before the user can have done anything.
void TForm1::FrameArrived()
{
    if (!shown_ || !framePending_ || FrameMargins() == appliedMargins_)
        return;
    framePending_ = false;
    ApplyOuterSize();
    dispBai(0, 0, 1);
}

QMargins TForm1::FrameMargins() const
{
    const QWindow* w = windowHandle();
    return w ? w->frameMargins() : QMargins();
}

int TForm1::Left() const { return x(); }
int TForm1::Top() const { return y(); }

int TForm1::Width() const
{
    const QMargins m = FrameMargins();
    return width() + m.left() + m.right();
}

int TForm1::Height() const
{
    const QMargins m = FrameMargins();
    return height() + m.top() + m.bottom();
}

void TForm1::SetLeft(int v) { move(v, y()); }
void TForm1::SetTop(int v) { move(x(), v); }

void TForm1::SetWidth(int v)
{
    outerW_ = v;
    ApplyOuterSize();
}

void TForm1::SetHeight(int v)
{
    outerH_ = v;
    ApplyOuterSize();
}

// Qt sizes the client area; the settings hold the outer frame. The frame is
// known only once the window has one, so the client size is derived from the
// margins known now and derived again when they change.
void TForm1::ApplyOuterSize()
{
    const QMargins m = FrameMargins();
    appliedMargins_ = m;
    const int cw = std::max(1, (outerW_ > 0 ? outerW_ : Width()) - m.left() - m.right());
    const int ch = std::max(1, (outerH_ > 0 ? outerH_ : Height()) - m.top() - m.bottom());
    resize(cw, ch);
    Realign();
}

void TForm1::FormCreate(QObject*)
{
    const QStringList args = QCoreApplication::arguments();
    std::string program = args.isEmpty() ? std::string() : args.first().toStdString();
    // Found through PATH the program has no directory part; its settings
    // belong beside the executable, not in whatever directory the user is in.
    if (!paths::hasDirectoryPart(program))
        program = QCoreApplication::applicationFilePath().toStdString();
    ExeFile = program;
    IniFile = paths::changeFileExt(ExeFile, ".ini");

    delete im;
    im = nullptr;
    delete pa;
    pa = nullptr;
    RepBmp.reset();
    WrkBmp.reset();

    WinScale = 1;
    OpenIniFile();

    PanelW = Panel1->width();
    PanelH = Panel1->height();
    const view::Window w = view::initialWindow(PanelW, PanelH, WinScale);
    WinX1 = w.X1;
    WinY1 = w.Y1;
    WinX2 = w.X2;
    WinY2 = w.Y2;
    DataX1 = 0;
    DataY1 = 0;
    DataX2 = 100;
    DataY2 = 100;
    // A window starts with the built-in figure; a file opens after it shows.
    LoadedDrawing.reset();

    MouseDownFlag = false;
    MouseMiddleFlag = false;
    MouseBtnState = 0;
    MouseBtnX = 0;
    MouseBtnY = 0;
    mwheel1 = 1;
    mwheel2 = 2;
}

void TForm1::FormShow(QObject*)
{
    Label1->SetText(QString());
    Label2->SetText(QString());
    LabelMess->SetText(QString());
    dispBai(0, 0, 1);
}

void TForm1::FormClose(QObject*)
{
    SaveIniFile();
    delete im;
    delete pa;
    RepBmp.reset();
    WrkBmp.reset();
    im = nullptr;
    pa = nullptr;
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || shown_)
        return;
    shown_ = true;
    ApplyOuterSize();
    FormShow(this);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!closed_) {
        closed_ = true;
        FormClose(this);
    }
    event->accept();
}

namespace {

const std::string kSection = "Form";

std::string decimalSeparator() { return QLocale().decimalPoint().toStdString(); }

// Qt keeps widget coordinates within this range.
int clampCoordinate(int v) { return std::clamp(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); }

// A window larger than the whole desktop cannot be seen, and its drawing
// layers would take gigabytes; a size from the file is kept within it.
int clampOuterSize(int v, int desktop) { return std::clamp(v, 1, std::max(1, desktop)); }

QSize desktopSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

}  // namespace

void TForm1::OpenIniFile()
{
    // A file that exists but cannot be read comes back empty: the window
    // takes the defaults, and the file is not replaced below.
    const ini::LoadResult file = ini::loadFile(IniFile);
    const ini::MemIniFile& f = file.file;
    try {
        SetLeft(clampCoordinate(f.ReadInteger(kSection, "F1_X", 0)));
        SetTop(clampCoordinate(f.ReadInteger(kSection, "F1_Y", 0)));
        SetWidth(clampOuterSize(f.ReadInteger(kSection, "F1_W", 320), desktopSize().width()));
        SetHeight(clampOuterSize(f.ReadInteger(kSection, "F1_H", 240), desktopSize().height()));
        // Stored as a double, held as a float: a value beyond float's range
        // would become infinite and counts as missing.
        float p2h = static_cast<float>(f.ReadFloat(kSection, "F1_P2H", 40.0, decimalSeparator()));
        if (!std::isfinite(p2h))
            p2h = 40;
        SetPanel2Height(p2h);
    } catch (...) {
        // Whatever went wrong, the window starts with what was applied so far.
    }
    if (file.status != ini::LoadStatus::Unreadable)
        ini::saveFileAtomic(IniFile, f);
}

void TForm1::SaveIniFile()
{
    ini::LoadResult file = ini::loadFile(IniFile);
    if (file.status == ini::LoadStatus::Unreadable)
        return;
    ini::MemIniFile& f = file.file;
    try {
        f.WriteInteger(kSection, "F1_X", Left());
        f.WriteInteger(kSection, "F1_Y", Top());
        f.WriteInteger(kSection, "F1_W", Width());
        f.WriteInteger(kSection, "F1_H", Height());
        f.WriteFloat(kSection, "F1_P2H", static_cast<double>(Panel2Height()), decimalSeparator());
    } catch (...) {
        // Write what was set so far.
    }
    ini::saveFileAtomic(IniFile, f);
}
