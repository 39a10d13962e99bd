#pragma once
// The redraw on both cores: the bitmap's rows in two bands, each drawn by
// its own pass and painter at the same time, the caller's thread taking
// the lower band and the window's worker the upper one, the rows shared
// so that both take about as long. The bands' pixels
// are exactly those of the redraw in one piece: each painter draws on the
// whole bitmap (its own QImage over the same pixels), clipped to its rows,
// so Qt places every line, fill and glyph as it would on the whole bitmap
// and only stores the pixels of those rows (see RenderOptions::rowsFrom).

#include "DrawingPainter.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A thread that runs one piece of work at a time for its owner, started
// with it and joined when it goes: it paints text, so it must end before
// the application object does, and so is owned by the window.
class BandWorker {
public:
    BandWorker();
    ~BandWorker();
    BandWorker(const BandWorker&) = delete;
    BandWorker& operator=(const BandWorker&) = delete;

    // Runs `theirs` on the worker while the caller runs `own`, and returns
    // once both have ended; an exception of either reaches the caller then.
    void together(const std::function<void()>& theirs, const std::function<void()>& own);

    // The share of the rows the upper band takes: a sheet's costly
    // viewports may all sit in one half, so after each redraw the split
    // moves to where the bands would have taken equal processor time.
    double upperShare = 0.5;
    // Redraws still to be done in one piece: when the bands did not run
    // side by side (the machine's other work had the second core), the
    // split only costs, so it rests for a while before it is tried again.
    int onePieceLeft = 0;

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* job_ = nullptr;
    bool done_ = false, stop_ = false;
    std::exception_ptr failed_;
    std::thread thread_;
};

// Whether a redraw into this painter's device is split: a 32-bit QImage at
// one device pixel per panel pixel, painted untransformed and unclipped,
// at least two rows high, on a machine of two cores or more with
// drawing::parallelWork() on.
bool paintsInBands(QPainter& painter);

// paintDrawing (DrawingPainter.h) in two bands when paintsInBands and the
// worker is not resting the split, else in one piece; moves the worker's
// upperShare, and rests the split when the bands did not run side by side.
void paintDrawingInBands(BandWorker& worker, QPainter& painter, const drawing::Drawing& drawing,
                         const drawing::View& view, drawing::RenderOptions options = {},
                         PictureSource* pictures = nullptr);

// One band on its own: the pass and a painter of its own on `image` (the
// whole bitmap's pixels), clipped to rows [from, to); the painter takes
// the render hints and font of `like` where there is one.
void paintBand(QImage& image, const QPainter* like, int from, int to, const drawing::Drawing& drawing,
               const drawing::View& view, drawing::RenderOptions options = {}, PictureSource* pictures = nullptr);

// Where the split should move to from `share` after bands that took
// upperMs and lowerMs: the rows taking the same time each way, as if each
// band's time were spread evenly over its rows; within [0.1, 0.9].
double balancedShare(double share, double upperMs, double lowerMs);

// Whether two bands that took upperMs and lowerMs of processor time
// within wallMs ran side by side enough for the split to pay: a quarter
// more processor time than wall time.
bool bandsRanSideBySide(double upperMs, double lowerMs, double wallMs);

// Redraws done in one piece after bands that did not run side by side.
inline constexpr int kOnePieceRedraws = 16;
