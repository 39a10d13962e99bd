// Fuzz target: the settings file as the window reads, edits and saves it.
//
// Input: [separator][edits][file bytes]
//   separator  one byte; 0..6 pick a decimal separator a locale uses, 7 (mod
//              8) reads a custom one: a length byte (1..8) and that many bytes
//   edits      a count byte (0..7), then per edit a kind byte, a key byte and
//              eight value bytes
//   file       the rest, read as a settings file
//
// Properties (a broken one aborts):
// - saving is stable: the bytes written, read back and written again, are the
//   same bytes, in the same encoding;
// - a save keeps every entry: each section, key and value read from the
//   rewritten bytes is the one read before, as text and as a number;
// - a value written is read back: an integer exactly, a finite float as the
//   same 15-digit text, a NaN or infinity (or a double whose 15 digits round
//   past the largest double) as missing;
// - number texts are stable: a value read from text and written again reads
//   back to the same text.

#include "IniFile.h"
#include "NumFormat.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz_settings: %s%s%s\n", what, detail.empty() ? "" : ": ",
                 detail.c_str());
    std::abort();
}

void require(bool ok, const char* what, const std::string& detail = {}) {
    if (!ok) broken(what, detail);
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    std::string bytes(std::size_t n) {
        std::string out;
        while (n-- && p_ < end_) out += static_cast<char>(*p_++);
        return out;
    }
    template <typename T> T value() {
        const std::string b = bytes(sizeof(T));
        T v{};
        std::memcpy(&v, b.data(), b.size());
        return v;
    }
    std::string rest() { return bytes(static_cast<std::size_t>(end_ - p_)); }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp, min;
        if (c < 0x80) { ++i; continue; }
        if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07, min = 0x10000;
        else return false;
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// What a locale can hand over as its decimal separator: text (a QString's
// UTF-8) that cannot be taken for part of a number or of a line.
bool usableSeparator(const std::string& s) {
    if (s.empty() || !validUtf8(s)) return false;
    for (char c : s)
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E' || c == '\r' ||
            c == '\n')
            return false;
    return true;
}

std::string separator(Input& in) {
    static const char* const kCommon[] = {".", ",", "\xD9\xAB" /* U+066B */,
                                          "\xC2\xB7" /* U+00B7 */, "'", " ", "::"};
    const std::uint8_t pick = in.byte() % 8;
    if (pick < 7) return kCommon[pick];
    std::string custom = in.bytes(in.byte() % 8 + 1u);
    return usableSeparator(custom) ? custom : ".";
}

constexpr std::int32_t kIntSentinel = -1234567;
constexpr double kFloatSentinel = -7.25e-99;

