#include "IniFile.h"

#include "NumFormat.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ini {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// Every byte up to 0x20 is a code point up to U+0020 and no UTF-8 sequence
// contains one, so trimming bytes trims exactly those characters.
std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

// The key of an entry line, or nothing for a line without "=".
std::optional<std::string_view> entryKey(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return line.substr(0, eq);
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::string decodeUtf16(std::string_view bytes, bool littleEndian) {
    auto unitAt = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return littleEndian ? (a | (b << 8)) : ((a << 8) | b);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i + 1 < bytes.size()) {
        const char32_t u = unitAt(i);
        i += 2;
        if (isHighSurrogate(u) && i + 1 < bytes.size() && isLowSurrogate(unitAt(i))) {
            const char32_t lo = unitAt(i);
            i += 2;
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    if (i < bytes.size()) appendUtf8(out, kReplacement);  // odd trailing byte
    return out;
}

// Decodes one code point at s[i], advancing i. Anything that is not a
// well-formed, shortest-form scalar value costs one byte and yields U+FFFD.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + len > s.size()) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || isHighSurrogate(cp) || isLowSurrogate(cp)) {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

std::string encodeUtf16(std::string_view utf8, bool littleEndian) {
    std::string out;
    out.reserve(utf8.size() * 2 + 2);
    auto put = [&](char32_t u) {
        const auto hi = static_cast<char>((u >> 8) & 0xFF);
        const auto lo = static_cast<char>(u & 0xFF);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    };
    put(0xFEFF);
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closing can report a deferred write error, so the writer checks it.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Removes the temporary unless the rename has made it the real file.
class TemporaryName {
public:
    explicit TemporaryName(std::string name) : name_(std::move(name)) {}
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() {
        if (!committed_) ::unlink(name_.c_str());
    }
    const std::string& name() const { return name_; }
    void commit() { committed_ = true; }

private:
    std::string name_;
    bool committed_ = false;
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the rename itself durable. Best effort: the new content is already
// in place, so a failure here is not a failed save.
void syncParentDirectory(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    FileDescriptor guard(fd);
    ::fsync(guard.get());
}

}  // namespace

MemIniFile MemIniFile::fromBytes(const std::string& bytes) {
    MemIniFile doc;
    const std::string_view raw(bytes);
    std::string text;
    if (startsWith(raw, "\xFF\xFE")) {
        doc.encoding_ = Encoding::Utf16LE;
        text = decodeUtf16(raw.substr(2), true);
    } else if (startsWith(raw, "\xFE\xFF")) {
        doc.encoding_ = Encoding::Utf16BE;
        text = decodeUtf16(raw.substr(2), false);
    } else {
        text = std::string(startsWith(raw, "\xEF\xBB\xBF") ? raw.substr(3) : raw);
    }

    Section* current = nullptr;  // lines before the first section are dropped
    auto takeLine = [&](std::string_view rawLine) {
        const std::string_view line = trim(rawLine);
        if (line.empty() || line.front() == ';') return;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            doc.sections_.push_back(Section{std::string(trim(line.substr(1, line.size() - 2))), {}});
            current = &doc.sections_.back();
            return;
        }
        if (!current) return;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            current->lines.emplace_back(line);
        } else {
            std::string entry(trim(line.substr(0, eq)));
            entry += '=';
            entry += trim(line.substr(eq + 1));
            current->lines.push_back(std::move(entry));
        }
    };

    const std::string_view all(text);
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] != '\r' && all[i] != '\n') continue;
        takeLine(all.substr(start, i - start));
        if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
        start = i + 1;
    }
    takeLine(all.substr(start));
    return doc;
}

std::string MemIniFile::toBytes() const {
    std::string text;
    for (const Section& s : sections_) {
        text += '[';
        text += s.name;
        text += "]\n";
        for (const std::string& line : s.lines) {
            text += line;
            text += '\n';
        }
        text += '\n';
    }
    switch (encoding_) {
    case Encoding::Utf16LE: return encodeUtf16(text, true);
    case Encoding::Utf16BE: return encodeUtf16(text, false);
    case Encoding::Utf8: break;
    }
    return "\xEF\xBB\xBF" + text;
}

