#include "Paths.h"

namespace paths {

bool hasDirectoryPart(const std::string& path)
{
    return path.find('/') != std::string::npos;
}

std::string changeFileExt(const std::string& path, const std::string& ext)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return path + ext;
    return path.substr(0, dot) + ext;
}

}  // namespace paths