std::string show(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

bool sameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Number texts: whatever reads as a number writes back as text that reads
// to the same number.
void checkNumberText(const std::string& text, const std::string& sep) {
    if (const auto f = numfmt::StrToFloat(text, sep)) {
        require(std::isfinite(*f), "StrToFloat gave a non-finite value", text);
        const std::string once = numfmt::FloatToStr(*f, sep);
        const auto again = numfmt::StrToFloat(once, sep);
        require(again.has_value(), "FloatToStr text does not read back", text + " -> " + once);
        require(numfmt::FloatToStr(*again, sep) == once, "float text not stable", text + " -> " + once);
    }
    if (const auto i = numfmt::StrToInt(text)) {
        require(numfmt::StrToInt(std::to_string(*i)) == *i, "integer text not stable", text);
    }
}

using Entry = std::pair<std::string, std::string>;  // section, key

std::vector<Entry> entriesOf(const ini::MemIniFile& f) {
    std::vector<Entry> out;
    for (const std::string& s : f.ReadSections())
        for (const std::string& k : f.ReadSection(s)) out.emplace_back(s, k);
    return out;
}

// A save and a second save: same bytes, and every value reads as before.
void checkRewrite(const ini::MemIniFile& doc, const std::string& sep) {
    const std::string first = doc.toBytes();
    const ini::MemIniFile reread = ini::MemIniFile::fromBytes(first);
    require(reread.toBytes() == first, "second save differs from the first");
    require(reread.encoding() == doc.encoding(), "encoding changed on save");
    require(reread.ReadSections() == doc.ReadSections(), "sections changed on save");

    for (const auto& [s, k] : entriesOf(doc)) {
        require(reread.ReadSection(s) == doc.ReadSection(s), "keys changed on save", s);
        const auto before = doc.ReadString(s, k);
        require(before.has_value(), "listed key does not read", s + "/" + k);
        require(reread.ReadString(s, k) == before, "value changed on save", s + "/" + k);
        require(reread.ReadInteger(s, k, kIntSentinel) == doc.ReadInteger(s, k, kIntSentinel),
                "integer changed on save", s + "/" + k);
        const double f = doc.ReadFloat(s, k, kFloatSentinel, sep);
        require(std::isfinite(f), "ReadFloat gave a non-finite value", *before);
        require(sameDouble(reread.ReadFloat(s, k, kFloatSentinel, sep), f), "float changed on save",
                s + "/" + k);
        checkNumberText(*before, sep);
    }
}

void applyEdit(ini::MemIniFile& doc, Input& in, const std::string& sep,
               const std::vector<Entry>& targets) {
    const std::uint8_t kind = in.byte() % 4;
    const Entry& at = targets[in.byte() % targets.size()];
    const auto& [s, k] = at;
    switch (kind) {
    case 0:
    case 1: {
        const auto v = in.value<std::int32_t>();
        const std::int32_t written = kind == 0 ? v : v % 5000;  // the window's own range too
        doc.WriteInteger(s, k, written);
        require(doc.ReadInteger(s, k, kIntSentinel) == written, "integer not read back",
                std::to_string(written));
        break;
    }
    case 2:
    case 3: {
        // The window keeps the bottom panel's height as a float.
        const double v = kind == 2 ? in.value<double>() : static_cast<double>(in.value<float>());
        doc.WriteFloat(s, k, v, sep);
        const double r = doc.ReadFloat(s, k, kFloatSentinel, sep);
        if (!std::isfinite(v)) {
            require(sameDouble(r, kFloatSentinel), "non-finite float read back as a number", show(v));
            break;
        }
        const std::string text = numfmt::FloatToStr(v, sep);
        if (!numfmt::StrToFloat(text, sep)) {
            // Known and kept: the largest doubles round up at 15 digits past
            // DBL_MAX ("1.79769313486232E308"), a text the reader takes for
            // an overflow, so they read back as missing.
            require(std::fabs(v) >= 1.797693134862315e308, "float text does not read", text);
            require(sameDouble(r, kFloatSentinel), "unreadable float text read as a number", text);
            break;
        }
        require(numfmt::FloatToStr(r, sep) == text, "float not read back",
                show(v) + " wrote " + text + " read " + show(r));
        // 15 significant digits: at most half a unit in the 15th digit off,
        // a relative 5e-15 (the last digit of a subnormal is coarser).
        if (std::fabs(v) >= 2.2250738585072014e-308)
            require(std::fabs(r - v) <= 5.000001e-15 * std::fabs(v), "float read back off",
                    show(v) + " read " + show(r));
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::string sep = separator(in);
    const std::uint8_t edits = in.byte() % 8;
    std::vector<std::string> editBytes;
    for (std::uint8_t i = 0; i < edits; ++i) editBytes.push_back(in.bytes(10));
    ini::MemIniFile doc = ini::MemIniFile::fromBytes(in.rest());

    checkRewrite(doc, sep);

    // The window's own entries, an entry of a new section, and every entry
    // of the file are what edits may write to.
    std::vector<Entry> targets = {{"Form", "F1_X"},   {"Form", "F1_Y"}, {"Form", "F1_W"},
                                  {"Form", "F1_H"},   {"Form", "F1_P2H"}, {"Extra", "k"}};
    for (auto& e : entriesOf(doc)) targets.push_back(std::move(e));
    for (const std::string& b : editBytes) {
        Input edit(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
        applyEdit(doc, edit, sep, targets);
    }
    if (edits) checkRewrite(doc, sep);
    return 0;
}
