#include "dwg/Containers.h"

namespace dwg {

bool readR2004Sections(const std::uint8_t*, std::size_t, Sections&, ContainerError& error)
{
    error = {0, "this DWG version is not read yet"};
    return false;
}

}  // namespace dwg
