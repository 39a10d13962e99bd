#include "dwg/Entities_p.h"

namespace dwg {

KindGroup textKinds() { return {nullptr, 0}; }

}  // namespace dwg
