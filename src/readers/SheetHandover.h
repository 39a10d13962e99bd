#pragma once
// The sheets' end of a read, the same for both readers: the viewports kept
// until every layout is known go to the sink in their order, each run of
// one sheet's viewports bracketed as that sheet's entities (beginLayout,
// endLayout), then the layouts themselves.

#include "drawing/Entities.h"

#include <string>
#include <vector>

namespace readers {

// `Pending` is a reader's kept viewport: the sheet's block (`block`), its
// properties (`props`) and the viewport (`viewport`). A sheet whose
// viewports do not follow one another is opened once per run.
template <class Pending>
void handOverSheets(const std::vector<Pending>& viewports, const std::vector<drawing::Layout>& layouts,
                    drawing::Sink& sink)
{
    std::string open;
    for (const Pending& pv : viewports) {
        if (pv.block != open) {
            if (!open.empty())
                sink.endLayout();
            sink.beginLayout(pv.block);
            open = pv.block;
        }
        sink.addViewport(pv.props, pv.viewport);
    }
    if (!open.empty())
        sink.endLayout();
    for (const drawing::Layout& l : layouts)
        sink.addLayout(l);
}

}  // namespace readers
