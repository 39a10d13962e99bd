/*
 * Draws model space or one chosen sheet of a drawing through one pass, returning the pass's
 * counts.
 */
#include "DrawingPass.h"

#include "Pass_p.h"

namespace drawing {

RenderStats render(const Drawing& d, const View& v, Output& out, RenderOptions o)
{
    Pass pass(d.model(), v, out, o);
    // A negative sheet means model space; a sheet index past the end draws nothing.
    if (o.sheet < 0)
        pass.run();
    else if (std::size_t(o.sheet) < d.model().sheets.size())
        pass.runSheet(d.model().sheets[std::size_t(o.sheet)]);
    return pass.stats;
}

}  // namespace drawing
