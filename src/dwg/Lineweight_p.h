#pragma once
// Private to the reader: a lineweight as the file stores it (an entity's RC,
// a layer's five bits of its flags, format description §20.4.1 and LAYER)
// turned into the DXF value in hundredths of a millimetre.

#include "drawing/Entities.h"

#include <cstdint>

namespace dwg {

// Codes 0..23 index the standard weights; 29 is ByLayer, 30 ByBlock, 31
// the default weight. Any other code is not a weight the file may hold:
// the default stands in for it.
inline std::int16_t lineweightFromCode(unsigned code)
{
    static const std::int16_t kWeights[] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                            53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    if (code < sizeof kWeights / sizeof kWeights[0])
        return kWeights[code];
    if (code == 29)
        return drawing::kLineweightByLayer;
    if (code == 30)
        return drawing::kLineweightByBlock;
    return drawing::kLineweightDefault;
}

}  // namespace dwg
