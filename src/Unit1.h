#pragma once
// The viewer's one window. Its fields hold the controls, the interaction state
// and the drawing planes; its methods are the event handlers and the view
// operations. The methods live by subsystem in
//   shell.cpp   start-up, layout, lifecycle, settings file
//   view.cpp    fit, zoom and pan operations
//   render.cpp  drawing planes, redraw, resize, rubber band, line drawing
//   input.cpp   mouse, wheel and keyboard handlers and their Qt adapters
//   open.cpp    opening a drawing file off the GUI thread
//   layers.cpp  the drawing shown, its layer list and which layers show
//   sheets.cpp  the drawing's layouts: which one is shown, each one's view
//   print.cpp   export and print of the current view
// and the file shown is read again when it changes by DrawingReload
// (DrawingReload.h).

#include "Controls.h"
#include "DrawingLoad.h"
#include "Gesture.h"
#include "ViewMath.h"
#include "dxf/DxfReader.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BackgroundLoad;
class DrawingReload;
class QPrinter;
class TLayerList;
class TSheetList;
namespace drawing { class Drawing; }

class TForm1;

// The one window; set as soon as its construction begins, null before.
extern TForm1* Form1;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Key codes the key handler understands.
enum : std::uint16_t {
    vkPrior = 33, vkNext = 34, vkEnd = 35, vkHome = 36,
    vkLeft = 37, vkUp = 38, vkRight = 39, vkDown = 40, vkInsert = 45,
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, in the order of the form description.
    TStatusBar* StatusBar1;
    TPanel* Panel0;
    TPanel* Panel1;
    TLabel* Label1;
    TLabel* Label2;
    TPanel* Panel2;
    TLabel* LabelMess;
    TEdit* Edit1;
    TSplitter* Splitter1;

    // Program state.
    std::string IniFile;
    bool MouseDownFlag = false;
    bool MouseMiddleFlag = false;
    std::int32_t MouseBtnState = 0;
    double MouseBtnX = 0;
    double MouseBtnY = 0;
    std::int32_t mwheel1 = 0;
    double mwheel2 = 0;
    double DrawRBx1 = 0, DrawRBy1 = 0, DrawRBx2 = 0, DrawRBy2 = 0;
    TImage* im = nullptr;                  // owned by Panel1
    TPath* pa = nullptr;                   // owned by Panel1
    std::unique_ptr<TBitmap> RepBmp;
    std::unique_ptr<TBitmap> WrkBmp;

