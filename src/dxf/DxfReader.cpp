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
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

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

// What a child reads: byte ranges of the file, then a literal tail.
struct Input {
    std::vector<std::pair<long long, long long>> ranges;   // offset, length
    std::string tail;
    long long total() const
    {
        long long t = static_cast<long long>(tail.size());
        for (const auto& r : ranges)
            t += r.second;
        return t;
    }
};

struct InputCursor {
    int fd = -1;
    const Input* input = nullptr;
    std::size_t range = 0;
    long long inRange = 0;
    std::size_t inTail = 0;
    long long served = 0;
};

ssize_t readInput(void* cookie, char* buf, std::size_t size)
{
    auto* c = static_cast<InputCursor*>(cookie);
    while (c->range < c->input->ranges.size()) {
        const auto [offset, length] = c->input->ranges[c->range];
        if (c->inRange >= length) {
            ++c->range;
            c->inRange = 0;
            continue;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(size), length - c->inRange));
        const ssize_t n = ::pread(c->fd, buf, want, offset + c->inRange);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0) {   // the file got shorter: on to what follows
            ++c->range;
            c->inRange = 0;
            continue;
        }
        c->inRange += n;
        c->served += n;
        return n;
    }
    const std::size_t n = std::min(size, c->input->tail.size() - c->inTail);
    std::memcpy(buf, c->input->tail.data() + c->inTail, n);
    c->inTail += n;
    c->served += static_cast<long long>(n);
    return static_cast<ssize_t>(n);
}

