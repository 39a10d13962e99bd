#pragma once
// Private to the reader: a LAYOUT object of the OBJECTS section (its plot
// settings and its layout part), gathered as its groups arrive and kept in
// the context once complete, to be handed over with the sheets at the end
// of the read (Context::finishSheets).

#include "Context_p.h"
#include "Tokenizer.h"

#include <string>

namespace dxf {

struct LayoutObject {
    bool open = false;
    bool layoutPart = false;   // after the AcDbLayout marker
    bool skipping = false;     // inside a {...} group or the extended data
    drawing::Layout layout;
    std::string blockHandle;   // 330 of the layout part: its block record
    double numerator = 1, denominator = 1, factor = 1;   // 142, 143, 147
    long long flags = 0, paperUnits = 1;                 // 70, 72

    // A group 0: a LAYOUT starts when `type` is one.
    void start(bool layout);
    void group(const Group& g);
    // Keeps a complete layout in the context.
    void finish(Context& cx);
};

}  // namespace dxf
