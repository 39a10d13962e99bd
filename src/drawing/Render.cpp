/*
 * Runs one Pass over the drawing's model for view v into out and returns its stats.
 */
#include "Render.h"

#include "RenderPass.h"

namespace drawing {

RenderStats render(const Drawing& d, const View& v, Output& out, RenderOptions o)
{
    Pass pass(d.model(), v, out, o);
    pass.run();
    return pass.stats;
}

}  // namespace drawing
