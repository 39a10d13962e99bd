#include "DxfReader.h"

#include "Adapter.h"
#include "ChildReader.h"
#include "RecordStream.h"

#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <locale>
#include <new>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dxf {

namespace {

constexpr char kBinarySentinel[] = "AutoCAD Binary DXF";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == '\x1a'; }

// The next line of `s` from `pos`, without its line end and outer blanks.
std::string nextLine(const char* s, std::size_t size, std::size_t& pos)
{
    std::size_t end = pos;
    while (end < size && s[end] != '\n')
        ++end;
    std::size_t a = pos, b = end;
    while (a < b && isBlank(s[a]))
        ++a;
    while (b > a && isBlank(s[b - 1]))
        --b;
    pos = end < size ? end + 1 : end;
    return std::string(s + a, b - a);
}

ReadResult failure(ReadResult::Status status, std::string message)
{
    ReadResult r;
    r.status = status;
    r.message = std::move(message);
    return r;
}

// Writes all of `size` bytes to a pipe; a reader that went away ends the child.
void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::_exit(3);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The child may take what it has plus this much address space: a malformed
// count that makes the library allocate gigabytes fails there, not here.
void limitChildMemory()
{
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    const rlim_t extra = rlim_t{4} << 30;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
}

[[noreturn]] void childMain(const std::string& path, int out, long long size, const ChildOptions& options)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGPIPE, SIG_DFL);
    limitChildMemory();
    std::locale::global(std::locale::classic());
    if (options.childHook)
        options.childHook();

    RecordWriter writer([out](const char* p, std::size_t n) { writeAll(out, p, n); }, std::size_t{1} << 17);
    std::FILE* fp = std::fopen(path.c_str(), "r");
    if (!fp) {
        writer.error(ReadResult::CannotOpen, std::strerror(errno));
        writer.finish();
        ::_exit(0);
    }
    static char buffer[1 << 20];
    std::setvbuf(fp, buffer, _IOFBF, sizeof buffer);
    try {
        const std::size_t skipped = runLibrary(fp, writer, [&] {
            if (size > 0)
                writer.progress(static_cast<double>(std::ftell(fp)) / static_cast<double>(size));
        });
        writer.end(skipped);
    } catch (const std::bad_alloc&) {
        writer.error(ReadResult::Failed, "The drawing needs more memory than is available.");
    } catch (const std::exception& e) {
        writer.error(ReadResult::Failed, std::string("The DXF reader failed: ") + e.what());
    } catch (...) {
        writer.error(ReadResult::Failed, "The DXF reader failed.");
    }
    writer.finish();
    ::_exit(0);
}

ReadResult decoderResult(const RecordDecoder& dec)
{
    ReadResult r;
    switch (dec.state()) {
    case RecordDecoder::State::Ended:
        r.skipped = static_cast<std::size_t>(dec.skipped());
        return r;
    case RecordDecoder::State::Errored: {
        const std::uint8_t s = dec.errorStatus();
        r.status = s >= ReadResult::CannotOpen && s <= ReadResult::Failed ? static_cast<ReadResult::Status>(s)
                                                                           : ReadResult::Failed;
        r.message = dec.errorMessage().substr(0, 500);
        if (r.message.empty())
            r.message = "The DXF reader failed.";
        return r;
    }
    case RecordDecoder::State::Corrupt:
        return failure(ReadResult::Failed, "The DXF reader sent malformed data.");
    case RecordDecoder::State::Reading:
        break;
    }
    return failure(ReadResult::Failed, "The DXF reader stopped before the end of the file.");
}

}  // namespace

