#pragma once
// Where the picture file an image names is looked for. A drawing names its
// pictures as it was saved: by an absolute path, by one relative to the
// drawing's folder, often with the separators of another system. Names are
// bytes (the drawing's UTF-8), never passed to a shell, and only a regular
// file is ever taken, so a FIFO or a device under a picture's name cannot
// stall the one who reads it.

#include <cstddef>
#include <string>
#include <vector>

namespace imagepath {

// The places looked at, in order: an absolute name as it is, a relative
// one in the folder of `drawingFile` (backslashes taken as separators),
// then the bare file name in that folder (a drawing moved together with
// its pictures). Empty for an empty name.
std::vector<std::string> candidates(const std::string& named, const std::string& drawingFile);

// The first candidate that is a regular file (looked at without opening
// it), or empty when there is none.
std::string find(const std::string& named, const std::string& drawingFile);

// How many of the `named` files cannot be found.
std::size_t missing(const std::vector<std::string>& named, const std::string& drawingFile);

// Opens `path` for reading when it is a regular file: a descriptor the
// caller closes, or -1. A FIFO is not waited for.
int openRegular(const std::string& path);

}  // namespace imagepath
