#include "readers/FileSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace readers {

long long MemorySource::read(unsigned long long offset, char* out, std::size_t n)
{
    if (offset >= size_)
        return 0;
    const std::size_t k = std::min<unsigned long long>(n, size_ - offset);
    std::memcpy(out, data_ + offset, k);
    return static_cast<long long>(k);
}

std::unique_ptr<FileSource> FileSource::open(const std::string& path, Open& why)
{
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = Open::CannotOpen;
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        why = Open::CannotOpen;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        why = Open::NotRegular;
        return nullptr;
    }
    std::unique_ptr<FileSource> f(new FileSource);
    f->path_ = path;
    f->fd_ = fd;
    f->size_ = static_cast<unsigned long long>(st.st_size);
    f->mtimeSec_ = st.st_mtim.tv_sec;
    f->mtimeNsec_ = st.st_mtim.tv_nsec;
    f->ctimeSec_ = st.st_ctim.tv_sec;
    f->ctimeNsec_ = st.st_ctim.tv_nsec;
    f->ino_ = st.st_ino;
    f->dev_ = st.st_dev;
    why = Open::Ok;
    return f;
}

FileSource::~FileSource()
{
    if (fd_ >= 0)
        ::close(fd_);
}

long long FileSource::read(unsigned long long offset, char* out, std::size_t n)
{
    if (offset >= size_)
        return 0;
    n = static_cast<std::size_t>(std::min<unsigned long long>(n, size_ - offset));
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd_, out + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        // An error, or the end before the size the file had when opened: it shrank.
        if (r <= 0)
            return -1;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<long long>(got);
}

bool FileSource::changed() const
{
    const auto differs = [this](const struct stat& st) {
        return static_cast<unsigned long long>(st.st_size) != size_ || st.st_mtim.tv_sec != mtimeSec_ ||
               st.st_mtim.tv_nsec != mtimeNsec_ || st.st_ctim.tv_sec != ctimeSec_ ||
               st.st_ctim.tv_nsec != ctimeNsec_ || st.st_ino != ino_ || st.st_dev != dev_;
    };
    // The descriptor tells of writes to the file read; the path of a file
    // replaced under the same name (a save by rename).
    struct stat byFd {}, byPath {};
    if (fstat(fd_, &byFd) != 0 || differs(byFd))
        return true;
    return stat(path_.c_str(), &byPath) != 0 || differs(byPath);
}

}  // namespace readers
