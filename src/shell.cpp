// Start-up, the window's layout and lifecycle, and the settings file.

#include "Unit1.h"
#include "UnitVal.h"
#include "BackgroundLoad.h"
#include "BandRedraw.h"
#include "ViewMath.h"
#include "Texts.h"
#include "IniFile.h"
#include "Paths.h"
#include "WindowPlace.h"
#include "LayerList.h"
#include "SheetList.h"
#include "drawing/Drawing.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QMessageBox>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

TForm1* Form1 = nullptr;

namespace {

// Designed geometry of the form description.
constexpr int kDesignedClientW = 487;
constexpr int kDesignedClientH = 363;
constexpr int kStatusBarH = 18;
constexpr int kPanel0W = 79;
// Panel0's opening width with a drawing: room for typical layer names.
constexpr int kPanel0LayersW = 200;
constexpr int kSplitterH = 2;
constexpr int kEditH = 17;
constexpr int kLabel1W = 73;
constexpr int kLabel1H = 15;
constexpr int kLabel2X = 80;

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
    // The image and overlay planes belong to Panel1; snapshots to their unique_ptrs.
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
    // The designed 73 by 15 pixels do not hold the longest mode texts in
    // every font ("[ホイール拡大]" takes 83 pixels in a 9-point sans), and a
    // label cuts its text mid-glyph. Label1 grows to the widest mode text in
    // the font it shows them in, and Label2 moves right by as much, keeping
    // the designed gap of 7 pixels.
    const QFontMetrics fm = Label1->fontMetrics();
    int label1W = kLabel1W;
    for (const char* mode : {texts::kModeMove, texts::kModeZoomIn, texts::kModeZoomOut, texts::kModeFit,
                             texts::kModePaper, texts::kModeDrag, texts::kModeWheelOut, texts::kModeWheelIn}) {
        const QString text = QString::fromUtf8(mode);
        label1W = std::max({label1W, fm.horizontalAdvance(text), fm.boundingRect(text).width()});
    }
    Label1->setGeometry(0, 0, label1W, std::max(kLabel1H, fm.height()));
    Label1->SetText(QStringLiteral("Label1"));
    Label2 = new TLabel(StatusBar1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->AutoSize = true;
    Label2->setGeometry(kLabel2X + label1W - kLabel1W, 0, 36, 19);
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
    CreateExportControls();
    CreatePictureCache();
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

    // The splitter always keeps its rows, so it can be grabbed whatever
    // height Panel2 was given.
    const int room = std::max(0, h - kStatusBarH);
    const int p2h = static_cast<int>(
        std::lround(std::clamp(panel2Height_, 0.f, static_cast<float>(std::max(0, room - kSplitterH)))));
    Panel2->setGeometry(0, h - kStatusBarH - p2h, w, p2h);
    const int editH = std::min(kEditH, p2h);
    Edit1->setGeometry(0, p2h - editH, w, editH);
    LabelMess->setGeometry(0, 0, w, p2h - editH);

    const int splitH = std::min(kSplitterH, room - p2h);
    const int top = room - p2h - splitH;
    Splitter1->setGeometry(0, top, w, splitH);

    const int p0w = std::min(Panel0Width(), w);
    Panel0->setGeometry(w - p0w, 0, p0w, top);
    const int sheetsH = SheetListHeight(top);
    if (sheetList_)
        sheetList_->setGeometry(0, 0, p0w, sheetsH);
    if (layerList_)
        layerList_->setGeometry(0, sheetsH, p0w, top - sheetsH);
    Panel1->setGeometry(0, 0, w - p0w, top);

    if (loaded_ && Panel1->size() != panel1Size_) {
        panel1Size_ = Panel1->size();
        Panel1Resize(Panel1);
    }
}

int TForm1::Panel0Width() const
{
    if (!layerList_)
        return kPanel0W;
    // Up to half the window, never under the designed width.
    const int limit = std::max(kPanel0W, width() / 2);
    return std::clamp(panel0Wanted_ > 0 ? panel0Wanted_ : kPanel0LayersW, kPanel0W, limit);
}

void TForm1::DragPanel0Edge(double totalDx)
{
    // The edge is Panel0's left one: dragging it left widens the panel.
    const int limit = std::max(kPanel0W, width() / 2);
    panel0Wanted_ = std::clamp(static_cast<int>(std::lround(panel0DragStart_ - totalDx)), kPanel0W, limit);
    Realign();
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
    // A size this window did not ask for came from the user or the window
    // manager; the stored size is not applied over it any more.
    if (shown_ && event->size() != requestedClient_)
        framePending_ = false;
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
// the one asked for, and the drawing is fitted to the panel it ends up with.
// This happens once, for the first frame, and not at all once the user has
// acted or the size has changed otherwise: a window manager that starts
// late, or restarts, must not undo the user's window and view.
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
    requestedClient_ = QSize(cw, ch);
    resize(cw, ch);
    // Panel2 never takes more than the stored size leaves it (see
    // MaxPanel2Height); the frame can make that less than at the start.
    panel2Height_ = std::min(panel2Height_, MaxPanel2Height());
    Realign();
}

// The room above the status bar less the splitter's rows: a larger Panel2
// would leave the drawing panel no room that enlarging the window could give
// back, and be written back at every close.
float TForm1::MaxPanel2Height() const
{
    return static_cast<float>(std::max(0, height() - kStatusBarH - kSplitterH));
}

void TForm1::FormCreate(QObject*)
{
    std::string program = ParamStr(0);
    if (program.empty() && !QCoreApplication::arguments().isEmpty())
        program = QFile::encodeName(QCoreApplication::arguments().first()).toStdString();
    // Found through PATH the program has no directory part; its settings
    // belong beside the executable, not in whatever directory the user is in.
    if (!paths::hasDirectoryPart(program)) {
        const std::string running = paths::runningExecutable();
        program = !running.empty() ? running
                                   : QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    }
    ExeFile = program;
    IniFile = paths::settingsFile(ExeFile, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));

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
        // A read still under way would only replace a drawing nobody sees.
        StopLoad();
        FormClose(this);
    }
    event->accept();
}