ReadResult checkBytes(const char* head, std::size_t headSize, const char* tail, std::size_t tailSize)
{
    if (headSize == 0)
        return failure(ReadResult::NotDxf, "The file is empty.");
    if (headSize >= sizeof kBinarySentinel - 1 &&
        std::memcmp(head, kBinarySentinel, sizeof kBinarySentinel - 1) == 0)
        return failure(ReadResult::Binary, "The file is a binary DXF file; only text DXF files can be read.");
    std::size_t pos = 0;
    if (headSize >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0)
        pos = 3;
    // Leading comments (999) are allowed; then a section must begin.
    for (int guard = 0; guard < 64; ++guard) {
        std::string code = nextLine(head, headSize, pos);
        if (code.empty() && pos >= headSize)
            break;
        if (code == "999") {
            nextLine(head, headSize, pos);
            continue;
        }
        if (code == "0") {
            const std::string value = nextLine(head, headSize, pos);
            if (value == "SECTION" || (value == "EOF" && pos >= headSize))
                break;
        }
        return failure(ReadResult::NotDxf, "The file is not a DXF drawing.");
    }
    if (pos >= headSize && headSize < 8)
        return failure(ReadResult::NotDxf, "The file is not a DXF drawing.");

    // A complete file ends with the group 0 EOF.
    std::size_t end = tailSize;
    while (end > 0 && isBlank(tail[end - 1]))
        --end;
    const std::size_t eofLen = 3;
    bool complete = end >= eofLen && std::memcmp(tail + end - eofLen, "EOF", eofLen) == 0;
    if (complete) {
        std::size_t p = end - eofLen;
        if (p > 0 && !(tail[p - 1] == '\n'))
            complete = false;
        else {
            // The line before holds the code 0.
            std::size_t b = p > 0 ? p - 1 : 0;
            while (b > 0 && isBlank(tail[b - 1]) && tail[b - 1] != '\n')
                --b;
            std::size_t a = b;
            while (a > 0 && tail[a - 1] != '\n')
                --a;
            std::string code(tail + a, b - a);
            code.erase(0, code.find_first_not_of(" \t"));
            complete = code == "0";
        }
    }
    if (!complete)
        return failure(ReadResult::Truncated, "The file is truncated: it ends before its EOF marker.");
    return {};
}

std::size_t runLibrary(std::FILE* fp, dwg::Sink& sink, const std::function<void()>& tick)
{
    Adapter adapter(sink);
    DL_Dxf dxf;
    // in() on an empty stream readies the reader's state for the group loop
    // below, which works on our own stream so that progress can be told.
    std::istringstream empty;
    dxf.in(empty, &adapter);
    unsigned groups = 0;
    while (dxf.readDxfGroups(fp, &adapter)) {
        if ((++groups & 8191) == 0 && tick)
            tick();
    }
    adapter.finish();
    return static_cast<std::size_t>(adapter.skipped());
}

ReadResult parseBuffer(const char* data, std::size_t size, dwg::Sink& sink)
{
    const std::size_t tailSize = std::min<std::size_t>(size, 256);
    ReadResult check = checkBytes(data, std::min<std::size_t>(size, 4096), data + size - tailSize, tailSize);
    if (check.status != ReadResult::Ok)
        return check;

    RecordDecoder decoder(sink);
    RecordWriter writer([&decoder](const char* p, std::size_t n) { decoder.feed(p, n); });
    std::FILE* fp = fmemopen(const_cast<char*>(data), size, "r");
    if (!fp)
        return failure(ReadResult::Failed, std::strerror(errno));
    try {
        const std::size_t skipped = runLibrary(fp, writer, nullptr);
        writer.end(skipped);
    } catch (const std::bad_alloc&) {
        writer.error(ReadResult::Failed, "The drawing needs more memory than is available.");
    } catch (...) {
        writer.error(ReadResult::Failed, "The DXF reader failed.");
    }
    std::fclose(fp);
    writer.finish();
    decoder.close();
    return decoderResult(decoder);
}

ReadResult readFile(const std::string& path, dwg::Sink& sink, const std::function<bool(double)>& progress)
{
    return readFileWith(path, sink, progress, ChildOptions{});
}

