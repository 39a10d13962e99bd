// Text of a drawing file as UTF-8: code pages by name and broken UTF-8.

#include "readers/CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, PagesByName)
{
    EXPECT_EQ(readers::iconvName("ANSI_932"), "CP932");
    EXPECT_EQ(readers::iconvName("ansi_1251"), "CP1251");
    EXPECT_EQ(readers::iconvName("DOS850"), "CP850");
    EXPECT_EQ(readers::iconvName("nonsense"), "CP1252");

    readers::CodePage sjis;
    sjis.setPage("ANSI_932");
    EXPECT_EQ(sjis.toUtf8("\x93\xfa\x96\x7b"), "日本");
    // A lead byte without its trail byte becomes one replacement character.
    EXPECT_EQ(sjis.toUtf8("A\x93"), "A\xEF\xBF\xBD");

    readers::CodePage latin;
    latin.setPage("ANSI_1252");
    EXPECT_EQ(latin.toUtf8("caf\xe9"), "café");
    latin.setUtf8(true);   // AutoCAD 2007 and later write UTF-8
    EXPECT_EQ(latin.toUtf8("café"), "café");
    EXPECT_EQ(latin.toUtf8("caf\xe9"), "caf\xEF\xBF\xBD");
}

TEST(CodePage, RepairUtf8)
{
    EXPECT_EQ(readers::repairUtf8("ok ü 日"), "ok ü 日");
    EXPECT_EQ(readers::repairUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");          // overlong
    EXPECT_EQ(readers::repairUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");   // surrogate
    EXPECT_EQ(readers::repairUtf8("\xF4\x90\x80\x80").size(), 12u);                  // beyond U+10FFFF
}
