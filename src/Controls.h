#pragma once
// The window's building blocks as Qt widgets: panels, labels, the edit box,
// the splitter, the status bar, and the two drawing planes with the canvas
// that paints into a plane's bitmap. They hold no view logic.

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// A bitmap: snapshots are plain images, shared until written.
using TBitmap = QImage;

class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent);
};

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent);
    // Sets the text and, for auto-sized labels, fits the label to it.
    void SetText(const QString& text);
    bool AutoSize = false;
    // Shows the text on one line cut with an ellipsis at the label's width,
    // again at every resize; the whole text stays in FullText.
    void SetElidedText(const QString& text);
    const QString& FullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();
    QString full_;
    bool elided_ = false;   // the text was set by SetElidedText
};

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent);
};

class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* grip_;
};

// A horizontal bar that resizes the control docked below it. It only reports
// how far it has been dragged since the press; the window decides how far
// that may go.
class TSplitter : public QWidget {
    Q_OBJECT
public:
    explicit TSplitter(QWidget* parent);
    double MinSize = 20;
    std::function<void()> onDragStart;
    std::function<void(double totalDy)> onDrag;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<double> pressGlobalY_;
};

struct TStrokeBrush {
    QRgb Color = 0xFF000000;
    float Thickness = 1;
};

// Paints into one bitmap between BeginScene and EndScene. A bitmap without
// pixels opens no scene, and every paint call is then a no-op.
class TCanvas {
public:
    explicit TCanvas(QImage& target) : target_(target) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    bool BeginScene();
    void EndScene();
    bool InScene() const { return painter_.has_value(); }
    void Clear(QRgb color);
    // Draws with the current stroke; callers hand in ends already clipped
    // near the bitmap, since the rasteriser works in single precision.
    void DrawLine(QPointF p1, QPointF p2, double opacity);
    void DrawBitmap(const TBitmap& bitmap, const QRectF& src, const QRectF& dst, double opacity,
                    bool highSpeed);
    // The open scene's painter for batched drawing; null outside a scene.
    QPainter* Painter() { return painter_ ? &*painter_ : nullptr; }
    // The bitmap's size in logical pixels, the unit of every paint call.
    int Width() const;
    int Height() const;

    TStrokeBrush Stroke;

private:
    QImage& target_;
    std::optional<QPainter> painter_;
};

// The image plane: shows its bitmap unscaled at its top-left corner, white
// wherever the bitmap does not reach. The bitmap has the screen's device
// pixels (logical size times the device pixel ratio, with that ratio set), so
// lines drawn into it in logical pixels come out sharp on HiDPI screens.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);
    // Gives the bitmap its size in logical pixels, at the plane's device pixel
    // ratio; done before its canvas is taken. The pixels are kept when the
    // size stays and nothing else shares them: every caller paints them anew.
    void SetBitmapSize(int width, int height);
    // Shows a bitmap as it is (shared, not copied), e.g. the last snapshot.
    void ShowBitmap(const TBitmap& bitmap);
    // The pan preview: shows `snapshot` shifted by `offset` logical pixels,
    // rounded to whole device pixels, until the bitmap is painted or shown anew.
    void ShowShifted(const TBitmap& snapshot, QPointF offset);
    // What the plane shows, at its own size (built only when asked for and
    // the bitmap alone is not it).
    const TBitmap& Bitmap() const;
    // The canvas that paints the bitmap; taking it ends a preview.
    TCanvas& Canvas();
    // A new bitmap holding what the plane shows (shares pixels until written).
    std::unique_ptr<TBitmap> MakeScreenshot() const;

signals:
    // The canvas has been taken: the bitmap is about to be painted anew.
    void CanvasTaken();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintShown(QPainter& p, const QRegion& area) const;
    double DevicePixelRatio() const;
    static QSize DeviceSize(QSize logical, double dpr);

    TBitmap bitmap_;
    std::optional<TBitmap> preview_;   // shown instead of bitmap_ while a pan is previewed
    QPointF offset_;                   // of the preview
    mutable TBitmap shown_;            // what Bitmap() returns when bitmap_ alone is not it
    mutable bool shownValid_ = false;
    TCanvas canvas_{bitmap_};
};

// The overlay plane: one path in its own (panel pixel) coordinates, outline only
// once a box has been set.
class TPath : public QWidget {
    Q_OBJECT
public:
    explicit TPath(QWidget* parent);
    QPainterPath Data;
    bool FillNone = false;
    TStrokeBrush Stroke;

protected:
    void paintEvent(QPaintEvent* event) override;
};
