#pragma once
// The settings file as an in-memory document: read whole, edited, written
// whole. Everything the program does not understand (other sections, other
// keys, free text, duplicates) is kept in place so that a save only changes
// the entries the program wrote.
//
// Section names and keys compare with ASCII case folding only; non-ASCII
// letters must match exactly. When a section or a key occurs twice, the first
// occurrence is the one read and replaced; the later one is written back as
// it was.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ini {

enum class Encoding { Utf8, Utf16LE, Utf16BE };

class MemIniFile {
public:
    MemIniFile() = default;  // empty document, written as UTF-8

    // Decodes by byte-order mark (none means UTF-8) and parses. Never throws
    // on malformed input: broken UTF-16 becomes U+FFFD, invalid UTF-8 bytes
    // are kept as they are.
    static MemIniFile fromBytes(const std::string& bytes);
    // The whole file: mark, then every section followed by an empty line,
    // every line ended by a single LF, in the encoding the file was read in.
    std::string toBytes() const;
    Encoding encoding() const { return encoding_; }

    // Every section name in file order, duplicates included.
    std::vector<std::string> ReadSections() const;
    // The keys of the first matching section in file order, duplicates
    // included; lines without "=" are not entries and are left out.
    std::vector<std::string> ReadSection(const std::string& section) const;

    // UTF-8 value of the first matching key in the first matching section.
    std::optional<std::string> ReadString(const std::string& section,
                                          const std::string& key) const;
    // Missing or not a number per numfmt::StrToInt gives def.
    int32_t ReadInteger(const std::string& section, const std::string& key,
                        int32_t def) const;
    // Missing, not a number, or not finite per numfmt::StrToFloat gives def.
    double ReadFloat(const std::string& section, const std::string& key, double def,
                     const std::string& decimalSep) const;

    // Replaces the first matching entry in place (spelled as key is now) or
    // appends to the section, creating the section last if need be. Key and
    // value are stored as given; they are expected to hold no line breaks and
    // the key no "=".
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void WriteFloat(const std::string& section, const std::string& key, double value,
                    const std::string& decimalSep);

private:
    struct Section {
        std::string name;                // as first read or written
        std::vector<std::string> lines;  // trimmed; entries held as key=value
    };

    const Section* findSection(const std::string& name) const;
    Section* findSection(const std::string& name);

    Encoding encoding_ = Encoding::Utf8;
    std::vector<Section> sections_;
};

enum class LoadStatus { Missing, Loaded, Unreadable };

struct LoadResult {
    LoadStatus status;
    MemIniFile file;  // empty unless Loaded
};

// Far beyond any settings file the program writes; a larger file would stall
// start-up and close for seconds and is treated as unreadable.
inline constexpr long long kMaxFileSize = 1 << 20;

// Missing only when the path does not exist (ENOENT); a path that exists but
// is not a readable regular file, or is larger than kMaxFileSize, is
// Unreadable. Never throws.
LoadResult loadFile(const std::string& path);

// Writes the whole file to the file the user has at path, and returns whether
// it now holds the new bytes. Never throws.
//  - A symbolic link is followed to the file it names (a dangling one to the
//    file it would name, which is created).
//  - A file the user cannot write, or one without any write permission bit
//    (root included), is left untouched.
//  - Where the directory can take a new file, a temporary beside the file is
//    written, synced and renamed over it, so a reader sees either the old
//    file or the new one. The replacement keeps the old file's mode and
//    owner; a new file gets the mode the umask allows.
//  - Where only the file itself is writable, it is rewritten in place, its
//    room reserved first so that a full disk leaves the old content.
//  - A file that already holds exactly these bytes is left as it is.
//  - A temporary left behind by a process killed while saving is removed by
//    the next save of the same file.
bool saveFile(const std::string& path, const MemIniFile& file);

}  // namespace ini
