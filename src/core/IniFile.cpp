#include "IniFile.h"

#include "NumFormat.h"
#include "Utf8.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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
    TemporaryName() = default;
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() {
        if (!name_.empty() && !committed_) ::unlink(name_.c_str());
    }
    void set(std::string name) { name_ = std::move(name); }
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

bool pwriteAll(int fd, std::string_view data) {
    off_t at = 0;
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return true;
}

// Reads at most limit + 1 bytes, so that the caller can tell a file that is
// too large without holding all of it. False on a read error.
bool readUpTo(int fd, std::size_t limit, std::string& bytes) {
    char buf[16384];
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the rename itself durable. Best effort: the new content is already
// in place, so a failure here is not a failed save.
void syncParentDirectory(const std::string& path) {
    const int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    FileDescriptor guard(fd);
    ::fsync(guard.get());
}

// The file a path finally names: symbolic links are followed, a relative
// target against the directory of its link. The last name need not exist.
// Nothing for a loop or a path that cannot be looked at.
std::optional<std::string> resolveLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? std::optional<std::string>(path) : std::nullopt;
        if (!S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
        target.resize(static_cast<std::size_t>(n));
        const auto slash = path.rfind('/');
        if (target.empty()) return std::nullopt;
        path = (target.front() == '/' || slash == std::string::npos) ? target
                                                                     : path.substr(0, slash + 1) + target;
    }
    return std::nullopt;
}