    // Event handlers.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender);
    void FormKeyDown(QObject* Sender, std::uint16_t& Key, char16_t& KeyChar, TShiftState Shift);
    void Panel1Resize(QObject* Sender);
    void Panel1MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, double X, double Y);
    void Panel1MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, double X, double Y);
    void Panel1MouseMove(QObject* Sender, TShiftState Shift, double X, double Y);
    void Panel1MouseWheel(QObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled);

    // Settings file.
    void OpenIniFile();
    void SaveIniFile();

    // View operations.
    void dispRBBox();
    void dispMouseWheel(double r);
    void dispBai(double px, double py, double bai);
    void dispMove(double x1, double y1);
    void dispZoom(double x1, double y1, double x2, double y2);
    void dispZoomDown(double x1, double y1, double x2, double y2);
    void dispZoomPap();
    void dispDraw();

    // Renewals of the image and overlay planes at the panel's size (the
    // plane objects are kept); the image plane's canvas comes back white
    // with a scene begun.
    TCanvas& NewImLayer();
    void NewPaLayer();

    // The window's outer frame, title bar included, as stored in the settings.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    // Height of the bottom panel as set (it may be fractional).
    float Panel2Height() const { return panel2Height_; }
    void SetPanel2Height(float v);

    // The modal message box of the left-click gestures and of file opening;
    // tests replace it.
    std::function<void(const QString&)> ShowMessage;

    // Opening a drawing file (open.cpp). The file is read off the GUI thread;
    // once it has been read completely it replaces the drawing, the extents
    // and the caption, is fitted, and LabelMess reports what it holds. A file
    // that cannot be read leaves everything as it was and gets one message.
    // Opening, cancelling and closing never wait for a read.
    void OpenDrawing(const QString& path);
    // The same for a path as the system gives it (the command line): its
    // bytes are kept, so a name that is not valid UTF-8 still opens.
    void OpenDrawingFile(const std::string& file);
    void OpenDrawingDialog();
    void CancelLoad();
    bool Loading() const { return loading_; }
    // How a file is read into a sink, on the reading thread, for an open and
    // a reload alike: readDrawingFile (DrawingRead.h); tests replace it.
    using ReadFunction = loading::ReadFunction;
    ReadFunction ReadDrawing;

    // The drawing shown and its layers (layers.cpp). ShowDrawing makes a
    // drawing just read the one shown, with the layers the file shows, the
    // list of its layers in Panel0 and the extents of its shown layers for
    // every fit; the caller fits it. With keepView (a reload of the same
    // file) layers keep their visibility by name and it is drawn at once in
    // the current view.
    void ShowDrawing(std::shared_ptr<const drawing::Drawing> drawing, const QString& path, bool keepView = false);
    // Shows or hides one layer, or all of them, and redraws once.
    void SetLayerShown(int layer, bool shown);
    void SetAllLayersShown(bool shown);
    // One flag per layer of the drawing shown, by index; empty without one.
    const std::vector<std::uint8_t>& LayersShown() const { return layerShown_; }
    TLayerList* LayerList() const { return layerList_; }
    // The file the drawing shown was read from; empty for the built-in figure.
    const QString& DrawingPath() const { return drawingPath_; }
    // The pictures of its raster images, decoded off the GUI thread; a
    // redraw follows each that arrives (render.cpp).
    class PictureCache* Pictures() const { return pictures_; }
    // Reading that file again when it changes, and at F5 (DrawingReload.h).
    DrawingReload* Reload() const { return reload_; }
    // Export and print of the current view (print.cpp): Ctrl+E asks for a
    // file and writes it, Ctrl+P asks for a printer and prints. Tests
    // replace the dialogs.
    void ExportView();
    void PrintView();
    std::function<QString()> AskExportFile;
    std::function<bool(QPrinter&)> AskPrinter;

    // The drawing's layouts (sheets.cpp). A drawing opens in model space
    // unless that is empty and a sheet is not: then in the first such sheet.
    // ShowSheet(i) shows sheet i of LoadedDrawing->sheets() (-1: model
    // space) in the view it had when last left, the first time fitted; the
    // caption names it. With sheets the list of layouts heads Panel0.
    void ShowSheet(int sheet);
    int SheetShown() const { return sheetShown_; }
    TSheetList* SheetList() const { return sheetList_; }

    // Panel0's width: as designed without a drawing; with one, wide enough
    // for layer names, or as the user dragged it (shell.cpp).
    int Panel0Width() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // shell.cpp
    void CreateControls();
    void Realign();
    void DragSplitter(double totalDy);
    void ApplyOuterSize();
    float MaxPanel2Height() const;
    void FrameArrived();
    QMargins FrameMargins() const;

    // render.cpp: the view state's part of a resize, now or caught up with
    // once a middle-button drag that ignored it has ended.
    void TakePanelSize();
    void CreatePictureCache();
    void PicturesArrived();
    void CatchUpResize();
    void ShowLastRedraw();

    // layers.cpp
    void TakeShownExtents();
    void DragPanel0Edge(double totalDx);

    // sheets.cpp
    bool TakeSheets(bool keepView);
    void ShowSheetView();
    void ShowCaption();
    int SheetListHeight(int top) const;

    // print.cpp
    void CreateExportControls();

    // open.cpp
    void CreateOpenControls();
    void StopLoad();
    void LoadProgress(int percent);
    void LoadEnded(const std::string& file, const loading::Outcome& outcome);

    // input.cpp: Qt events of Panel1 turned into handler calls.
    bool Panel1Event(QEvent* event);
    void BeginGesture(Qt::MouseButton button, TShiftState shift, QPointF at);
    void EndGesture(TShiftState modifiers, QPointF at);
    void DropGesture();
    void WheelNotches(int angleDelta, TShiftState shift);

    bool loaded_ = false;        // the form description has been built
    bool shown_ = false;         // FormShow has run
    bool closed_ = false;        // FormClose has run
    float panel2Height_ = 40;
    float splitterStartHeight_ = 40;   // Panel2's height when the splitter drag began
    QSize panel1Size_;           // size of Panel1 at its last resize
    int outerW_ = 0, outerH_ = 0;   // outer size the settings asked for
    QMargins appliedMargins_;        // frame assumed when the client size was set
    QSize requestedClient_;          // client size last asked for from the stored size
    bool framePending_ = true;       // the window manager's frame may still change it
    long long wheelRemainder_ = 0;   // angle delta not yet making a whole notch
    // The button whose gesture the handlers are running; one at a time.
    Qt::MouseButton gestureButton_ = Qt::NoButton;
    // While set, redraws are put off and done once when it is cleared.
    bool redrawHold_ = false;
    bool redrawHeld_ = false;

    std::unique_ptr<BackgroundLoad> load_;   // the load under way, if any
    bool loading_ = false;
    QString labelBeforeLoad_;
    class QShortcut* cancelShortcut_ = nullptr;   // Esc while loading; owned by the window

    std::vector<std::uint8_t> layerShown_;   // of LoadedDrawing's layers
    TLayerList* layerList_ = nullptr;        // in Panel0 once a drawing is shown
    QString drawingPath_;
    DrawingReload* reload_ = nullptr;        // owned by the window
    class PictureCache* pictures_ = nullptr; // owned by the window
    bool pictureRedraw_ = false;             // a redraw for arrived pictures is queued
    int panel0Wanted_ = 0;       // the width Panel0 was dragged to (0: not dragged this session)
    int panel0DragStart_ = 0;    // Panel0's width when the drag began

    int sheetShown_ = -1;                    // -1 model space, else a sheet of LoadedDrawing
    std::vector<std::string> sheetNames_;    // LoadedDrawing's sheets, in tab order
    // The view each layout was left in (index sheet + 1); empty: not yet shown.
    std::vector<std::optional<view::Window>> sheetViews_;
    TSheetList* sheetList_ = nullptr;        // in Panel0 while the drawing has sheets
    // The redraw's second core, started with the first redraw that splits
    // and joined with the window.
    std::unique_ptr<class BandWorker> bands_;
};

// Line drawing in world and pixel space.
void GLTransPt(double x, double y, double& px, double& py);
int GLLine(TCanvas& canvas, double x1, double y1, double x2, double y2);
void GLine(TCanvas& canvas, double x1, double y1, double x2, double y2);
// The built-in figure for a view (world (x1, y1) at the bottom left of a
// panel panelH pixels high), on any paint device: for export and print.
void PaintFigure(QPainter& painter, double x1, double y1, double scale, double panelH);
