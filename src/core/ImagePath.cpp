#include "ImagePath.h"

#include <algorithm>
#include <cctype>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imagepath {

namespace {

// "C:\..." or "C:/...": absolute on the system that saved the drawing,
// meaningless here but for its file name.
bool hasDriveLetter(const std::string& s)
{
    return s.size() >= 3 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' &&
           (s[2] == '\\' || s[2] == '/');
}

bool isRegular(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> candidates(const std::string& named, const std::string& drawingFile)
{
    std::vector<std::string> out;
    if (named.empty())
        return out;
    const std::size_t slash = drawingFile.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : drawingFile.substr(0, slash + 1);
    std::string name = named;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.front() == '/')
        out.push_back(name);
    else if (!hasDriveLetter(name))
        out.push_back(folder + name);
    const std::size_t last = name.rfind('/');
    const std::string bare = last == std::string::npos ? name : name.substr(last + 1);
    if (!bare.empty() && bare != "." && bare != ".." && std::find(out.begin(), out.end(), folder + bare) == out.end())
        out.push_back(folder + bare);
    return out;
}

std::string find(const std::string& named, const std::string& drawingFile)
{
    for (const std::string& c : candidates(named, drawingFile))
        if (isRegular(c))
            return c;
    return {};
}

std::size_t missing(const std::vector<std::string>& named, const std::string& drawingFile)
{
    std::size_t n = 0;
    for (const std::string& f : named)
        n += find(f, drawingFile).empty() ? 1 : 0;
    return n;
}

int openRegular(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Reads of a regular file block as usual from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

}  // namespace imagepath
