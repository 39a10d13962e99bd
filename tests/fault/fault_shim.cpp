// Preloaded into the viewer (LD_PRELOAD) by run_faults.sh to play a full disk
// or a kill at one exact step of saving the settings, and to close the window
// as a user would once it is up. Only files under FAULT_DIR are touched;
// everything else the program does passes straight through.
//
//   FAULT_DIR        absolute directory whose files the faults apply to
//   FAULT_MODE       count   count the file steps, keeping the number so far
//                            in FAULT_COUNT_FILE
//                    enospc  from step FAULT_AT on, every step that a full
//                            disk can fail fails with ENOSPC (a write that
//                            is the first to fail first writes half its
//                            bytes). As on ext4, xfs or tmpfs, a write over
//                            bytes the file already has needs no room.
//                    kill    SIGKILL just before step FAULT_AT
//   FAULT_CLOSE_MS   close every window this many milliseconds after the
//                    event loop has started (unset: never)
//   FAULT_CLOSE_ON_REPORT  set: close every window the moment the first
//                    report from a reading thread reaches one (a queued
//                    call), while that thread is still reading
//   FAULT_LATE_THREAD_END  set: a thread that has used Qt releases Qt's data
//                    for it up to 300 ms late, as a thread the system was
//                    slow to run again at its very end would; if the
//                    application object is gone by then, the release would
//                    touch what went with it, and the process says so on
//                    stderr and ends with status 86 instead (its exit waits
//                    for that verdict)
//
// A step is one call of open or openat that may write, write, pwrite, fsync,
// fdatasync, ftruncate, posix_fallocate, fchmod, fchown, rename, link,
// unlink, unlinkat or close, on a file under FAULT_DIR.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Mode { Off, Count, Enospc, Kill };

// Plain arrays: the program closes files while static objects are being
// destroyed, and the configuration must still be there then.
struct Config {
    Mode mode = Mode::Off;
    long at = 0;
    char dir[4096] = {};
    char countFile[4096] = {};
};

const Config& config()
{
    static const Config c = [] {
        Config c;
        const char* mode = std::getenv("FAULT_MODE");
        const char* dir = std::getenv("FAULT_DIR");
        if (!mode || !dir || dir[0] != '/' || std::strlen(dir) >= sizeof c.dir)
            return c;
        std::strcpy(c.dir, dir);
        for (std::size_t n = std::strlen(c.dir); n > 1 && c.dir[n - 1] == '/'; --n)
            c.dir[n - 1] = '\0';
        if (const char* at = std::getenv("FAULT_AT"))
            c.at = std::atol(at);
        if (const char* f = std::getenv("FAULT_COUNT_FILE"); f && std::strlen(f) < sizeof c.countFile)
            std::strcpy(c.countFile, f);
        if (!std::strcmp(mode, "count"))
            c.mode = Mode::Count;
        else if (!std::strcmp(mode, "enospc"))
            c.mode = Mode::Enospc;
        else if (!std::strcmp(mode, "kill"))
            c.mode = Mode::Kill;
        return c;
    }();
    return c;
}

std::atomic<long> steps{0};

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool underDir(const std::string& path)
{
    const char* d = config().dir;
    const std::size_t n = std::strlen(d);
    return path.size() > n && path.compare(0, n, d) == 0 && path[n] == '/';
}

std::string absolute(int dirfd, const char* path)
{
    if (!path)
        return {};
    if (path[0] == '/')
        return path;
    char buf[4096];
    std::string base;
    if (dirfd == AT_FDCWD) {
        if (!::getcwd(buf, sizeof buf))
            return {};
        base = buf;
    } else {
        const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
        const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
        if (n <= 0)
            return {};
        base.assign(buf, static_cast<std::size_t>(n));
    }
    return base + "/" + path;
}

