/*
 * Decides where the settings file lives, using helpers that split only on the last '/' and treat
 * paths as undecoded bytes. settingsFile prefers the .ini beside the executable and falls back to
 * the user's configuration directory, creating that directory when it is chosen.
 */
#include "Paths.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace paths {

namespace {

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // No slash gives the current directory, and a slash at index 0 gives the root, so
    // "/viewer.ini" yields "/".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkdir -p with private directories, as the configuration directory should
// be. Best effort: a directory that cannot be made only means the settings
// are not kept.
void makeDirectories(const std::string& dir)
{
    // Searching from index 1 keeps a leading '/' from making an empty first part. Each prefix is
    // made in turn, ending with the whole path.
    for (std::size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
        const std::string part = at == std::string::npos ? dir : dir.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return;
        if (at == std::string::npos)
            return;
    }
}

}  // namespace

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

std::string runningExecutable()
{
    std::string buf(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    // A result that fills the buffer may be cut short, so it is rejected like a failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size())
        return {};
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

std::string settingsFile(const std::string& exeFile, const char* xdgConfigHome, const char* home)
{
    const std::string beside = changeFileExt(exeFile, ".ini");
    struct stat st {};
    // Anything under that name, even a dangling symlink, or any lookup error other than not-found
    // keeps the file beside the executable.
    if (::lstat(beside.c_str(), &st) == 0 || errno != ENOENT)
        return beside;
    if (::access(directoryOf(beside).c_str(), W_OK | X_OK) == 0)
        return beside;

    std::string config;
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        config = xdgConfigHome;
    else if (home && home[0] != '\0')
        config = std::string(home) + (std::string(home).back() == '/' ? ".config" : "/.config");
    else
        return beside;
    while (config.size() > 1 && config.back() == '/')
        config.pop_back();
    makeDirectories(config);
    return (config == "/" ? "" : config) + "/" + nameOf(beside);
}

}  // namespace paths
