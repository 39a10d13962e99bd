#include "DrawingLoad.h"
#include "ImagePath.h"

#include "drawing/Drawing.h"
#include "readers/ReadMessages.h"

#include <new>

namespace loading {

namespace {

Outcome failed(const char* message)
{
    Outcome out;
    out.result.status = readers::ReadResult::Failed;
    out.result.message = message;
    return out;
}

}  // namespace

Outcome loadDrawing(const std::string& file, const ReadFunction& read, const drawing::FontMetrics& fonts,
                    const std::function<bool(double)>& progress)
{
    const auto goOn = [&progress](double f) { return !progress || progress(f); };
    try {
        Outcome out;
        drawing::DrawingBuilder builder(fonts);
        out.result = read(file, builder, [&goOn](double f) { return goOn(f * kReadShare); });
        if (out.result.status != readers::ReadResult::Ok)
            return out;
        // A load nobody wants any more stops here too: building a large
        // model costs about as much as reading it.
        out.drawing = builder.finish([&goOn](double f) { return goOn(kReadShare + f * (1 - kReadShare)); });
        if (!out.drawing) {
            out.result = {};
            out.result.status = readers::ReadResult::Cancelled;
            return out;
        }
        // Looked for here, off the GUI thread: a picture's folder may be slow.
        out.imagesMissing = imagepath::missing(out.drawing->imageFiles(), file);
        return out;
    } catch (const std::bad_alloc&) {
        return failed(readers::messages::kNoMemory);
    } catch (...) {
        return failed(readers::messages::kNotBuilt);
    }
}

}  // namespace loading