bool fdUnderDir(int fd)
{
    if (config().mode == Mode::Off || fd < 0)
        return false;
    char buf[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 && underDir(std::string(buf, static_cast<std::size_t>(n)));
}

bool pathUnderDir(int dirfd, const char* path)
{
    return config().mode != Mode::Off && underDir(absolute(dirfd, path));
}

enum class Verdict { Pass, Fail, FirstFail };

// Counts a step and says what becomes of it. canRunOutOfSpace: a full disk
// can make this step fail.
void writeCount(long n);

Verdict step(bool canRunOutOfSpace)
{
    const Config& c = config();
    const long n = ++steps;
    // Kept up to date at every step: the program may end without running
    // this library's destructors.
    if (c.mode == Mode::Count)
        writeCount(n);
    if (c.mode == Mode::Kill && n == c.at)
        ::raise(SIGKILL);
    if (c.mode == Mode::Enospc && canRunOutOfSpace && n >= c.at)
        return n == c.at ? Verdict::FirstFail : Verdict::Fail;
    return Verdict::Pass;
}

// stdio reaches the system through glibc's internal calls, which this
// library does not see.
void writeCount(long n)
{
    const Config& c = config();
    if (!c.countFile[0])
        return;
    if (FILE* f = std::fopen(c.countFile, "w")) {
        std::fprintf(f, "%ld\n", n);
        std::fclose(f);
    }
}

// Whether writing n bytes at offset at makes the file larger.
bool grows(int fd, off_t at, size_t n)
{
    struct stat st {};
    return ::fstat(fd, &st) != 0 || at < 0 || at + static_cast<off_t>(n) > st.st_size;
}

bool mayWrite(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

int failWith(int err)
{
    errno = err;
    return -1;
}

void closeWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
}

// Sees the first queued call reach a window and closes everything at once.
class CloseOnReport : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!closed_ && event->type() == QEvent::MetaCall && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            closed_ = true;
            closeWindows();
        }
        return false;
    }

private:
    bool closed_ = false;
};

