#pragma once
// Where the settings file lives: beside the executable, named after it; for
// an installed program whose directory takes no file, in the user's
// configuration directory. Paths are bytes as the system gives them, never
// decoded, so a name that is not valid in any encoding still works.

#include <string>

namespace paths {

// True when the path names a directory as well as a file ("./viewer",
// "/usr/bin/viewer"); a bare name was found through PATH.
bool hasDirectoryPart(const std::string& path);

// The path with the extension of its last component (from that component's
// last "." on) replaced by ext; ext is appended when the component has no ".".
std::string changeFileExt(const std::string& path, const std::string& ext);

// The running executable's path as the kernel knows it, or empty.
std::string runningExecutable();

// The settings file of the program at exeFile: exeFile with ".ini" for its
// extension. When nothing of that name is beside the executable and its
// directory cannot be written (a program installed under /usr/bin), the
// same name in the user's configuration directory instead: xdgConfigHome
// when it is an absolute path, else home + "/.config"; that directory is
// created (private) if missing. A file beside the executable always wins.
// Null or empty arguments count as unset.
std::string settingsFile(const std::string& exeFile, const char* xdgConfigHome, const char* home);

}  // namespace paths
