#pragma once
// Paints what the drawing pass hands out with one QPainter: one drawLines or
// drawPoints per colour group, one path per filled polygon, one drawText per
// text line. The drawing is drawn crisp, one pixel wide and without
// antialiasing, as CAD programs draw thin lines. Raster images come from a
// PictureSource; without one only their frames are drawn.

#include "DrawingFonts.h"
#include "PictureSource.h"
#include "DrawingPass.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <vector>

// A fill's loops as one path under the even-odd rule, so an island inside a
// loop stays background whichever way round each loop runs.
QPainterPath evenOddPath(const std::vector<std::vector<drawing::PixelPoint>>& loops);

class DrawingPainter : public drawing::Output {
public:
    explicit DrawingPainter(QPainter& painter, PictureSource* pictures = nullptr);

    void lines(std::uint32_t argb, const drawing::PixelSegment* s, std::size_t n) override;
    void points(std::uint32_t argb, const drawing::PixelPoint* p, std::size_t n) override;
    void polygon(std::uint32_t argb, const std::vector<std::vector<drawing::PixelPoint>>& loops) override;
    void text(const drawing::TextRun& t) override;
    // Texts in a viewport are cut to its outline here; the pass cuts the
    // rest itself.
    void clipTexts(const std::vector<drawing::PixelPoint>& outline) override;
    // The picture cut to its boundary; a file that cannot be shown has its
    // name written in the frame instead.
    void image(const drawing::ImageDraw& d) override;

    // Paints only the rows [from, to) of the device, the painter's clip
    // set to them: what lies wholly off them is left out before Qt sees
    // it, and dots are stored straight into their pixels there although
    // the painter clips.
    void paintRows(int from, int to);

private:
    void missingPicture(const drawing::ImageDraw& d, const QPainterPath& clip);

    // The image the painter draws into when a dot of this colour can be
    // stored straight into its pixel; null otherwise.
    QImage* directImage(std::uint32_t argb) const;

    QPainter& painter_;
    PictureSource* pictures_;
    std::vector<QLineF> lines_;
    std::vector<QPointF> points_;
    DrawingFonts fonts_;
    QPainterPath textClip_;   // empty: texts not cut
    int rowsFrom_ = 0, rowsTo_ = 1 << 30;
    bool rowsClipped_ = false;   // the painter's clip is the rows
};

// Draws the drawing for the view into the painter's device (bitmap pixels
// = panel pixels); the painter's state is left as it was.
drawing::RenderStats paintDrawing(QPainter& painter, const drawing::Drawing& drawing, const drawing::View& view,
                                  drawing::RenderOptions options = {}, PictureSource* pictures = nullptr);