ReadResult readFileWith(const std::string& path, dwg::Sink& sink, const std::function<bool(double)>& progress,
                        const ChildOptions& options)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure(ReadResult::CannotOpen, std::string("The file cannot be opened: ") + std::strerror(errno) + ".");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failure(ReadResult::CannotOpen, "The file cannot be opened: it is not a regular file.");
    }
    char head[4096];
    char tail[256];
    const ssize_t headSize = ::pread(fd, head, sizeof head, 0);
    const off_t tailAt = std::max<off_t>(0, st.st_size - static_cast<off_t>(sizeof tail));
    const ssize_t tailSize = ::pread(fd, tail, sizeof tail, tailAt);
    ::close(fd);
    if (headSize < 0 || tailSize < 0)
        return failure(ReadResult::CannotOpen, std::string("The file cannot be read: ") + std::strerror(errno) + ".");
    ReadResult check = checkBytes(head, static_cast<std::size_t>(headSize), tail, static_cast<std::size_t>(tailSize));
    if (check.status != ReadResult::Ok)
        return check;

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return failure(ReadResult::Failed, std::string("The reader cannot start: ") + std::strerror(errno) + ".");
    ::fcntl(pipeFds[0], F_SETPIPE_SZ, 1 << 20);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return failure(ReadResult::Failed, std::string("The reader cannot start: ") + std::strerror(errno) + ".");
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        childMain(path, pipeFds[1], static_cast<long long>(st.st_size), options);
    }
    ::close(pipeFds[1]);
    const int in = pipeFds[0];

    auto stopChild = [&] {
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    };

    RecordDecoder decoder(sink);
    std::vector<char> buffer(std::size_t{1} << 20);
    using Clock = std::chrono::steady_clock;
    auto lastByte = Clock::now();
    double shown = -1;
    bool eof = false;
    try {
        while (!eof) {
            pollfd p{in, POLLIN, 0};
            const int ready = ::poll(&p, 1, 100);
            if (ready < 0 && errno != EINTR)
                break;
            if (ready > 0) {
                const ssize_t n = ::read(in, buffer.data(), buffer.size());
                if (n < 0 && errno != EINTR && errno != EAGAIN)
                    break;
                if (n == 0)
                    eof = true;
                if (n > 0) {
                    lastByte = Clock::now();
                    if (!decoder.feed(buffer.data(), static_cast<std::size_t>(n)))
                        break;
                }
            } else if (std::chrono::duration<double>(Clock::now() - lastByte).count() > options.silenceLimit) {
                ::close(in);
                stopChild();
                return failure(ReadResult::Failed, "The DXF reader stopped responding while reading the file.");
            }
            const double f = decoder.progress();
            if (progress && (ready == 0 || f - shown >= 0.005)) {
                shown = f;
                if (!progress(f)) {
                    ::close(in);
                    stopChild();
                    return failure(ReadResult::Cancelled, "Loading was cancelled.");
                }
            }
        }
    } catch (const std::bad_alloc&) {
        ::close(in);
        stopChild();
        return failure(ReadResult::Failed, "The drawing needs more memory than is available.");
    }
    ::close(in);
    decoder.close();

    int status = 0;
    if (decoder.state() == RecordDecoder::State::Ended || decoder.state() == RecordDecoder::State::Errored) {
        // The child is done or about to be; a stream that ended cleanly is
        // complete whatever the child does afterwards.
        stopChild();
        ReadResult r = decoderResult(decoder);
        if (r.status == ReadResult::Ok && progress)
            progress(1.0);
        return r;
    }
    ::kill(child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (decoder.state() == RecordDecoder::State::Corrupt)
        return decoderResult(decoder);
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
        return failure(ReadResult::Failed, std::string("The DXF reader crashed on this file (") +
                                               strsignal(WTERMSIG(status)) + ").");
    return failure(ReadResult::Failed, "The DXF reader stopped before the end of the file.");
}

}  // namespace dxf
