#include "dwg/Entities_p.h"

namespace dwg {

KindGroup blockKinds() { return {nullptr, 0}; }

}  // namespace dwg
