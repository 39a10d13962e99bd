/*
 * Paints a drawing into an image in two horizontal bands at once, the upper on a BandWorker's
 * thread and the lower on the caller's. paintDrawingInBands checks that the painter suits banding,
 * splits the rows at the worker's upperShare and runs both paintBand calls through together(). It
 * then moves the split toward equal processor time per band with balancedShare. When the thread
 * times show the bands did not overlap, onePieceLeft makes the next kOnePieceRedraws redraws paint
 * in one piece.
 */
#include "BandRedraw.h"

#include "Parallel.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

BandWorker::BandWorker() : thread_([this] { loop(); }) {}

BandWorker::~BandWorker()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BandWorker::loop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || job_; });
        // This is reached with no job only once stop_ is set; a job posted before the stop still
        // runs first.
        if (!job_)
            return;
        const std::function<void()>* job = job_;
        // The job runs unlocked, and a throw is caught and kept so the thread survives and
        // together() can rethrow it on the caller's thread.
        lock.unlock();
        std::exception_ptr failed;
        try {
            (*job)();
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        job_ = nullptr;
        failed_ = failed;
        done_ = true;
        changed_.notify_all();
    }
}

void BandWorker::together(const std::function<void()>& theirs, const std::function<void()>& own)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Only a pointer is kept. `theirs` outlives the job because together() waits for done_
        // before returning.
        job_ = &theirs;
        done_ = false;
        failed_ = nullptr;
    }
    changed_.notify_all();
    std::exception_ptr failedOwn;
    try {
        own();
    } catch (...) {
        failedOwn = std::current_exception();
    }
    std::exception_ptr failedTheirs;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return done_; });
        failedTheirs = failed_;
        failed_ = nullptr;
    }
    // If both sides threw, the worker's exception is the one rethrown and the caller's is dropped.
    if (failedTheirs)
        std::rethrow_exception(failedTheirs);
    if (failedOwn)
        std::rethrow_exception(failedOwn);
}

bool paintsInBands(QPainter& painter)
{
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || !drawing::twoCores(true))
        return false;
    const auto* image = static_cast<const QImage*>(device);
    const QImage::Format f = image->format();
    return (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied) &&
           image->devicePixelRatio() == 1 && image->height() >= 2 && image->width() >= 1 &&
           painter.deviceTransform().isIdentity() && !painter.hasClipping();
}

double balancedShare(double share, double upperMs, double lowerMs)
{
    const double total = upperMs + lowerMs;
    // Zero, negative, NaN or infinite times, or a share outside (0, 1), reset the split to the
    // middle.
    if (!(total > 0) || !std::isfinite(total) || !(share > 0 && share < 1))
        return 0.5;
    const double half = total / 2;
    // Each band's time is taken as spread evenly over its rows. For example, share 0.5 with upper
    // 30 ms and lower 10 ms gives half 20 and next 0.5 × 20 / 30 ≈ 0.33; upper 10 and lower 30
    // give 0.5 + 0.5 × 10 / 30 ≈ 0.67.
    const double next = upperMs >= half ? share * half / upperMs : share + (1 - share) * (half - upperMs) / lowerMs;
    // Never a band so thin that the next view's change could not show.
    return std::clamp(next, 0.1, 0.9);
}

bool bandsRanSideBySide(double upperMs, double lowerMs, double wallMs)
{
    // The summed processor times must exceed the wall time by a quarter. For example, 20 + 20 ms
    // against 30 ms wall passes (40 ≥ 37.5), but against 35 ms wall it fails (40 < 43.75).
    return upperMs + lowerMs >= 1.25 * wallMs;
}

namespace {

double threadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

}  // namespace

void paintBand(QImage& image, const QPainter* like, int from, int to, const drawing::Drawing& drawing,
               const drawing::View& view, drawing::RenderOptions options, PictureSource* pictures)
{
    QPainter painter(&image);
    if (like) {
        painter.setRenderHints(like->renderHints());
        painter.setFont(like->font());
    }
    // The clip keeps each band out of the other band's rows of the shared pixels.
    painter.setClipRect(0, from, image.width(), to - from);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setOpacity(1.0);
    DrawingPainter out(painter, pictures);
    out.paintRows(from, to);
    // `options` is a copy, so these row limits reach only this band's render.
    options.rowsFrom = from;
    options.rowsTo = to;
    drawing::render(drawing, view, out, options);
}

void paintDrawingInBands(BandWorker& worker, QPainter& painter, const drawing::Drawing& drawing,
                         const drawing::View& view, drawing::RenderOptions options, PictureSource* pictures)
{
    // While onePieceLeft is above zero, each redraw uses up one of its count and paints in one
    // piece.
    if (!paintsInBands(painter) || worker.onePieceLeft > 0) {
        if (worker.onePieceLeft > 0)
            --worker.onePieceLeft;
        paintDrawing(painter, drawing, view, options, pictures);
        return;
    }
    auto* whole = static_cast<QImage*>(painter.device());
    const int w = whole->width(), h = whole->height();
    // Two more images over the same pixels, one per thread: a paint device
    // takes one painter at a time. Each band's painter stores only its rows.
    uchar* const bits = whole->bits();
    QImage upper(bits, w, h, whole->bytesPerLine(), whole->format());
    QImage lower(bits, w, h, whole->bytesPerLine(), whole->format());
    // paintsInBands ensures h ≥ 2, so the clamp leaves each band at least one row; h 1080 with
    // share 0.33 gives middle 356.
    const int middle = std::clamp(int(std::lround(h * worker.upperShare)), 1, h - 1);
    double upperMs = 0, lowerMs = 0;
    const auto started = std::chrono::steady_clock::now();
    worker.together(
        [&] {
            const double start = threadMs();
            paintBand(upper, &painter, 0, middle, drawing, view, options, pictures);
            upperMs = threadMs() - start;
        },
        [&] {
            const double start = threadMs();
            paintBand(lower, &painter, middle, h, drawing, view, options, pictures);
            lowerMs = threadMs() - start;
        });
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // The share passed here is the split actually used after rounding and clamping, not upperShare
    // itself.
    worker.upperShare = balancedShare(double(middle) / h, upperMs, lowerMs);
    if (!bandsRanSideBySide(upperMs, lowerMs, wallMs))
        worker.onePieceLeft = kOnePieceRedraws;
}
