#include "dwg/Entities_p.h"

namespace dwg {

KindGroup curveKinds() { return {nullptr, 0}; }

}  // namespace dwg
