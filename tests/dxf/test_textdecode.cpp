// Strings as Unicode: code pages and caret escapes.

#include "dxf/TextDecode.h"

#include <gtest/gtest.h>

// The caret escapes are the only codes the reader resolves: the rest of a
// text's markup is the layout's (tests/drawing/test_mtext_codes.cpp).
TEST(DxfText, CaretEscapesAndNothingElse)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"line feed and tab", "A^JB^IC", "A\nB\tC"},
        {"caret blank is a caret", "x^ y", "x^y"},
        {"first and last control", "^@^_", "\0\x1F"s},
        {"caret before a character outside @.._", "2^3 a^a", "2^3 a^a"},
        {"caret at the end", "end^", "end^"},
        {"markup stays as written", "\\U+00B0 %%d \\P{\\H2;x}", "\\U+00B0 %%d \\P{\\H2;x}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dxf::resolveCarets(c.in), c.out) << c.name;
}

TEST(DxfText, CodePages)
{
    EXPECT_EQ(dxf::iconvName("ANSI_932"), "CP932");
    EXPECT_EQ(dxf::iconvName("ansi_1251"), "CP1251");
    EXPECT_EQ(dxf::iconvName("DOS850"), "CP850");
    EXPECT_EQ(dxf::iconvName("nonsense"), "CP1252");

    dxf::CodePage sjis;
    sjis.setPage("ANSI_932");
    EXPECT_EQ(sjis.toUtf8("\x93\xfa\x96\x7b"), "日本");
    // A lead byte without its trail byte becomes one replacement character.
    EXPECT_EQ(sjis.toUtf8("A\x93"), "A\xEF\xBF\xBD");

    dxf::CodePage latin;
    latin.setPage("ANSI_1252");
    EXPECT_EQ(latin.toUtf8("caf\xe9"), "café");
    latin.setUtf8(true);   // AutoCAD 2007 and later write UTF-8
    EXPECT_EQ(latin.toUtf8("café"), "café");
    EXPECT_EQ(latin.toUtf8("caf\xe9"), "caf\xEF\xBF\xBD");
}

TEST(DxfText, RepairUtf8)
{
    EXPECT_EQ(dxf::repairUtf8("ok ü 日"), "ok ü 日");
    EXPECT_EQ(dxf::repairUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");          // overlong
    EXPECT_EQ(dxf::repairUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");   // surrogate
    EXPECT_EQ(dxf::repairUtf8("\xF4\x90\x80\x80").size(), 12u);                  // beyond U+10FFFF
}