[[noreturn]] void childMain(const std::string& path, int out, const Input& input, bool countBlocks,
                            const ChildOptions& options)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGPIPE, SIG_DFL);
    limitChildMemory();
    std::locale::global(std::locale::classic());
    if (options.childHook)
        options.childHook();

    RecordWriter writer([out](const char* p, std::size_t n) { writeAll(out, p, n); }, std::size_t{1} << 17);
    InputCursor cursor;
    cursor.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    cursor.input = &input;
    if (cursor.fd < 0) {
        writer.error(ReadResult::CannotOpen, std::string("The file cannot be opened: ") + std::strerror(errno) + ".");
        writer.finish();
        ::_exit(0);
    }
    std::FILE* fp = fopencookie(&cursor, "r", cookie_io_functions_t{readInput, nullptr, nullptr, nullptr});
    static char buffer[1 << 20];
    std::setvbuf(fp, buffer, _IOFBF, sizeof buffer);
    const double total = static_cast<double>(std::max<long long>(1, input.total()));
    try {
        const std::size_t skipped = runLibrary(
            fp, writer, [&] { writer.progress(static_cast<double>(cursor.served) / total); }, countBlocks);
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

std::size_t runLibrary(std::FILE* fp, drawing::Sink& sink, const std::function<void()>& tick, bool countBlocks)
{
    Adapter adapter(sink);
    adapter.setCountBlocks(countBlocks);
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

ReadResult parseBuffer(const char* data, std::size_t size, drawing::Sink& sink)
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

ReadResult readFile(const std::string& path, drawing::Sink& sink, const std::function<bool(double)>& progress)
{
    return readFileWith(path, sink, progress, ChildOptions{});
}

namespace {

// One reading child and the records it has sent.
struct Child {
    explicit Child(drawing::Sink& sink) : decoder(sink) {}
    pid_t pid = -1;
    int fd = -1;
    RecordDecoder decoder;
    bool started = true;    // decoding into the sink (a second half waits for the first)
    std::string held;       // bytes of a second half that has not started
    bool eof = false;
    std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
};

bool startChild(Child& c, const std::string& path, const Input& input, bool countBlocks, const ChildOptions& options)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    ::fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        childMain(path, fds[1], input, countBlocks, options);
    }
    ::close(fds[1]);
    c.pid = pid;
    c.fd = fds[0];
    return true;
}

// Ends a child for good and tells how it ended.
int stopChild(Child& c)
{
    if (c.fd >= 0)
        ::close(c.fd);
    c.fd = -1;
    int status = 0;
    if (c.pid > 0) {
        ::kill(c.pid, SIGKILL);
        while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    c.pid = -1;
    return status;
}

// Whether a line of `text` (without line end) is a bare integer group code.
bool isCode(const std::string& line)
{
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos)
        return false;
    if (line[i] == '-')
        ++i;
    return i < line.size() && std::all_of(line.begin() + static_cast<std::ptrdiff_t>(i), line.end(),
                                          [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

std::optional<Split> findSplit(int fd, long long size)
{
    // The head up to the ENTITIES section: it must come after the BLOCKS
    // section, as it does in every file written by the usual programs.
    std::string head;
    const long long limit = std::min<long long>(size / 2, 64ll << 20);
    std::size_t entities = std::string::npos;
    while (static_cast<long long>(head.size()) < limit && entities == std::string::npos) {
        const std::size_t at = head.size();
        head.resize(at + (1 << 20));
        const ssize_t n = ::pread(fd, &head[at], 1 << 20, static_cast<off_t>(at));
        head.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n <= 0)
            break;
        const std::size_t from = at > 16 ? at - 16 : 0;
        for (std::size_t p = head.find("\nENTITIES", from); p != std::string::npos; p = head.find("\nENTITIES", p + 1)) {
            std::size_t e = p + 9;
            if (e < head.size() && head[e] == '\r')
                ++e;
            if (e < head.size() && head[e] == '\n' && head.rfind("SECTION", p) != std::string::npos) {
                entities = e + 1;
                break;
            }
        }
    }
    if (entities == std::string::npos || head.find("\nBLOCKS") == std::string::npos ||
        head.find("\nBLOCKS") > entities)
        return std::nullopt;

    // From the middle on, the first group 0 of an entity that stands on its
    // own (not a vertex or an attribute of the one before). A line "0"
    // followed by a line that is not a number is a group code, never a value.
    static const char* const kEntities[] = {"LINE", "LWPOLYLINE", "POLYLINE", "CIRCLE", "ARC", "ELLIPSE",
                                            "SPLINE", "POINT", "SOLID", "TRACE", "HATCH", "TEXT", "MTEXT",
                                            "DIMENSION", "LEADER", "INSERT"};
    const long long mid = std::max<long long>(static_cast<long long>(entities), size / 2);
    std::string window(1 << 20, '\0');
    const ssize_t n = ::pread(fd, &window[0], window.size(), static_cast<off_t>(mid));
    if (n <= 0)
        return std::nullopt;
    window.resize(static_cast<std::size_t>(n));
    std::size_t pos = window.find('\n');
    std::string previous;
    std::size_t previousAt = 0;
    while (pos != std::string::npos && pos + 1 < window.size()) {
        const std::size_t lineAt = pos + 1;
        const std::size_t next = window.find('\n', lineAt);
        if (next == std::string::npos)
            break;
        std::string line = window.substr(lineAt, next - lineAt);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string trimmed = previous;
        trimmed.erase(0, trimmed.find_first_not_of(" \t"));
        if (trimmed == "0" && !isCode(line) &&
            std::any_of(std::begin(kEntities), std::end(kEntities), [&](const char* k) { return line == k; }))
            return Split{static_cast<long long>(entities), mid + static_cast<long long>(previousAt)};
        previous = line;
        previousAt = lineAt;
        pos = next;
    }
    return std::nullopt;
}

ReadResult readFileWith(const std::string& path, drawing::Sink& sink, const std::function<bool(double)>& progress,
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
    if (headSize < 0 || tailSize < 0) {
        ::close(fd);
        return failure(ReadResult::CannotOpen, std::string("The file cannot be read: ") + std::strerror(errno) + ".");
    }
    ReadResult check = checkBytes(head, static_cast<std::size_t>(headSize), tail, static_cast<std::size_t>(tailSize));
    if (check.status != ReadResult::Ok) {
        ::close(fd);
        return check;
    }
    const long long size = st.st_size;
    const std::optional<Split> split = size >= options.splitAbove ? findSplit(fd, size) : std::nullopt;
    ::close(fd);

    // One child reads the whole file, or two read one half each: the first
    // up to the split, where its entities end; the second the head and then
    // from the split on.
    std::vector<std::unique_ptr<Child>> children;
    std::vector<Input> inputs;
    if (split) {
        inputs.push_back({{{0, split->split}}, "  0\nENDSEC\n  0\nEOF\n"});
        inputs.push_back({{{0, split->entities}, {split->split, size - split->split}}, ""});
    } else {
        inputs.push_back({{{0, size}}, ""});
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        children.push_back(std::make_unique<Child>(sink));
        children.back()->started = i == 0;
        if (!startChild(*children.back(), path, inputs[i], i == 0, options)) {
            const std::string why = std::strerror(errno);
            for (auto& c : children)
                stopChild(*c);
            return failure(ReadResult::Failed, "The reader cannot start: " + why + ".");
        }
    }
    auto stopAll = [&] {
        for (auto& c : children)
            stopChild(*c);
    };

    std::vector<char> buffer(std::size_t{1} << 20);
    double shown = -1;
    try {
        for (;;) {
            // The second half goes on where the first ended.
            if (children.size() == 2 && !children[1]->started &&
                children[0]->decoder.state() == RecordDecoder::State::Ended) {
                Child& second = *children[1];
                second.decoder.continueAfter(children[0]->decoder);
                second.started = true;
                second.decoder.feed(second.held.data(), second.held.size());
                std::string().swap(second.held);
            }
            // A child that has said all it will say is done; one that stops
            // in the middle has crashed.
            for (auto& c : children) {
                const RecordDecoder::State state = c->decoder.state();
                if (state == RecordDecoder::State::Errored || state == RecordDecoder::State::Corrupt) {
                    stopAll();
                    return decoderResult(c->decoder);
                }
                if (c->eof && c->started && state == RecordDecoder::State::Reading) {
                    c->decoder.close();
                    const int status = stopChild(*c);
                    stopAll();
                    if (c->decoder.state() == RecordDecoder::State::Corrupt)
                        return decoderResult(c->decoder);
                    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
                        return failure(ReadResult::Failed, std::string("The DXF reader crashed on this file (") +
                                                               strsignal(WTERMSIG(status)) + ").");
                    return failure(ReadResult::Failed, "The DXF reader stopped before the end of the file.");
                }
            }
            if (std::all_of(children.begin(), children.end(), [](const auto& c) {
                    return c->started && c->decoder.state() == RecordDecoder::State::Ended;
                }))
                break;

            std::vector<pollfd> polls;
            std::vector<Child*> polled;
            for (auto& c : children) {
                if (!c->eof && c->fd >= 0 && c->decoder.state() == RecordDecoder::State::Reading) {
                    polls.push_back({c->fd, POLLIN, 0});
                    polled.push_back(c.get());
                }
            }
            const int ready = polls.empty() ? 0 : ::poll(polls.data(), polls.size(), 100);
            if (ready < 0 && errno != EINTR) {
                stopAll();
                return failure(ReadResult::Failed, std::string("The reader's data cannot be read: ") +
                                                       std::strerror(errno) + ".");
            }
            const auto now = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < polls.size(); ++i) {
                Child& c = *polled[i];
                if (ready > 0 && (polls[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t n = ::read(c.fd, buffer.data(), buffer.size());
                    if (n < 0 && errno != EINTR && errno != EAGAIN)
                        c.eof = true;
                    if (n == 0)
                        c.eof = true;
                    if (n > 0) {
                        c.lastByte = now;
                        if (c.started)
                            c.decoder.feed(buffer.data(), static_cast<std::size_t>(n));
                        else
                            c.held.append(buffer.data(), static_cast<std::size_t>(n));
                    }
                } else if (std::chrono::duration<double>(now - c.lastByte).count() > options.silenceLimit) {
                    stopAll();
                    return failure(ReadResult::Failed, "The DXF reader stopped responding while reading the file.");
                }
            }
            // Both halves are read at the same pace; the first one's share
            // stands for the whole until it is done.
            const Child& lead = children[0]->decoder.state() == RecordDecoder::State::Ended ? *children.back()
                                                                                            : *children[0];
            const double f = lead.started ? lead.decoder.progress() : 0;
            if (progress && (ready == 0 || f - shown >= 0.005)) {
                shown = std::max(shown, f);
                if (!progress(shown)) {
                    stopAll();
                    return failure(ReadResult::Cancelled, "Loading was cancelled.");
                }
            }
        }
    } catch (const std::bad_alloc&) {
        stopAll();
        return failure(ReadResult::Failed, "The drawing needs more memory than is available.");
    }
    stopAll();
    ReadResult r;
    for (auto& c : children) {
        c->decoder.close();
        r.skipped += static_cast<std::size_t>(c->decoder.skipped());
    }
    if (progress)
        progress(1.0);
    return r;
}

}  // namespace dxf
