#pragma once
// The floor of a redraw of a large drawing: what ends up visible for a view
// (Visible, collected from the viewer's own pass), drawn with one drawLines,
// one drawPoints and a fillPath per fill into a bitmap filled white, and Qt's paint of a widget
// showing that bitmap (Floor). Shared by the rows of the city plan in model
// space and on its sheet.

#include "DrawingPainter.h"
#include "DrawingPass.h"

#include <QCoreApplication>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

#include <vector>

namespace benchfloor {

// Qt's paint of whatever was marked for repaint.
inline void paintNow()
{
    QCoreApplication::processEvents();
}

// What ends up visible for a view, in one colour: the floor draws exactly
// this many segments, dots and filled outlines (wide lines count as thin
// ones).
struct Visible : drawing::Output {
    std::vector<QLineF> lines_;
    std::vector<QPointF> dots_;
    std::vector<QPainterPath> fills_;
    void lines(std::uint32_t, const drawing::PixelSegment* s, std::size_t n) override
    {
        for (std::size_t i = 0; i < n; ++i)
            lines_.emplace_back(s[i].x1, s[i].y1, s[i].x2, s[i].y2);
    }
    void points(std::uint32_t, const drawing::PixelPoint* p, std::size_t n) override
    {
        for (std::size_t i = 0; i < n; ++i)
            dots_.emplace_back(p[i].x, p[i].y);
    }
    void polygon(std::uint32_t, const std::vector<std::vector<drawing::PixelPoint>>& loops) override
    {
        fills_.push_back(evenOddPath(loops));
    }
    void text(const drawing::TextRun&) override {}
};

// A widget that shows one bitmap, as the image layer does.
class BitmapWidget : public QWidget {
public:
    QImage image;
    BitmapWidget() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, image);
    }
};

// The floor of a view: the bitmap filled white, one drawLines and one
// drawPoints of exactly the segments and dots the viewer's pass produces
// for it, Qt's paint of a widget showing the bitmap.
class Floor {
public:
    explicit Floor(const drawing::View& v)
    {
        widget_.resize(v.width, v.height);
        widget_.image = QImage(v.width, v.height, QImage::Format_RGB32);
        widget_.show();
        paintNow();
    }
    void once(const Visible& visible)
    {
        widget_.image.fill(Qt::white);
        QPainter p(&widget_.image);
        p.setPen(QPen(Qt::black, 0));
        p.drawLines(visible.lines_.data(), int(visible.lines_.size()));
        p.drawPoints(visible.dots_.data(), int(visible.dots_.size()));
        for (const QPainterPath& fill : visible.fills_)
            p.fillPath(fill, Qt::black);
        p.end();
        widget_.update();
        paintNow();
    }

private:
    BitmapWidget widget_;
};

}  // namespace benchfloor
