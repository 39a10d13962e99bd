#pragma once
// The window's building blocks as Qt widgets: panels, labels, the edit box,
// the splitter, the status bar, and the two drawing layers with the canvas
// that paints into a layer's bitmap. They hold no view logic.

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
    int Width() const { return target_.width(); }
    int Height() const { return target_.height(); }

    TStrokeBrush Stroke;

private:
    QImage& target_;
    std::optional<QPainter> painter_;
};

// The image layer: shows its bitmap unscaled at its top-left corner.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);
    // Gives the bitmap its size in whole pixels; done before its canvas is taken.
    void SetBitmapSize(int width, int height);
    const TBitmap& Bitmap() const { return bitmap_; }
    TCanvas& Canvas() { return canvas_; }
    // A new bitmap holding what the layer shows (shares pixels until written).
    std::unique_ptr<TBitmap> MakeScreenshot() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBitmap bitmap_;
    TCanvas canvas_{bitmap_};
};

// The overlay layer: one path in its own (panel pixel) coordinates, outline only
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
