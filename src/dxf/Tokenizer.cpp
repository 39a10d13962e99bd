#include "dxf/Tokenizer.h"

#include "dxf/ReadMessages.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace dxf {

namespace {

// The 22 bytes a binary DXF file starts with, its closing NUL included.
constexpr char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";
constexpr std::size_t kSentinelSize = sizeof kSentinel;   // 22

// DXF's group codes end at 1071; anything above in a binary file is noise.
constexpr int kLastCode = 1071;

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A group code line: blanks, an optional sign, at most 9 digits, blanks.
bool parseCode(const char* p, const char* e, int& code)
{
    while (p < e && blank(*p))
        ++p;
    bool negative = false;
    if (p < e && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    const char* digits = p;
    int v = 0;
    while (p < e && p - digits < 9 && unsigned(*p - '0') < 10)
        v = v * 10 + (*p++ - '0');
    if (p == digits)
        return false;
    while (p < e && blank(*p))
        ++p;
    if (p != e)
        return false;
    code = negative ? -v : v;
    return true;
}

// Little-endian reads that do not depend on the host's byte order or alignment.
std::uint64_t littleEndian(const char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

// The first byte in [s, lim) that is at most '\r' (a line end, a tab or
// another low control byte), or lim. Eight bytes at a time: for each byte b,
// (b - 0x0E) borrows into bit 7 exactly when b < 0x0E, and "& ~x" drops bytes
// that had bit 7 set already; a borrow only runs upwards from a byte that
// matched, so the lowest flagged byte is always a true match.
inline const char* findLowByte(const char* s, const char* lim)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (lim - s >= 8) {
        std::uint64_t x;
        std::memcpy(&x, s, 8);
        const std::uint64_t m = (x - 0x0E0E0E0E0E0E0E0EULL) & ~x & 0x8080808080808080ULL;
        if (m)
            return s + (__builtin_ctzll(m) >> 3);
        s += 8;
    }
#endif
    while (s < lim && static_cast<unsigned char>(*s) > '\r')
        ++s;
    return s;
}

bool integral(double x, long long& out)
{
    // Both bounds are exact doubles: -2^63 and 2^63.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0) || x != std::trunc(x))
        return false;
    out = static_cast<long long>(x);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- numbers

std::string_view Group::trimmed() const { return trimBlanks(value); }

bool Group::real(double& out) const
{
    if (binaryNumber) {
        out = number;
        return std::isfinite(number);
    }
    if (realParsed) {
        if (!std::isfinite(number))
            return false;
        out = number;
        return true;
    }
    const char* p = value.data();
    const char* e = p + value.size();
    double v = 0;
    // Nearly every number is written bare: parsed at once, with the blanks
    // and the '+' that some writers add looked at only when that fails.
    if (p < e && !blank(*p) && *p != '+') {
        const auto [stop, ec] = std::from_chars(p, e, v);
        if (ec == std::errc() && stop == e) {
            if (!std::isfinite(v))
                return false;
            out = v;
            return true;
        }
    }
    while (p < e && blank(*p))
        ++p;
    while (e > p && blank(e[-1]))
        --e;
    if (p < e && *p == '+' && ++p < e && *p == '-')
        return false;
    const auto [stop, ec] = std::from_chars(p, e, v);   // fails on an empty text
    if (ec != std::errc() || stop != e || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool Group::integer(long long& out) const
{
    if (binaryNumber)
        return integral(number, out);
    std::string_view s = trimmed();
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-')
            return false;
    }
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) {
        out = v;
        return true;
    }
    // Some writers give flags and counts as reals ("1.0").
    double d = 0;
    return real(d) && integral(d, out);
}

double Group::realOr(double fallback) const
{
    double v;
    return real(v) ? v : fallback;
}

long long Group::integerOr(long long fallback) const
{
    long long v;
    return integer(v) ? v : fallback;
}

namespace {

// The type of each code by its range, as DXF defines it.
ValueType typeByRange(int code)
{
    if (code >= 10 && code <= 59) return ValueType::Real;
    if (code >= 60 && code <= 79) return ValueType::Int16;
    if (code >= 90 && code <= 99) return ValueType::Int32;
    if (code >= 110 && code <= 149) return ValueType::Real;
    if (code >= 160 && code <= 169) return ValueType::Int64;
    if (code >= 170 && code <= 179) return ValueType::Int16;
    if (code >= 210 && code <= 239) return ValueType::Real;
    if (code >= 270 && code <= 289) return ValueType::Int16;
    if (code >= 290 && code <= 299) return ValueType::Bool;
    if (code >= 310 && code <= 319) return ValueType::Binary;
    if (code >= 370 && code <= 389) return ValueType::Int16;
    if (code >= 400 && code <= 409) return ValueType::Int16;
    if (code >= 420 && code <= 429) return ValueType::Int32;
    if (code >= 440 && code <= 459) return ValueType::Int32;
    if (code >= 460 && code <= 469) return ValueType::Real;
    if (code == 1004) return ValueType::Binary;
    if (code >= 1010 && code <= 1059) return ValueType::Real;
    if (code >= 1060 && code <= 1070) return ValueType::Int16;
    if (code == 1071) return ValueType::Int32;
    return ValueType::String;
}

// Asked for every group of a file: one look-up rather than a chain of ranges.
struct TypeTable {
    ValueType type[1072];
    TypeTable()
    {
        for (int c = 0; c < 1072; ++c)
            type[c] = typeByRange(c);
    }
};

}  // namespace

ValueType valueType(int code)
{
    static const TypeTable table;
    return code >= 0 && code < 1072 ? table.type[code] : ValueType::String;
}

// ---------------------------------------------------------------- tokenizer

struct Tokenizer::Impl {
    Impl(readers::Source& s, std::function<bool(double)> p) : source(s), progress(std::move(p)) {}

    readers::Source& source;
    std::function<bool(double)> progress;
    std::size_t block = kBlockSize;

    // The bytes read and not yet consumed are buf[pos, end). A block is
    // appended behind what is left of a line or value, which is at most
    // kMaxLine + 1 bytes (longer is an error), so the buffer never grows.
    std::unique_ptr<char[]> buf;
    std::size_t pos = 0, end = 0;
    unsigned long long base = 0;     // file offset of buf[0]
    unsigned long long offset = 0;   // file offset of buf[end]
    bool eof = false;
    bool started = false;
    Status done = Status::Ok;        // the answer once the read has ended

    // Text DXF.
    unsigned long long line = 1;     // number of the line starting at buf[pos]
    bool skipLF = false;             // the last line ended in CR: a LF next belongs to it

    // Binary DXF.
    bool binary = false;
    bool wideCodes = true;           // 2-byte group codes (R13 on) or 1 byte with the 255 escape

    unsigned long long position = 0;
    const char* message = nullptr;

    Status fill();
    bool need(std::size_t n, Status& st);
    Status start();
    Status nextLine(const char*& out, std::size_t& len);
    Status nextLineSlow(const char*& out, std::size_t& len);
    void endLine(const char* s);
    Status nextText(Group& g);
    Status nextBinary(Group& g);
    Status error(const char* what, unsigned long long where)
    {
        message = what;
        position = where;
        return Status::Error;
    }
};

// Appends the next block behind the unconsumed bytes, moved to the front.
Tokenizer::Status Tokenizer::Impl::fill()
{
    if (!buf)
        buf.reset(new char[block + kMaxLine + 16]);
    if (pos > 0) {
        std::memmove(buf.get(), buf.get() + pos, end - pos);
        base += pos;
        end -= pos;
        pos = 0;
    }
    const unsigned long long total = source.size();
    const std::size_t want = static_cast<std::size_t>(std::min<unsigned long long>(block, total - offset));
    long long got = want > 0 ? source.read(offset, buf.get() + end, want) : 0;
    if (got < 0)
        return Status::Changed;
    end += static_cast<std::size_t>(got);
    offset += static_cast<unsigned long long>(got);
    if (got == 0 || offset >= total)
        eof = true;
    if (progress && !progress(total > 0 ? double(offset) / double(total) : 1.0))
        return Status::Cancelled;
    return Status::Ok;
}

// Makes n bytes available at buf[pos]; false with st = End when the file
// has fewer, or with the status that ended the read.
bool Tokenizer::Impl::need(std::size_t n, Status& st)
{
    while (end - pos < n) {
        if (eof) {
            st = Status::End;
            return false;
        }
        st = fill();
        if (st != Status::Ok)
            return false;
    }
    return true;
}

// Tells binary from text and steps over the sentinel or a UTF-8 byte order
// mark. A file too short for either is text; its end is found later.
Tokenizer::Status Tokenizer::Impl::start()
{
    started = true;
    Status st = Status::Ok;
    const auto stopped = [&st] { return st != Status::Ok && st != Status::End; };
    if (!need(kSentinelSize, st) && stopped())
        return st;
    const std::size_t have = end - pos;
    if (have >= kSentinelSize && std::memcmp(buf.get() + pos, kSentinel, kSentinelSize) == 0) {
        binary = true;
        pos += kSentinelSize;
        if (!need(2, st) && stopped())
            return st;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(buf.get() + pos);
        if (end - pos >= 2 && b[0] == 0) {
            // The first group is (0, "SECTION"): a second NUL is the high
            // byte of a 2-byte code, a letter the value after a 1-byte code.
            wideCodes = b[1] == 0;
        } else {
            // As ezdxf does otherwise: the version in the file's first
            // 1024 bytes names the code width, R12 (AC1009) and older had
            // 1-byte codes, and so does a file without a version.
            constexpr std::size_t kHead = 1024 - kSentinelSize;
            if (!need(kHead, st) && stopped())
                return st;
            const std::string_view head(buf.get() + pos, std::min(end - pos, kHead));
            const std::size_t at = head.find("$ACADVER");
            wideCodes = false;
            if (at != std::string_view::npos && at + 11 < head.size()) {
                // "$ACADVER", its NUL, the code 1 in one byte or two, the version.
                const std::size_t v = head[at + 10] == 'A' ? at + 10 : at + 11;
                wideCodes = head.substr(v, 6) > "AC1009";
            }
        }
        return Status::Ok;
    }
    if (have >= 3 && std::memcmp(buf.get() + pos, "\xEF\xBB\xBF", 3) == 0)
        pos += 3;
    return Status::Ok;
}

// Consumes the line ending at s (a '\n' or '\r').
inline void Tokenizer::Impl::endLine(const char* s)
{
    std::size_t next = std::size_t(s - buf.get()) + 1;
    if (*s == '\r') {
        if (next < end) {
            if (buf[next] == '\n')
                ++next;
        } else {
            skipLF = true;   // the LF, if any, is in the next block
        }
    }
    pos = next;
    ++line;
}

// The next text line without its line end. End when no line is left. The
// common case, a short line wholly in the buffer, is found here; the rest
// (a line across blocks, a long line, the end) in nextLineSlow.
inline Tokenizer::Status Tokenizer::Impl::nextLine(const char*& out, std::size_t& len)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (!skipLF) {
        // findLowByte's loop, with the byte found taken from the word in a
        // register rather than loaded again.
        const char* const start = buf.get() + pos;
        const char* const lim = start + std::min(end - pos, kControlLine + 1);
        for (const char* s = start; lim - s >= 8;) {
            std::uint64_t x;
            std::memcpy(&x, s, 8);
            const std::uint64_t m = (x - 0x0E0E0E0E0E0E0E0EULL) & ~x & 0x8080808080808080ULL;
            if (!m) {
                s += 8;
                continue;
            }
            const int k = __builtin_ctzll(m) >> 3;
            const unsigned char c = static_cast<unsigned char>(x >> (8 * k));
            s += k;
            if (c == '\n' || c == '\r') {
                out = start;
                len = std::size_t(s - start);
                endLine(s);
                return Status::Ok;
            }
            ++s;
        }
    }
#endif
    return nextLineSlow(out, len);
}

Tokenizer::Status Tokenizer::Impl::nextLineSlow(const char*& out, std::size_t& len)
{
    std::size_t scanned = 0;   // bytes of this line already known to hold no line end
    bool strict = false;       // past kControlLine: no control byte may follow
    for (;;) {
        if (scanned == 0 && skipLF) {
            if (pos < end) {
                if (buf[pos] == '\n')
                    ++pos;
                skipLF = false;
            } else if (!eof) {
                const Status st = fill();
                if (st != Status::Ok)
                    return st;
                continue;
            } else {
                skipLF = false;
            }
        }
        const char* const start = buf.get() + pos;
        const char* s = start + scanned;
        const std::size_t avail = end - pos;
        if (!strict) {
            // Only a byte up to '\r' can end a line: one compare per byte.
            const char* const lim = start + std::min(avail, kControlLine + 1);
            for (;; ++s) {
                s = findLowByte(s, lim);
                if (s == lim)
                    break;
                if (*s == '\n' || *s == '\r')
                    goto found;
            }
            if (std::size_t(s - start) > kControlLine) {
                for (const char* p = start; p < s; ++p)
                    if (static_cast<unsigned char>(*p) < 0x20 && *p != '\t')
                        return error(messages::kControlBytes, line);
                strict = true;
                scanned = s - start;
                continue;
            }
        } else {
            const char* const lim = start + std::min(avail, kMaxLine + 1);
            while (s < lim) {
                const unsigned char c = static_cast<unsigned char>(*s);
                if (c >= 0x20 || c == '\t') {
                    ++s;
                    continue;
                }
                if (c == '\n' || c == '\r')
                    goto found;
                return error(messages::kControlBytes, line);
            }
            if (std::size_t(s - start) > kMaxLine)
                return error(messages::kLineTooLong, line);
        }
        // The line goes on past the bytes read.
        scanned = s - start;
        if (eof) {
            if (scanned == 0)
                return Status::End;
            // The last line, without a line end.
            out = start;
            len = scanned;
            pos = end;
            ++line;
            return Status::Ok;
        }
        {
            const Status st = fill();
            if (st != Status::Ok)
                return st;
        }
        continue;
    found:
        out = start;
        len = std::size_t(s - start);
        endLine(s);
        return Status::Ok;
    }
}

inline Tokenizer::Status Tokenizer::Impl::nextText(Group& g)
{
    const unsigned long long codeLine = line;
    const char* b;
    std::size_t n;
    Status st;
    // Parsed before the value is read: reading it may move the buffer.
    int code = 0;
    bool isCode = false;
    // The common code line, blanks then digits then LF or CR LF ("  10\n"),
    // is parsed in the one pass that finds its end; anything else (and a
    // line across blocks) takes the general way.
    const char* q = buf.get() + pos;
    const char* const e = buf.get() + end;
    while (q < e && *q == ' ')
        ++q;
    const char* const digits = q;
    while (q < e && q - digits < 9 && unsigned(*q - '0') < 10)
        code = code * 10 + (*q++ - '0');
    if (!skipLF && q != digits && q < e && *q == '\r' && q + 1 < e && q[1] == '\n')
        ++q;
    if (!skipLF && q != digits && q < e && *q == '\n') {
        isCode = true;
        pos = std::size_t(q + 1 - buf.get());
        ++line;
    } else {
        st = nextLine(b, n);
        if (st != Status::Ok)
            return st;
        isCode = parseCode(b, b + n, code);
    }
    st = nextLine(b, n);
    if (st != Status::Ok)
        return st;   // End here: the file ends inside a pair
    if (!isCode)
        return error(messages::kCodeExpected, codeLine);
    position = codeLine;
    g.code = code;
    g.value = std::string_view(b, n);
    g.binaryNumber = false;
    g.realParsed = false;
    g.number = 0;
    return Status::Ok;
}

Tokenizer::Status Tokenizer::Impl::nextBinary(Group& g)
{
    Status st = Status::End;
    if (!need(wideCodes ? 2 : 1, st))
        return st;
    const unsigned long long at = base + pos;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(buf.get() + pos);
    int code;
    if (wideCodes) {
        code = b[0] | b[1] << 8;
        pos += 2;
    } else if (b[0] != 255) {
        code = b[0];
        pos += 1;
    } else {
        if (!need(3, st))
            return st;
        b = reinterpret_cast<const unsigned char*>(buf.get() + pos);
        code = b[1] | b[2] << 8;
        pos += 3;
    }
    if (code > kLastCode)
        return error(messages::kCodeExpected, at);

    g.code = code;
    g.value = {};
    g.binaryNumber = false;
    g.realParsed = false;
    g.number = 0;
    const auto number = [&](int bytes, double v) {
        pos += std::size_t(bytes);
        g.binaryNumber = true;
        g.number = v;
    };
    switch (valueType(code)) {
    case ValueType::String: {
        std::size_t scanned = 0;
        for (;;) {
            const char* nul = static_cast<const char*>(
                std::memchr(buf.get() + pos + scanned, 0, end - pos - scanned));
            if (nul) {
                g.value = std::string_view(buf.get() + pos, std::size_t(nul - (buf.get() + pos)));
                pos += g.value.size() + 1;
                break;
            }
            scanned = end - pos;
            if (scanned > kMaxLine)
                return error(messages::kStringTooLong, at);
            if (!need(scanned + 1, st))
                return st;
        }
        break;
    }
    case ValueType::Real: {
        if (!need(8, st))
            return st;
        const std::uint64_t bits = littleEndian(buf.get() + pos, 8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        number(8, v);
        break;
    }
    case ValueType::Int16:
        if (!need(2, st))
            return st;
        number(2, double(std::int16_t(littleEndian(buf.get() + pos, 2))));
        break;
    case ValueType::Int32:
        if (!need(4, st))
            return st;
        number(4, double(std::int32_t(littleEndian(buf.get() + pos, 4))));
        break;
    case ValueType::Int64:
        if (!need(8, st))
            return st;
        number(8, double(std::int64_t(littleEndian(buf.get() + pos, 8))));
        break;
    case ValueType::Bool:
        if (!need(1, st))
            return st;
        number(1, double(static_cast<unsigned char>(buf[pos])));
        break;
    case ValueType::Binary: {
        if (!need(1, st))
            return st;
        const std::size_t len = static_cast<unsigned char>(buf[pos]);
        if (!need(1 + len, st))
            return st;
        g.value = std::string_view(buf.get() + pos + 1, len);
        pos += 1 + len;
        break;
    }
    }
    position = at;
    return Status::Ok;
}

Tokenizer::Tokenizer(readers::Source& source, std::function<bool(double)> progress)
    : impl_(std::make_unique<Impl>(source, std::move(progress)))
{
}

Tokenizer::~Tokenizer() = default;

void Tokenizer::setBlockSize(std::size_t bytes)
{
    if (!impl_->started && !impl_->buf)
        impl_->block = std::max<std::size_t>(bytes, 1);
}

Tokenizer::Status Tokenizer::next(Group& g)
{
    Impl& t = *impl_;
    if (t.done != Status::Ok)
        return t.done;
    Status st = Status::Ok;
    if (!t.started) {
        st = t.start();
        binary_ = t.binary;
    }
    if (st == Status::Ok)
        st = t.binary ? t.nextBinary(g) : t.nextText(g);
    position_ = t.position;
    if (st != Status::Ok) {
        t.done = st;
        if (st == Status::Error)
            message_ = t.message;
    }
    return st;
}

}  // namespace dxf