namespace {

const std::string kSection = "Form";

std::string decimalSeparator() { return QLocale().decimalPoint().toStdString(); }

// Qt keeps widget coordinates within this range.
int clampCoordinate(int v) { return std::clamp(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); }

std::vector<place::Rect> screenGeometries()
{
    std::vector<place::Rect> out;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        out.push_back({g.x(), g.y(), g.width(), g.height()});
    }
    return out;
}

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
        // A window larger than the whole desktop cannot be seen, and its
        // drawing planes would take gigabytes; one of 0 or less cannot be
        // used. A size from the file is kept between the two.
        SetWidth(place::restoredSize(f.ReadInteger(kSection, "F1_W", 320), place::kMinWidth,
                                     desktopSize().width()));
        SetHeight(place::restoredSize(f.ReadInteger(kSection, "F1_H", 240), place::kMinHeight,
                                      desktopSize().height()));
        // The title bar must be on a screen, or the window cannot be moved.
        const place::Rect frame =
            place::restoredFrame({Left(), Top(), Width(), Height()}, screenGeometries());
        if (frame.x != Left() || frame.y != Top())
            move(frame.x, frame.y);
        // Stored as a double, held as a float: a value beyond float's range
        // would become infinite and counts as missing.
        float p2h = static_cast<float>(f.ReadFloat(kSection, "F1_P2H", 40.0, decimalSeparator()));
        if (!std::isfinite(p2h))
            p2h = 40;
        SetPanel2Height(std::min(p2h, MaxPanel2Height()));
    } catch (...) {
        // Whatever went wrong, the window starts with what was applied so far.
    }
    if (file.status != ini::LoadStatus::Unreadable)
        ini::saveFile(IniFile, f);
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
    ini::saveFile(IniFile, f);
}