const MemIniFile::Section* MemIniFile::findSection(const std::string& name) const {
    for (const Section& s : sections_)
        if (sameName(s.name, name)) return &s;
    return nullptr;
}

MemIniFile::Section* MemIniFile::findSection(const std::string& name) {
    return const_cast<Section*>(static_cast<const MemIniFile*>(this)->findSection(name));
}

std::vector<std::string> MemIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

std::vector<std::string> MemIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    if (const Section* s = findSection(section))
        for (const std::string& line : s->lines)
            if (const auto k = entryKey(line)) keys.emplace_back(*k);
    return keys;
}

std::optional<std::string> MemIniFile::ReadString(const std::string& section,
                                                  const std::string& key) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    for (const std::string& line : s->lines) {
        const auto k = entryKey(line);
        if (k && sameName(*k, key)) return line.substr(k->size() + 1);
    }
    return std::nullopt;
}

int32_t MemIniFile::ReadInteger(const std::string& section, const std::string& key,
                                int32_t def) const {
    const auto text = ReadString(section, key);
    if (!text) return def;
    return numfmt::StrToInt(*text).value_or(def);
}

double MemIniFile::ReadFloat(const std::string& section, const std::string& key, double def,
                             const std::string& decimalSep) const {
    const auto text = ReadString(section, key);
    if (!text) return def;
    return numfmt::StrToFloat(*text, decimalSep).value_or(def);
}

void MemIniFile::WriteString(const std::string& section, const std::string& key,
                             const std::string& value) {
    Section* s = findSection(section);
    if (!s) {
        sections_.push_back(Section{section, {}});
        s = &sections_.back();
    }
    std::string entry = key + "=" + value;
    for (std::string& line : s->lines) {
        const auto k = entryKey(line);
        if (k && sameName(*k, key)) {
            line = std::move(entry);
            return;
        }
    }
    s->lines.push_back(std::move(entry));
}

void MemIniFile::WriteInteger(const std::string& section, const std::string& key,
                              int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void MemIniFile::WriteFloat(const std::string& section, const std::string& key, double value,
                            const std::string& decimalSep) {
    WriteString(section, key, numfmt::FloatToStr(value, decimalSep));
}

LoadResult loadFile(const std::string& path) {
    try {
        // Non-blocking so that a FIFO at the path cannot hang the start-up;
        // it is rejected below as not a regular file.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return {errno == ENOENT ? LoadStatus::Missing : LoadStatus::Unreadable, {}};
        FileDescriptor guard(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {LoadStatus::Unreadable, {}};

        std::string bytes;
        char buf[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                return {LoadStatus::Unreadable, {}};
            }
            bytes.append(buf, static_cast<std::size_t>(n));
        }
        return {LoadStatus::Loaded, MemIniFile::fromBytes(bytes)};
    } catch (...) {
        return {LoadStatus::Unreadable, {}};
    }
}

bool saveFileAtomic(const std::string& path, const MemIniFile& file) {
    try {
        const std::string bytes = file.toBytes();
        std::string pattern = path + ".XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) return false;
        FileDescriptor out(fd);
        TemporaryName temp(pattern);

        // mkstemp creates the file private; give the replacement the mode of
        // the file it replaces, or an ordinary one for a first save.
        struct stat old {};
        const mode_t mode =
            (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ? (old.st_mode & 07777) : 0644;
        if (::fchmod(out.get(), mode) != 0) return false;

        if (!writeAll(out.get(), bytes)) return false;
        if (::fsync(out.get()) != 0) return false;
        if (!out.close()) return false;
        if (::rename(temp.name().c_str(), path.c_str()) != 0) return false;
        temp.commit();
        syncParentDirectory(path);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace ini
