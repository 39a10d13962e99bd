#pragma once
// Where the settings file lives: beside the executable, named after it.

#include <string>

namespace paths {

// True when the path names a directory as well as a file ("./viewer",
// "/usr/bin/viewer"); a bare name was found through PATH.
bool hasDirectoryPart(const std::string& path);

// The path with the extension of its last component (from that component's
// last "." on) replaced by ext; ext is appended when the component has no ".".
std::string changeFileExt(const std::string& path, const std::string& ext);

}  // namespace paths
