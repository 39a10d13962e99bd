/*
 * Tests the settings store the window uses. MemIniFile decodes bytes as UTF-8 or as UTF-16 in
 * either byte order and looks up sections and keys without regard to case. It writes back with
 * "\n" line ends, a blank line after each section and a byte order mark, replacing values in place
 * and appending new keys at the end of their section. loadFile and saveFile are exercised on real
 * files in a temporary directory: missing versus unreadable files, the size limit, replacement
 * through a temporary file, in-place rewrite, symbolic links, owner and mode. Permission cases run
 * in a child that Unprivileged.h switches to an ordinary user.
 */
#include "IniFile.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ini::Encoding;
using ini::LoadStatus;
using ini::MemIniFile;

// Every document written as UTF-8 starts with these bytes, even an empty one, as the first fixture
// row shows.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kFffd = "\xEF\xBF\xBD";  // U+FFFD

// Encodes UTF-16 code units as bytes in the chosen order and adds no byte order mark; callers put
// U+FEFF in front themselves. Surrogates are passed through as given, which lets the malformed
// cases build lone or reversed halves.
std::string utf16(std::u16string_view units, bool littleEndian) {
    std::string out;
    for (char16_t u : units) {
        // For the unit 0x20AC, lo is 0xAC and hi is 0x20, so little endian writes AC 20 and big
        // endian writes 20 AC.
        const char lo = static_cast<char>(u & 0xFF);
        const char hi = static_cast<char>(u >> 8);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    }
    return out;
}
std::string le(std::u16string_view units) { return utf16(units, true); }
std::string be(std::u16string_view units) { return utf16(units, false); }

// ------------------------------------------------- the window's settings

// Each row is a settings file as the program may find it: what the window
// reads from it, what a save without changes writes, and what a save after
// the window stores its five values writes.
struct FixtureCase {
    const char* name;
    std::string input;
    // The decimal separator handed to ReadFloat and WriteFloat. Under "," a value written with "."
    // does not parse, as the DotUnderCommaSeparator row shows.
    const char* decimalSep;
    Encoding encoding;
    // Expected results of the four integer reads, which fall back to 0, 0, 320 and 240 when a key
    // is missing or does not parse.
    int32_t x, y, w, h;
    double p2h;
    // rewritten is toBytes() straight after fromBytes; saved is toBytes() after the five writes.
    std::string rewritten;
    std::string saved;
};

// Lets gtest print a failing parameter by its name instead of dumping its bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

// The section every fixture uses. Lookups fold case, so [form] and [FORM] also match it.
const char* const kSection = "Form";

class IniFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(IniFixture, ReadsValues) {
    const auto& c = GetParam();
    const MemIniFile f = MemIniFile::fromBytes(c.input);
    EXPECT_EQ(f.encoding(), c.encoding);
    // The defaults passed here are what the rows expect for missing, empty, non-numeric or
    // out-of-range values: F1_W reads 320 for "abc", for "" and for $80000000.
    EXPECT_EQ(f.ReadInteger(kSection, "F1_X", 0), c.x);
    EXPECT_EQ(f.ReadInteger(kSection, "F1_Y", 0), c.y);
    EXPECT_EQ(f.ReadInteger(kSection, "F1_W", 320), c.w);
    EXPECT_EQ(f.ReadInteger(kSection, "F1_H", 240), c.h);
    // Exact equality on a double is meant: the parsed text must give the same double as the
    // literal, and 1E999 or NAN fall back to 40.
    EXPECT_EQ(f.ReadFloat(kSection, "F1_P2H", 40.0, c.decimalSep), c.p2h);
}

TEST_P(IniFixture, RewritesUnchanged) {
    const auto& c = GetParam();
    // A load and save with no writes still normalises the text. Line ends become "\n", comment
    // lines and lines before the first section are dropped, and spaces around names are trimmed. A
    // blank line closes each section, UTF-8 input gains the mark, and UTF-16 input keeps its byte
    // order.
    EXPECT_EQ(MemIniFile::fromBytes(c.input).toBytes(), c.rewritten);
}

TEST_P(IniFixture, SavesTheFiveValues) {
    const auto& c = GetParam();
    MemIniFile f = MemIniFile::fromBytes(c.input);
    // A key already present is replaced on its own line, in the spelling the write uses, so f1_x
    // becomes F1_X. Only the first of duplicated keys or sections is touched. A missing key is
    // appended at the end of the section in write order, and a missing section is added after all
    // the others.
    f.WriteInteger(kSection, "F1_X", c.x);
    f.WriteInteger(kSection, "F1_Y", c.y);
    f.WriteInteger(kSection, "F1_W", c.w);
    f.WriteInteger(kSection, "F1_H", c.h);
    // WriteFloat writes 40.0 as 40, and writes 52.5 as 52,5 under ",".
    f.WriteFloat(kSection, "F1_P2H", c.p2h, c.decimalSep);
    EXPECT_EQ(f.toBytes(), c.saved);
}