// Closes the windows as the user's close button would, once the loop runs.
void armClose()
{
    if (std::getenv("FAULT_CLOSE_ON_REPORT"))
        qApp->installEventFilter(new CloseOnReport);
    const char* ms = std::getenv("FAULT_CLOSE_MS");
    if (!ms)
        return;
    QTimer::singleShot(std::atoi(ms), closeWindows);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(armClose)

namespace {

// The destructor Qt gave the key of its data for each thread.
using KeyDestructor = void (*)(void*);
std::atomic<KeyDestructor> qtThreadDataEnd{nullptr};

std::atomic<int> lateEnds{0};   // put off and not done yet

constexpr int kOutlivedStatus = 86;

void lateThreadDataEnd(void* data)
{
    ++lateEnds;
    for (int i = 0; i < 3000 && QCoreApplication::instance(); ++i)
        ::usleep(100);
    if (!QCoreApplication::instance()) {
        static const char text[] = "FAULT: a thread's Qt data outlived the application object\n";
        [[maybe_unused]] const ssize_t n = ::write(2, text, sizeof text - 1);
        std::_Exit(kOutlivedStatus);
    }
    qtThreadDataEnd.load()(data);
    --lateEnds;
}

// The process ends only once every late release has had its verdict.
void waitForLateEnds()
{
    for (int i = 0; i < 6000 && lateEnds > 0; ++i)
        ::usleep(100);
}

__attribute__((constructor)) void armLateThreadEnd()
{
    if (std::getenv("FAULT_LATE_THREAD_END"))
        std::atexit(waitForLateEnds);
}

// Qt creates its key from a function pthread_once calls, so the key is
// told by where its destructor lives rather than by who asks.
bool isQtCoreCode(void (*function)(void*))
{
    Dl_info info;
    return ::dladdr(reinterpret_cast<void*>(function), &info) && info.dli_fname &&
           std::strstr(info.dli_fname, "Qt6Core");
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (mayWrite(flags) && pathUnderDir(AT_FDCWD, path) && step(flags & (O_CREAT | O_TMPFILE)) != Verdict::Pass)
        return failWith(ENOSPC);
    return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (mayWrite(flags) && pathUnderDir(AT_FDCWD, path) && step(flags & (O_CREAT | O_TMPFILE)) != Verdict::Pass)
        return failWith(ENOSPC);
    return real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (mayWrite(flags) && pathUnderDir(dirfd, path) && step(flags & (O_CREAT | O_TMPFILE)) != Verdict::Pass)
        return failWith(ENOSPC);
    return real<int (*)(int, const char*, int, ...)>("openat")(dirfd, path, flags, mode);
}

ssize_t write(int fd, const void* buf, size_t n)
{
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (fdUnderDir(fd)) {
        switch (step(grows(fd, ::lseek(fd, 0, SEEK_CUR), n))) {
        case Verdict::Pass: break;
        case Verdict::FirstFail:
            if (n > 1)
                return next(fd, buf, n / 2);
            return failWith(ENOSPC);
        case Verdict::Fail: return failWith(ENOSPC);
        }
    }
    return next(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at)
{
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (fdUnderDir(fd)) {
        switch (step(grows(fd, at, n))) {
        case Verdict::Pass: break;
        case Verdict::FirstFail:
            if (n > 1)
                return next(fd, buf, n / 2, at);
            return failWith(ENOSPC);
        case Verdict::Fail: return failWith(ENOSPC);
        }
    }
    return next(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) { return pwrite(fd, buf, n, at); }

int fsync(int fd)
{
    if (fdUnderDir(fd) && step(true) != Verdict::Pass)
        return failWith(ENOSPC);
    return real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd)
{
    if (fdUnderDir(fd) && step(true) != Verdict::Pass)
        return failWith(ENOSPC);
    return real<int (*)(int)>("fdatasync")(fd);
}

int ftruncate(int fd, off_t len)
{
    // Shrinking frees room; only growing can fail for want of it.
    if (fdUnderDir(fd)) {
        struct stat st {};
        const bool grows = ::fstat(fd, &st) == 0 && len > st.st_size;
        if (step(grows) != Verdict::Pass)
            return failWith(ENOSPC);
    }
    return real<int (*)(int, off_t)>("ftruncate")(fd, len);
}

int ftruncate64(int fd, off_t len) { return ftruncate(fd, len); }

int posix_fallocate(int fd, off_t at, off_t len)
{
    if (fdUnderDir(fd) && step(true) != Verdict::Pass)
        return ENOSPC;
    return real<int (*)(int, off_t, off_t)>("posix_fallocate")(fd, at, len);
}

int posix_fallocate64(int fd, off_t at, off_t len) { return posix_fallocate(fd, at, len); }

int fchmod(int fd, mode_t mode)
{
    if (fdUnderDir(fd))
        step(false);
    return real<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int fchown(int fd, uid_t uid, gid_t gid)
{
    if (fdUnderDir(fd))
        step(false);
    return real<int (*)(int, uid_t, gid_t)>("fchown")(fd, uid, gid);
}

int rename(const char* from, const char* to)
{
    // A rename within a directory can need a new directory block.
    if (pathUnderDir(AT_FDCWD, to) && step(true) != Verdict::Pass)
        return failWith(ENOSPC);
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int link(const char* from, const char* to)
{
    if (pathUnderDir(AT_FDCWD, to) && step(true) != Verdict::Pass)
        return failWith(ENOSPC);
    return real<int (*)(const char*, const char*)>("link")(from, to);
}

int unlink(const char* path)
{
    if (pathUnderDir(AT_FDCWD, path))
        step(false);
    return real<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int dirfd, const char* path, int flags)
{
    if (pathUnderDir(dirfd, path))
        step(false);
    return real<int (*)(int, const char*, int)>("unlinkat")(dirfd, path, flags);
}

int pthread_key_create(pthread_key_t* key, void (*destructor)(void*))
{
    const auto create = real<int (*)(pthread_key_t*, void (*)(void*))>("pthread_key_create");
    if (destructor && std::getenv("FAULT_LATE_THREAD_END") && isQtCoreCode(destructor)) {
        KeyDestructor none = nullptr;
        if (qtThreadDataEnd.compare_exchange_strong(none, destructor))
            return create(key, lateThreadDataEnd);
    }
    return create(key, destructor);
}

int close(int fd)
{
    if (fdUnderDir(fd))
        step(false);
    return real<int (*)(int)>("close")(fd);
}

}  // extern "C"