// The permission bits decide for root too: root may write anything, but a
// file whose every write bit is cleared was made read-only on purpose.
bool userMayWrite(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Temporaries are named <file>.tmp-XXXXXX; a name of that exact form is not
// one a user picks for a file of their own.
constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::size_t kTempSuffixLength = 6;

bool isTemporaryOf(std::string_view entry, std::string_view fileName) {
    if (entry.size() != fileName.size() + kTempInfix.size() + kTempSuffixLength) return false;
    if (!startsWith(entry, fileName) || entry.substr(fileName.size(), kTempInfix.size()) != kTempInfix)
        return false;
    for (char c : entry.substr(fileName.size() + kTempInfix.size())) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

std::string temporaryName(const std::string& target) {
    static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static std::mt19937_64 rng{std::random_device{}() ^ static_cast<unsigned long long>(::getpid())};
    std::string name = target + std::string(kTempInfix);
    for (std::size_t i = 0; i < kTempSuffixLength; ++i) name += kChars[rng() % (sizeof kChars - 1)];
    return name;
}

// A saving process holds an exclusive lock on its temporary for as long as
// the temporary has a name, and the kernel drops the lock when the process
// dies. So a temporary whose lock can be taken belongs to a save that was
// killed, and is removed.
void removeStaleTemporaries(const std::string& target) {
    const std::string dir = directoryOf(target);
    const std::string file = nameOf(target);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        if (!isTemporaryOf(e->d_name, file)) continue;
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        FileDescriptor guard(fd);
        struct stat held {}, named {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
        // The name must still be the file that was locked.
        if (::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev)
            ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

bool permissionRefused(int err) { return err == EACCES || err == EPERM || err == EROFS; }

enum class Replace { Done, Failed, OnlyInPlace };

// Writes a temporary beside target and renames it over target. OnlyInPlace
// when the directory refuses a new file, or the replacement could not get the
// old file's owner (the user may write that file, not take it over).
Replace replaceAtomically(const std::string& target, const std::string& bytes, const struct stat* old) {
    TemporaryName temp;
    int fd = -1;
    // O_EXCL with fresh random names; mode 0666 lets the umask decide for a
    // new file.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string name = temporaryName(target);
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            temp.set(std::move(name));
        } else if (errno != EEXIST) {
            return permissionRefused(errno) ? Replace::OnlyInPlace : Replace::Failed;
        }
    }
    if (fd < 0) return Replace::Failed;
    FileDescriptor out(fd);
    // Marks the temporary as in use (see removeStaleTemporaries). Another
    // save's clean-up can only take it in the instant between the open and
    // this call; that save's rename then fails and it reports failure.
    if (::flock(out.get(), LOCK_EX | LOCK_NB) != 0) return Replace::Failed;

    if (old) {
        if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
            ::fchown(out.get(), old->st_uid, old->st_gid) != 0)
            return Replace::OnlyInPlace;
        if (::fchmod(out.get(), old->st_mode & 07777) != 0) return Replace::Failed;
    }
    if (!writeAll(out.get(), bytes)) return Replace::Failed;
    if (::fsync(out.get()) != 0) return Replace::Failed;
    if (::rename(temp.name().c_str(), target.c_str()) != 0)
        // A sticky directory lets only the file's owner replace it.
        return (old && permissionRefused(errno)) ? Replace::OnlyInPlace : Replace::Failed;
    temp.commit();
    syncParentDirectory(target);
    return Replace::Done;
}

// Undoes a growth or a partial write after the save has failed already: a
// restore that fails as well leaves nothing more for the caller to do, so its
// result is let go.
void restoreSize(int fd, off_t size) {
    if (::ftruncate(fd, size) != 0) return;
}

// For a file in a directory that takes no new file. Not atomic, so it is
// done only when the content changes, and the room for the new content is
// reserved before the old is overwritten: a full disk then fails before a
// byte has changed.
bool writeInPlace(const std::string& target, const std::string& bytes) {
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    FileDescriptor io(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string oldBytes;
    if (!readUpTo(fd, static_cast<std::size_t>(kMaxFileSize), oldBytes)) return false;
    if (oldBytes == bytes) return true;
    const off_t newSize = static_cast<off_t>(bytes.size());
    if (newSize > st.st_size && ::posix_fallocate(fd, 0, newSize) != 0) {
        restoreSize(fd, st.st_size);
        return false;
    }
    if (!pwriteAll(fd, bytes) || ::ftruncate(fd, newSize) != 0 || ::fsync(fd) != 0) {
        // Best effort: put the old content back.
        if (pwriteAll(fd, oldBytes)) restoreSize(fd, static_cast<off_t>(oldBytes.size()));
        return false;
    }
    return io.close();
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

namespace {

// True when path is a regular file whose content is exactly `bytes`.
bool holdsBytes(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    FileDescriptor guard(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(bytes.size()))
        return false;
    std::string held(bytes.size(), '\0');
    std::size_t got = 0;
    while (got < held.size()) {
        const ssize_t n = ::read(fd, held.data() + got, held.size() - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return got == held.size() && held == bytes;
}

}  // namespace

LoadResult loadFile(const std::string& path) {
    try {
        // Non-blocking so that a FIFO at the path cannot hang the start-up;
        // it is rejected below as not a regular file.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return {errno == ENOENT ? LoadStatus::Missing : LoadStatus::Unreadable, {}};
        FileDescriptor guard(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize)
            return {LoadStatus::Unreadable, {}};
        // The size is checked again while reading: the file may grow.
        std::string bytes;
        if (!readUpTo(fd, static_cast<std::size_t>(kMaxFileSize), bytes) ||
            bytes.size() > static_cast<std::size_t>(kMaxFileSize))
            return {LoadStatus::Unreadable, {}};
        return {LoadStatus::Loaded, MemIniFile::fromBytes(bytes)};
    } catch (...) {
        return {LoadStatus::Unreadable, {}};
    }
}

bool saveFile(const std::string& path, const MemIniFile& file) {
    try {
        const std::string bytes = file.toBytes();
        const std::optional<std::string> target = resolveLinks(path);
        if (!target) return false;
        // The start-up rewrite usually finds the very bytes the last close
        // wrote; replacing them would cost two syncs and a rename before the
        // window can show, for a file that ends up the same.
        if (holdsBytes(*target, bytes)) return true;
        struct stat old {};
        const bool exists = ::stat(target->c_str(), &old) == 0;
        if (!exists && errno != ENOENT) return false;
        if (exists && (!S_ISREG(old.st_mode) || !userMayWrite(*target, old))) return false;

        removeStaleTemporaries(*target);
        switch (replaceAtomically(*target, bytes, exists ? &old : nullptr)) {
        case Replace::Done: return true;
        case Replace::Failed: return false;
        case Replace::OnlyInPlace: break;
        }
        return exists && writeInPlace(*target, bytes);
    } catch (...) {
        return false;
    }
}

}  // namespace ini
