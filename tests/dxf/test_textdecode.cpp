// Texts as Unicode: code pages, escapes and MTEXT formatting.

#include "dxf/TextDecode.h"

#include <gtest/gtest.h>

TEST(DxfText, MTextFormattingRemoved)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"{\\fArial|b1|i0;Bold} text", "Bold text"},
        {"one\\Ptwo\\Nthree", "one\ntwo\nthree"},
        {"a\\~b", "a b"},
        {"\\H2.5x;big \\C1;red \\c255;true", "big red true"},
        {"\\Lunder\\l \\Oover\\o", "under over"},
        {"1\\S1^2; and \\S3#4;", "11/2 and 3/4"},
        {"back\\\\slash \\{brace\\}", "back\\slash {brace}"},
        {"\\pxqc;centred", "centred"},
        {"unterminated \\f", "unterminated "},
        {"trailing \\", "trailing \\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dxf::stripMText(c.in), c.out) << c.in;
}

TEST(DxfText, Escapes)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"\\U+00B0", "°"},
        {"\\U+6587\\U+5B57", "文字"},
        {"\\U+12", "\\U+12"},
        {"%%D %%P %%C", "° ± ⌀"},
        {"%%uunder%%u", "under"},
        {"%%065%%066", "AB"},
        {"100%%%", "100%"},
        {"50%", "50%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dxf::resolveEscapes(c.in), c.out) << c.in;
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
