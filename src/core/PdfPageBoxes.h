#pragma once
// Exact page sizes for a PDF written by Qt. Its writer gives each page's
// MediaBox in whole points, 0.18 mm off at worst, too coarse for a sheet
// that must come out on its paper to a tenth of a millimetre. The boxes
// are rewritten in place, each number in exactly as many bytes as it had,
// so the file's cross-reference offsets stay true.

#include <string>
#include <vector>

namespace pdfboxes {

struct PageSize {
    double width = 0, height = 0;   // points
};

// Sets the width and height of the i-th "/MediaBox [0 0 W H]" in `pdf` to
// pages[i]. Changes nothing unless there are as many boxes as pages, and
// leaves a number that cannot be written in its width as it was. True
// when every box was set.
bool setMediaBoxes(std::string& pdf, const std::vector<PageSize>& pages);

}  // namespace pdfboxes
