#pragma once
// Loading a drawing: its file read into a model and the model built, with
// one progress over the whole and one way to stop it. Opening, reading the
// file again and the command line's export all load through loadDrawing.
// Free of Qt: the caller hands in the fonts texts are measured with, made
// on the thread that loads.

#include "drawing/FontMetrics.h"
#include "dxf/DxfReader.h"

#include <functional>
#include <memory>
#include <string>

namespace drawing { class Drawing; }

namespace loading {

// How a file is read into a sink: readDrawingFile (DrawingRead.h); tests
// stand in for it.
using ReadFunction =
    std::function<readers::ReadResult(const std::string&, drawing::Sink&, const std::function<bool(double)>&)>;

struct Outcome {
    readers::ReadResult result;                            // status Ok exactly when there is a drawing
    std::shared_ptr<const drawing::Drawing> drawing;   // the model built
    std::size_t imagesMissing = 0;   // picture files the drawing names that are not there
};

// The read's share of the whole load's progress; building the model has the
// rest. On the generated plans they cost about the same (bench/README.md,
// "What each part costs": 153-184 ms of CPU for the read into the builder,
// 164-172 ms for the finish at 10^6 segments), so the bar moves at one pace
// through both.
inline constexpr double kReadShare = 0.5;

// Reads `file` with `read` and builds its model. `progress` (may be empty)
// hears the fraction of the whole load done, 0 to 1, through the read and
// through the build, and returns false to stop either: the outcome is then
// Cancelled, without a drawing. Never throws: running out of memory and any
// other failure come back as Failed with the reader's message for them.
Outcome loadDrawing(const std::string& file, const ReadFunction& read, const drawing::FontMetrics& fonts,
                    const std::function<bool(double)>& progress);

}  // namespace loading