// Each row runs through all three tests above and is named by its name field. HexSizes shows that
// integers accept both 0x and $ prefixes: 0x200 and $200 both read as 512 and are saved in
// decimal. In DotUnderCommaSeparator, "52.5" is no number under ",", so 40 is read and then
// written over it. The UTF-16 rows carry non-ASCII text, including a character outside the basic
// plane, unchanged through read and write.
INSTANTIATE_TEST_SUITE_P(
    Ini, IniFixture,
    ::testing::Values(
        FixtureCase{"NoContent", "", ".", Encoding::Utf8, 0, 0, 320, 240, 40.0, kBom,
                    kBom + "[Form]\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"Utf8MarkNotDoubled", kBom + "[Form]\nF1_W=1024\n", ".", Encoding::Utf8,
                    0, 0, 1024, 240, 40.0, kBom + "[Form]\nF1_W=1024\n\n",
                    kBom + "[Form]\nF1_W=1024\nF1_X=0\nF1_Y=0\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"LettersInWidth", "[Form]\nF1_X=10\nF1_W=abc\n", ".", Encoding::Utf8,
                    10, 0, 320, 240, 40.0, kBom + "[Form]\nF1_X=10\nF1_W=abc\n\n",
                    kBom + "[Form]\nF1_X=10\nF1_W=320\nF1_Y=0\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"EmptyWidth", "[Form]\nF1_W=\n", ".", Encoding::Utf8,
                    0, 0, 320, 240, 40.0, kBom + "[Form]\nF1_W=\n\n",
                    kBom + "[Form]\nF1_W=320\nF1_X=0\nF1_Y=0\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"WidthOutOfRange", "[Form]\nF1_W=$80000000\n", ".", Encoding::Utf8,
                    0, 0, 320, 240, 40.0, kBom + "[Form]\nF1_W=$80000000\n\n",
                    kBom + "[Form]\nF1_W=320\nF1_X=0\nF1_Y=0\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"HexSizes", "[Form]\nF1_W=0x200\nF1_H=$200\n", ".", Encoding::Utf8,
                    0, 0, 512, 512, 40.0, kBom + "[Form]\nF1_W=0x200\nF1_H=$200\n\n",
                    kBom + "[Form]\nF1_W=512\nF1_H=512\nF1_X=0\nF1_Y=0\nF1_P2H=40\n\n"},
        FixtureCase{"LowerCaseSectionAndKeys", "[form]\nf1_x=5\nf1_y=6\nf1_p2h=52.5\n", ".",
                    Encoding::Utf8, 5, 6, 320, 240, 52.5,
                    kBom + "[form]\nf1_x=5\nf1_y=6\nf1_p2h=52.5\n\n",
                    kBom + "[form]\nF1_X=5\nF1_Y=6\nF1_P2H=52.5\nF1_W=320\nF1_H=240\n\n"},
        FixtureCase{"CommentLinesDropped",
                    "; saved by the viewer\n[Form]\n;F1_X=99\n  ; F1_Y=99\nF1_X=7\n", ".",
                    Encoding::Utf8, 7, 0, 320, 240, 40.0, kBom + "[Form]\nF1_X=7\n\n",
                    kBom + "[Form]\nF1_X=7\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"WhiteSpaceTrimmedAndPreambleDropped",
                    "F1_X=99\n\n \t[ Form ]\t\n  F1_X = 8  \n\tF1_Y\t=\t9\n   \n", ".",
                    Encoding::Utf8, 8, 9, 320, 240, 40.0, kBom + "[Form]\nF1_X=8\nF1_Y=9\n\n",
                    kBom + "[Form]\nF1_X=8\nF1_Y=9\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"Utf16LittleEndian",
                    le(u"\uFEFF[Form]\r\nF1_X=10\r\nTitle=Gr\u00FC\u00DFe \u20AC \U0001D11E\r\nF1_W=800\r\n"),
                    ".", Encoding::Utf16LE, 10, 0, 800, 240, 40.0,
                    le(u"\uFEFF[Form]\nF1_X=10\nTitle=Gr\u00FC\u00DFe \u20AC \U0001D11E\nF1_W=800\n\n"),
                    le(u"\uFEFF[Form]\nF1_X=10\nTitle=Gr\u00FC\u00DFe \u20AC \U0001D11E\nF1_W=800\n"
                       u"F1_Y=0\nF1_H=240\nF1_P2H=40\n\n")},
        FixtureCase{"Utf16BigEndian",
                    be(u"\uFEFF[Form]\r\nNote=\u00E9t\u00E9 \u4E2D\r\nF1_H=300\r\nF1_P2H=52.5\r\n"),
                    ".", Encoding::Utf16BE, 0, 0, 320, 300, 52.5,
                    be(u"\uFEFF[Form]\nNote=\u00E9t\u00E9 \u4E2D\nF1_H=300\nF1_P2H=52.5\n\n"),
                    be(u"\uFEFF[Form]\nNote=\u00E9t\u00E9 \u4E2D\nF1_H=300\nF1_P2H=52.5\n"
                       u"F1_X=0\nF1_Y=0\nF1_W=320\n\n")},
        FixtureCase{"DotUnderCommaSeparator", "[Form]\nF1_P2H=52.5\n", ",", Encoding::Utf8,
                    0, 0, 320, 240, 40.0, kBom + "[Form]\nF1_P2H=52.5\n\n",
                    kBom + "[Form]\nF1_P2H=40\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\n\n"},
        FixtureCase{"CommaUnderCommaSeparator", "[Form]\nF1_P2H=52,5\n", ",", Encoding::Utf8,
                    0, 0, 320, 240, 52.5, kBom + "[Form]\nF1_P2H=52,5\n\n",
                    kBom + "[Form]\nF1_P2H=52,5\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\n\n"},
        FixtureCase{"UnknownSectionsAndKeysKeptInPlace",
                    "[Before]\nb=1\n[Form]\nF1_X=1\nZoom=3\nfree text\n[After]\na=2\n", ".",
                    Encoding::Utf8, 1, 0, 320, 240, 40.0,
                    kBom + "[Before]\nb=1\n\n[Form]\nF1_X=1\nZoom=3\nfree text\n\n[After]\na=2\n\n",
                    kBom + "[Before]\nb=1\n\n[Form]\nF1_X=1\nZoom=3\nfree text\nF1_Y=0\nF1_W=320\n"
                           "F1_H=240\nF1_P2H=40\n\n[After]\na=2\n\n"},
        FixtureCase{"SectionMissingIsAddedLast", "[Other]\nk=v\n", ".", Encoding::Utf8,
                    0, 0, 320, 240, 40.0, kBom + "[Other]\nk=v\n\n",
                    kBom + "[Other]\nk=v\n\n[Form]\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"DuplicatedKeysFirstCounts", "[Form]\nf1_x=1\nF1_X=2\n", ".", Encoding::Utf8,
                    1, 0, 320, 240, 40.0, kBom + "[Form]\nf1_x=1\nF1_X=2\n\n",
                    kBom + "[Form]\nF1_X=1\nF1_X=2\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"DuplicatedSectionFirstCounts",
                    "[Form]\nF1_X=1\n[Other]\nk=v\n[FORM]\nF1_X=2\nF1_Y=3\n", ".", Encoding::Utf8,
                    1, 0, 320, 240, 40.0,
                    kBom + "[Form]\nF1_X=1\n\n[Other]\nk=v\n\n[FORM]\nF1_X=2\nF1_Y=3\n\n",
                    kBom + "[Form]\nF1_X=1\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"
                           "[Other]\nk=v\n\n[FORM]\nF1_X=2\nF1_Y=3\n\n"},
        FixtureCase{"CrLineEnds", "[Form]\rF1_X=3\rF1_Y=4\r", ".", Encoding::Utf8,
                    3, 4, 320, 240, 40.0, kBom + "[Form]\nF1_X=3\nF1_Y=4\n\n",
                    kBom + "[Form]\nF1_X=3\nF1_Y=4\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"CrLfLineEndsNoFinalEnd", "[Form]\r\nF1_X=3\r\n\r\nF1_Y=4", ".", Encoding::Utf8,
                    3, 4, 320, 240, 40.0, kBom + "[Form]\nF1_X=3\nF1_Y=4\n\n",
                    kBom + "[Form]\nF1_X=3\nF1_Y=4\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"MixedLineEnds", "[Form]\n\rF1_X=3\r\r\nF1_Y=4\n\nF1_W=500", ".",
                    Encoding::Utf8, 3, 4, 500, 240, 40.0, kBom + "[Form]\nF1_X=3\nF1_Y=4\nF1_W=500\n\n",
                    kBom + "[Form]\nF1_X=3\nF1_Y=4\nF1_W=500\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"NegativePosition", "[Form]\nF1_X=-120\nF1_Y=-5\n", ".", Encoding::Utf8,
                    -120, -5, 320, 240, 40.0, kBom + "[Form]\nF1_X=-120\nF1_Y=-5\n\n",
                    kBom + "[Form]\nF1_X=-120\nF1_Y=-5\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"},
        FixtureCase{"HeightWholeNumber", "[Form]\nF1_P2H=40\n", ".", Encoding::Utf8,
                    0, 0, 320, 240, 40.0, kBom + "[Form]\nF1_P2H=40\n\n",
                    kBom + "[Form]\nF1_P2H=40\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\n\n"},
        FixtureCase{"HeightWithFraction", "[Form]\nF1_P2H=52.5\n", ".", Encoding::Utf8,
                    0, 0, 320, 240, 52.5, kBom + "[Form]\nF1_P2H=52.5\n\n",
                    kBom + "[Form]\nF1_P2H=52.5\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\n\n"},
        FixtureCase{"HeightOverflowCountsAsMissing", "[Form]\nF1_P2H=1E999\n", ".", Encoding::Utf8,
                    0, 0, 320, 240, 40.0, kBom + "[Form]\nF1_P2H=1E999\n\n",
                    kBom + "[Form]\nF1_P2H=40\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\n\n"},
        FixtureCase{"HeightNaNCountsAsMissing", "[Form]\nF1_P2H=NAN\n", ".", Encoding::Utf8,
                    0, 0, 320, 240, 40.0, kBom + "[Form]\nF1_P2H=NAN\n\n",
                    kBom + "[Form]\nF1_P2H=40\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A hand-edited file: comment, odd case and spacing, free text, another section.
TEST(IniWrite, ReplacesInPlaceAndAppendsToSection) {
    // Section and key are matched regardless of case and of the spaces around them, and the hex
    // value reads as 512.
    MemIniFile f = MemIniFile::fromBytes("; c\n[form]\n f1_w = 0x200 \nfoo\n[Other]\nk=v\n");
    EXPECT_EQ(f.ReadInteger("FORM", "F1_W", 320), 512);
    // Replacing F1_W rewrites its line in the write's spelling and without the spaces. The new
    // F1_X goes after the free text "foo", at the end of [form] and before [Other], and the
    // comment line before the section is dropped.
    f.WriteInteger("Form", "F1_W", 512);
    f.WriteInteger("Form", "F1_X", 0);
    EXPECT_EQ(f.toBytes(), kBom + "[form]\nF1_W=512\nfoo\nF1_X=0\n\n[Other]\nk=v\n\n");
}

TEST(IniWrite, NewSectionKeepsItsFirstSpelling) {
    // A default-constructed document is empty and writes only the UTF-8 mark.
    MemIniFile f;
    EXPECT_EQ(f.toBytes(), kBom);
    // Later writes spelled FORM and form go into the section first created as Form. INT32_MIN is
    // written in full, and -0.0 is written as 0.
    f.WriteString("Form", "a", "1");
    f.WriteString("FORM", "b", "2");
    f.WriteInteger("form", "min", INT32_MIN);
    f.WriteFloat("Form", "zero", -0.0, ".");
    EXPECT_EQ(f.toBytes(), kBom + "[Form]\na=1\nb=2\nmin=-2147483648\nzero=0\n\n");
}

TEST(IniWrite, Utf16DocumentEncodesWrittenText) {
    // A document loaded from a big-endian mark alone is UTF-16BE, so every later write is
    // converted from UTF-8 when saved.
    MemIniFile f = MemIniFile::fromBytes(be(u"\uFEFF"));
    // U+20AC and U+1D11E (a surrogate pair) are carried over; a stray byte,
    // an overlong "/" and an encoded surrogate are not UTF-8 and must not
    // turn into characters or unpaired surrogates: each byte becomes U+FFFD.
    f.WriteString("S", "k", "\xE2\x82\xAC\xF0\x9D\x84\x9E|\xFF|\xE0\x80\xAF|\xED\xA0\x80");
    // When read back, each invalid byte stays one U+FFFD, so a three-byte overlong form gives
    // three replacement characters, not one.
    EXPECT_EQ(f.toBytes(), be(u"\uFEFF[S]\nk=\u20AC\U0001D11E|\uFFFD|\uFFFD\uFFFD\uFFFD|"
                              u"\uFFFD\uFFFD\uFFFD\n\n"));
    EXPECT_EQ(MemIniFile::fromBytes(f.toBytes()).ReadString("S", "k"),
              "\xE2\x82\xAC\xF0\x9D\x84\x9E|" + kFffd + "|" + kFffd + kFffd + kFffd + "|" +
                  kFffd + kFffd + kFffd);
}

// ------------------------------------------------------- lookup semantics

struct LookupCase {
    const char* name;
    const char* section;
    const char* key;
    // nullopt means the key is absent, which is different from an empty value.
    std::optional<std::string> expected;
};

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, ReadString) {
    const auto& c = GetParam();
    // A line without "=" is no key, and "[a]b" is no section header because text follows the
    // bracket. "=anon" is a key with an empty name, and "[]" is a section with an empty name.
    const MemIniFile f = MemIniFile::fromBytes(
        "[S]\nk=v\nempty=\nexpr=a=b\nnoequals\n[a]b\n[T]\n=anon\n[]\nk=nameless\n");
    EXPECT_EQ(f.ReadString(c.section, c.key), c.expected);
}

// A line is split at its first "=", so expr reads "a=b".
INSTANTIATE_TEST_SUITE_P(
    Ini, IniLookup,
    ::testing::Values(LookupCase{"Plain", "S", "k", "v"},
                      LookupCase{"CaseFolded", "s", "K", "v"},
                      LookupCase{"EmptyValueIsPresent", "S", "empty", ""},
                      LookupCase{"ValueKeepsLaterEquals", "S", "expr", "a=b"},
                      LookupCase{"LineWithoutEqualsIsNoKey", "S", "noequals", std::nullopt},
                      LookupCase{"BracketTextInsideLineIsNoSection", "a", "k", std::nullopt},
                      LookupCase{"MissingKey", "S", "missing", std::nullopt},
                      LookupCase{"MissingSection", "X", "k", std::nullopt},
                      LookupCase{"EmptyKey", "T", "", "anon"},
                      LookupCase{"EmptySectionName", "", "k", "nameless"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniLookup, ListsSectionsAndKeysInFileOrder) {
    // ReadSections lists every header as spelled, including case-folded duplicates. ReadSection
    // lists the keys of the first matching section in file order, skipping lines without "=" but
    // keeping duplicate and empty keys.
    const MemIniFile f = MemIniFile::fromBytes(
        "[S]\nk=v\nnoequals\nK=dup\n=anon\n[]\nx=1\n[s]\nlater=2\n");
    EXPECT_EQ(f.ReadSections(), (std::vector<std::string>{"S", "", "s"}));
    // The first of two case-folded duplicates is the section looked in.
    EXPECT_EQ(f.ReadSection("s"), (std::vector<std::string>{"k", "K", ""}));
    EXPECT_EQ(f.ReadSection(""), (std::vector<std::string>{"x"}));
    // An absent section gives an empty list rather than an error.
    EXPECT_EQ(f.ReadSection("missing"), (std::vector<std::string>{}));
}

// ---------------------------------------------------------- broken input

struct MalformedCase {
    const char* name;
    std::string input;
    std::optional<std::string> value;  // of [s] k
    // toBytes() of the decoded document: UTF-16 input is written back in its own byte order with
    // the bad units replaced.
    std::string rewritten;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class IniMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(IniMalformed, DecodesWithoutFailing) {
    const auto& c = GetParam();
    const MemIniFile f = MemIniFile::fromBytes(c.input);
    // Broken UTF-16 never fails the load. Each unpaired or reversed surrogate and each trailing
    // odd byte becomes one U+FFFD, and a valid pair right after a lone high half is still decoded.
    EXPECT_EQ(f.ReadString("s", "k"), c.value);
    EXPECT_EQ(f.toBytes(), c.rewritten);
}

// When the mark is followed by a single byte there is no whole unit, so nothing is decoded and
// only the mark is written back. UTF-8 input is not checked, so invalid bytes are read and
// rewritten unchanged. Control characters, NUL included, are trimmed like spaces; the explicit
// length 11 is needed because the literal holds a NUL.
INSTANTIATE_TEST_SUITE_P(
    Ini, IniMalformed,
    ::testing::Values(
        MalformedCase{"OddByteCount", le(u"\uFEFF[s]\nk=a") + "\x41", "a" + kFffd,
                      le(u"\uFEFF[s]\nk=a\uFFFD\n\n")},
        MalformedCase{"MarkAndOneByte", "\xFF\xFE\x41", std::nullopt, "\xFF\xFE"},
        MalformedCase{"LoneHighSurrogate", le(u"\uFEFF[s]\nk=a\xD800" u"b\n"), "a" + kFffd + "b",
                      le(u"\uFEFF[s]\nk=a\uFFFDb\n\n")},
        MalformedCase{"LoneLowSurrogate", be(u"\uFEFF[s]\nk=a\xDC00" u"b\n"), "a" + kFffd + "b",
                      be(u"\uFEFF[s]\nk=a\uFFFDb\n\n")},
        MalformedCase{"HighSurrogateAtEnd", le(u"\uFEFF[s]\nk=a\xD800"), "a" + kFffd,
                      le(u"\uFEFF[s]\nk=a\uFFFD\n\n")},
        MalformedCase{"HighSurrogateBeforeOddByte", le(u"\uFEFF[s]\nk=a\xD800") + "\xDC",
                      "a" + kFffd + kFffd, le(u"\uFEFF[s]\nk=a\uFFFD\uFFFD\n\n")},
        MalformedCase{"ReversedPair", le(u"\uFEFF[s]\nk=\xDC00\xD800"), kFffd + kFffd,
                      le(u"\uFEFF[s]\nk=\uFFFD\uFFFD\n\n")},
        MalformedCase{"HighThenValidPair", le(u"\uFEFF[s]\nk=\xD800\xD834\xDD1E"),
                      kFffd + "\xF0\x9D\x84\x9E", le(u"\uFEFF[s]\nk=\uFFFD\U0001D11E\n\n")},
        MalformedCase{"InvalidUtf8KeptAsIs", "[s]\nk=\xFF\xC0\x80x\xE2\x82\n",
                      "\xFF\xC0\x80x\xE2\x82", kBom + "[s]\nk=\xFF\xC0\x80x\xE2\x82\n\n"},
        MalformedCase{"ControlCharactersTrimmed", std::string("[s]\n\x01k=v\0\x1F\n", 11), "v",
                      kBom + "[s]\nk=v\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ file access

class TempDir {
public:
    // mkdtemp fills in the X's inside the string's own buffer. If it fails, path_ stays empty, and
    // SetUp turns that into a failed test.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "initest.XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Some tests leave the directory read-only or owned by another user, so owner permissions are
    // added back first to let remove_all empty it. Errors go to ec so that a failed removal does
    // not throw from the destructor.
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) {
            fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
            fs::remove_all(path_, ec);
        }
    }
    const fs::path& path() const { return path_; }
    // Names are sorted so that tests can compare the directory's contents regardless of iteration
    // order, for example to show that no temporary was left.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

// Binary mode keeps "\r" and NUL bytes exactly as given.
void writeRaw(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string readRaw(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// lstat looks at a link itself, not at its target; a failed call leaves the zero-initialised
// struct.
struct stat statOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

// A small document whose bytes every save below writes.
MemIniFile newContent() {
    MemIniFile f;
    f.WriteInteger("Form", "F1_W", 2);
    return f;
}
// The exact bytes newContent() serialises to, compared after each save.
const std::string kNewBytes = kBom + "[Form]\nF1_W=2\n\n";

class IniFileAccess : public ::testing::Test {
protected:
    // Stops the test early if the temporary directory could not be made.
    void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
    TempDir dir;
};

TEST_F(IniFileAccess, LoadReadsExistingFile) {
    writeRaw(dir.path() / "v.ini", le(u"\uFEFF[Form]\r\nF1_W=640\r\n"));
    const auto r = ini::loadFile((dir.path() / "v.ini").string());
    ASSERT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_EQ(r.file.encoding(), Encoding::Utf16LE);
    EXPECT_EQ(r.file.ReadInteger("Form", "F1_W", 320), 640);
}

TEST_F(IniFileAccess, LoadTellsMissingFromUnreadable) {
    writeRaw(dir.path() / "plain", "x");
    // A missing parent directory also counts as Missing, while a directory, or a path under a
    // regular file, is Unreadable.
    EXPECT_EQ(ini::loadFile((dir.path() / "absent.ini").string()).status, LoadStatus::Missing);
    EXPECT_EQ(ini::loadFile((dir.path() / "no/such/dir/v.ini").string()).status, LoadStatus::Missing);
    EXPECT_EQ(ini::loadFile(dir.path().string()).status, LoadStatus::Unreadable);
    EXPECT_EQ(ini::loadFile((dir.path() / "plain/v.ini").string()).status, LoadStatus::Unreadable);
}

// A FIFO would block a plain open until a writer appears.
TEST_F(IniFileAccess, LoadRejectsFifoWithoutBlocking) {
    const auto fifo = dir.path() / "v.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The status must come back Unreadable without any writer ever opening the FIFO.
    EXPECT_EQ(ini::loadFile(fifo.string()).status, LoadStatus::Unreadable);
}

TEST_F(IniFileAccess, LoadUnreadableWithoutPermission) {
    const auto p = dir.path() / "v.ini";
    writeRaw(p, "[Form]\nF1_W=640\n");
    // Mode 000 only stops a user who is not root, so the check runs in an unprivileged child after
    // the directory and the file are handed to it.
    fs::permissions(p, fs::perms::none);
    ASSERT_TRUE(unprivileged::giveTo(dir.path()) && unprivileged::giveTo(p));
    const int width = unprivileged::run([&] {
        const auto r = ini::loadFile(p.string());
        // The result travels back as the child's exit code. An Unreadable load must still give an
        // empty document whose read returns the default 32, and any other status returns 1.
        return r.status == LoadStatus::Unreadable ? r.file.ReadInteger("Form", "F1_W", 32) : 1;
    });
    EXPECT_EQ(width, 32);
}

// A settings file is a few hundred bytes; anything beyond 1 MiB is not one,
// and reading it whole would stall the start. Sparse files cost no disk.
TEST_F(IniFileAccess, LoadRefusesFilesOverOneMebibyte) {
    struct Row { const char* name; off_t size; LoadStatus status; };
    // resize_file extends the file with a hole, so 194 MB costs no disk space. The first row shows
    // that exactly 1 MiB is still accepted.
    for (const Row& r : {Row{"exactly 1 MiB", 1048576, LoadStatus::Loaded},
                         Row{"one byte more", 1048577, LoadStatus::Unreadable},
                         Row{"194 MB", 194000000, LoadStatus::Unreadable}}) {
        const auto p = dir.path() / "v.ini";
        writeRaw(p, "[Form]\nF1_W=640\n");
        fs::resize_file(p, static_cast<std::uintmax_t>(r.size));
        const auto loaded = ini::loadFile(p.string());
        EXPECT_EQ(loaded.status, r.status) << r.name;
        // A refused file gives an empty document, so the read falls back to 320.
        EXPECT_EQ(loaded.file.ReadInteger("Form", "F1_W", 320), r.status == LoadStatus::Loaded ? 640 : 320)
            << r.name;
    }
}

TEST_F(IniFileAccess, SaveCreatesFileAndLeavesNoTemporary) {
    const auto p = dir.path() / "v.ini";
    MemIniFile f;
    f.WriteInteger("Form", "F1_W", 640);
    ASSERT_TRUE(ini::saveFile(p.string(), f));
    EXPECT_EQ(readRaw(p), f.toBytes());
    // Only v.ini remains, so the save left no temporary behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"v.ini"});
}

TEST_F(IniFileAccess, SaveReplacesOldContentKeepingItsMode) {
    const auto p = dir.path() / "v.ini";
    writeRaw(p, "[Form]\nF1_W=1\nold tail that is longer than the new content\n");
    // This mode, 0640, must survive the replacement.
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    MemIniFile f = ini::loadFile(p.string()).file;
    f.WriteInteger("Form", "F1_W", 2);
    ASSERT_TRUE(ini::saveFile(p.string(), f));
    // The free-text line that the store does not recognise stays in its section after the rewrite.
    EXPECT_EQ(readRaw(p), kBom + "[Form]\nF1_W=2\nold tail that is longer than the new content\n\n");
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"v.ini"});
}

TEST_F(IniFileAccess, SaveOfTheBytesAlreadyThereLeavesTheFileAlone) {
    const auto p = dir.path() / "v.ini";
    MemIniFile f;
    f.WriteInteger("Form", "F1_W", 640);
    ASSERT_TRUE(ini::saveFile(p.string(), f));
    struct stat before {};
    ASSERT_EQ(::stat(p.c_str(), &before), 0);
    // The same bytes: the file is not replaced (a replacement has a new inode).
    ASSERT_TRUE(ini::saveFile(p.string(), ini::loadFile(p.string()).file));
    struct stat same {};
    ASSERT_EQ(::stat(p.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino);
    EXPECT_EQ(readRaw(p), kBom + "[Form]\nF1_W=640\n\n");
    // Other bytes, even of the same length, replace it.
    f.WriteInteger("Form", "F1_W", 641);
    ASSERT_TRUE(ini::saveFile(p.string(), f));
    struct stat changed {};
    ASSERT_EQ(::stat(p.c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino);
    EXPECT_EQ(readRaw(p), kBom + "[Form]\nF1_W=641\n\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"v.ini"});
}

TEST_F(IniFileAccess, SaveIntoMissingDirectoryFails) {
    MemIniFile f;
    f.WriteInteger("Form", "F1_W", 2);
    // saveFile reports failure and creates nothing, not even the missing directory.
    EXPECT_FALSE(ini::saveFile((dir.path() / "no/v.ini").string(), f));
    EXPECT_TRUE(dir.entries().empty());
}

// The rename fails after the temporary was written, so this checks the
// clean-up path even when running as root.
TEST_F(IniFileAccess, SaveOverDirectoryFailsAndRemovesTemporary) {
    const auto p = dir.path() / "v.ini";
    // A non-empty directory under the target's name makes the final rename fail.
    fs::create_directory(p);
    writeRaw(p / "inside", "keep");
    MemIniFile f;
    f.WriteInteger("Form", "F1_W", 2);
    EXPECT_FALSE(ini::saveFile(p.string(), f));
    // Only the directory remains: the temporary that was written is removed, and the directory's
    // contents are untouched.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"v.ini"});
    EXPECT_EQ(readRaw(p / "inside"), "keep");
}

// The case where an in-place write would pass unnoticed: the old file is
// replaced, not rewritten, so a reader holding it open or a hard link to it
// still sees the complete old content.
TEST_F(IniFileAccess, SaveReplacesTheFileRatherThanRewritingIt) {
    const auto p = dir.path() / "v.ini";
    writeRaw(p, "old content");
    // The hard link keeps the old inode reachable, so its content after the save shows whether the
    // file was replaced or rewritten.
    fs::create_hard_link(p, dir.path() / "held");
    const ino_t before = statOf(p).st_ino;
    ASSERT_TRUE(ini::saveFile(p.string(), newContent()));
    EXPECT_EQ(readRaw(p), kNewBytes);
    EXPECT_NE(statOf(p).st_ino, before);
    EXPECT_EQ(readRaw(dir.path() / "held"), "old content");
}

TEST_F(IniFileAccess, SaveWritesThroughSymbolicLinks) {
    fs::create_directories(dir.path() / "real");
    struct Row { const char* name; const char* link; const char* target; bool targetExists; };
    // The save goes through each link rather than over it. The link stays a link with the same
    // target text, and the file it points to gets the new bytes, even when that file did not exist
    // before.
    for (const Row& r : {Row{"relative link", "v.ini", "real/settings.ini", true},
                         Row{"dangling link", "w.ini", "real/absent.ini", false},
                         Row{"link to a link", "x.ini", "w.ini", true}}) {
        const auto link = dir.path() / r.link;
        if (r.targetExists && !fs::exists(dir.path() / r.target)) writeRaw(dir.path() / r.target, "old");
        fs::create_symlink(r.target, link);
        ASSERT_TRUE(ini::saveFile(link.string(), newContent())) << r.name;
        EXPECT_TRUE(fs::is_symlink(link)) << r.name;
        EXPECT_EQ(fs::read_symlink(link), r.target) << r.name;
        EXPECT_EQ(readRaw(link), kNewBytes) << r.name;
    }
    EXPECT_EQ(readRaw(dir.path() / "real/absent.ini"), kNewBytes);
    EXPECT_EQ(readRaw(dir.path() / "real/settings.ini"), kNewBytes);
}

TEST_F(IniFileAccess, SaveThroughALinkLoopFails) {
    // The two links point at each other, so resolving either never reaches a file; the save must
    // fail and create nothing.
    fs::create_symlink("b.ini", dir.path() / "a.ini");
    fs::create_symlink("a.ini", dir.path() / "b.ini");
    EXPECT_FALSE(ini::saveFile((dir.path() / "a.ini").string(), newContent()));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.ini", "b.ini"}));
}

// Read-only by the permission bits: left alone by the user who owns the file
// and by root alike, whether or not the directory is writable.
TEST_F(IniFileAccess, SaveLeavesAReadOnlyFileUntouched) {
    const auto p = dir.path() / "v.ini";
    struct Row { const char* name; bool inProcess; fs::perms dirPerms; };
    // The current user runs in process, which is root when the tests run as root. The unprivileged
    // child runs once with a writable directory and once with a read-only one. In every row the
    // file keeps its bytes and mode 0440, and no temporary remains.
    for (const Row& r : {Row{"as the current user", true, fs::perms::owner_all},
                         Row{"unprivileged", false, fs::perms::owner_all},
                         Row{"unprivileged, directory read-only", false,
                             fs::perms::owner_read | fs::perms::owner_exec}}) {
        writeRaw(p, "old");
        fs::permissions(p, fs::perms::owner_read | fs::perms::group_read);
        ASSERT_TRUE(unprivileged::giveTo(dir.path()) && unprivileged::giveTo(p));
        fs::permissions(dir.path(), r.dirPerms);
        const bool saved = r.inProcess ? ini::saveFile(p.string(), newContent())
                                    : unprivileged::run([&] { return ini::saveFile(p.string(), newContent()); }) != 0;
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_FALSE(saved) << r.name;
        EXPECT_EQ(readRaw(p), "old") << r.name;
        EXPECT_EQ(statOf(p).st_mode & 07777, 0440u) << r.name;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"v.ini"}) << r.name;
        // Owner write is added back so that the next row's writeRaw can overwrite the file.
        fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
    }
}

// The user may write the file but not the directory: there is no room for a
// temporary, so the file itself is rewritten, shorter or longer than before.
TEST_F(IniFileAccess, SaveRewritesInPlaceWhenOnlyTheFileIsWritable) {
    const auto p = dir.path() / "v.ini";
    // One old content is longer and one shorter than the new bytes, so the in-place rewrite has to
    // both shrink and grow the file.
    for (const char* old : {"[Form]\nF1_W=1\nold tail that is longer than the new content\n", "x"}) {
        writeRaw(p, old);
        const ino_t before = statOf(p).st_ino;
        ASSERT_TRUE(unprivileged::giveTo(dir.path()) && unprivileged::giveTo(p));
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        // The child's exit code is saveFile's result, 1 for true.
        const int saved = unprivileged::run([&] { return ini::saveFile(p.string(), newContent()); });
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_EQ(saved, 1) << old;
        EXPECT_EQ(readRaw(p), kNewBytes) << old;
        // An unchanged inode shows that the file was rewritten, not replaced.
        EXPECT_EQ(statOf(p).st_ino, before) << old;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"v.ini"}) << old;
    }
}

// Neither the file nor its directory takes a write: the old file stays.
TEST_F(IniFileAccess, SaveIntoUnwritableDirectoryLeavesOldFile) {
    const auto p = dir.path() / "v.ini";
    writeRaw(p, "old");
    ASSERT_TRUE(unprivileged::giveTo(dir.path()));  // the file stays root's when run as root
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // When not run as root the file is made read-only as well. As root the file stays root's, and
    // the unprivileged child cannot write it either.
    if (::geteuid() != 0) fs::permissions(p, fs::perms::owner_read);
    const int saved = unprivileged::run([&] { return ini::saveFile(p.string(), newContent()); });
    fs::permissions(dir.path(), fs::perms::owner_all);
    // 0 means saveFile returned false in the child; -1 would mean the child could not take the
    // unprivileged identity.
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(readRaw(p), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"v.ini"});
}

TEST_F(IniFileAccess, NewFileTakesTheModeTheUmaskAllows) {
    ASSERT_TRUE(unprivileged::giveTo(dir.path()));
    struct Row { const char* name; mode_t umask; mode_t mode; };
    // A new file takes 0666 with the umask bits cleared: 022 gives 0644 and 077 gives 0600.
    for (const Row& r : {Row{"022", 022, 0644}, Row{"027", 027, 0640}, Row{"077", 077, 0600},
                         Row{"002", 002, 0664}}) {
        const auto p = dir.path() / (std::string("v") + r.name + ".ini");
        const int saved = unprivileged::run([&] { return ini::saveFile(p.string(), newContent()); }, r.umask);
        EXPECT_EQ(saved, 1) << r.name;
        EXPECT_EQ(statOf(p).st_mode & 07777, r.mode) << r.name;
    }
}

// Root saving a user's file (say, under sudo) leaves it the user's.
TEST_F(IniFileAccess, ReplacementKeepsOwnerAndMode) {
    const auto p = dir.path() / "v.ini";
    writeRaw(p, "old");
    // Mode 0604 on a file owned by the unprivileged user: when this runs as root, the replacement
    // must keep that owner, group and mode.
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ASSERT_TRUE(unprivileged::giveTo(p));
    const struct stat before = statOf(p);
    ASSERT_TRUE(ini::saveFile(p.string(), newContent()));
    const struct stat after = statOf(p);
    EXPECT_EQ(readRaw(p), kNewBytes);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0604u);
}

// A save killed between creating and renaming its temporary leaves it; the
// next save of the same file removes it, but never a temporary another
// running save still holds, nor a file that only looks like one.
TEST_F(IniFileAccess, SaveRemovesTemporariesOfKilledSaves) {
    const auto p = dir.path() / "v.ini";
    // Only v.ini.tmp- followed by exactly six letters or digits counts as a leftover of this
    // file's saves. Shorter or longer suffixes, other suffixes and another file's temporaries are
    // kept.
    for (const char* name : {"v.ini.tmp-a1B2c3", "v.ini.tmp-zzzzzz", "v.ini.tmp-held00", "v.ini.tmp-abc",
                             "v.ini.tmp-abc1234", "v.ini.backup", "v.ini.XyZ123", "w.ini.tmp-a1B2c3"})
        writeRaw(dir.path() / name, "x");
    // An exclusive flock stands for a save still running; the locked temporary is left in place,
    // so tmp-held00 survives.
    const int held = ::open((dir.path() / "v.ini.tmp-held00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(ini::saveFile(p.string(), newContent()));
    ::close(held);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"v.ini", "v.ini.XyZ123", "v.ini.backup",
                                                       "v.ini.tmp-abc", "v.ini.tmp-abc1234",
                                                       "v.ini.tmp-held00", "w.ini.tmp-a1B2c3"}));
}

}  // namespace
