// Names of the files `--layout all` writes: a layout's name comes from the
// drawing, so whatever it holds, the file lands in the output's directory,
// visible, and no layout's file takes another's place.

#include "SheetFileNames.h"

#include <gtest/gtest.h>

TEST(SheetFileNames, SafeNames)
{
    struct Row {
        const char* why;
        std::string name, safe;
    };
    const Row rows[] = {
        {"plain", "Layout1", "Layout1"},
        {"spaces and non-ASCII kept", "Plan 1 \xC3\xA9tage", "Plan 1 \xC3\xA9tage"},
        {"path separators", "../../etc/passwd", "_._.._etc_passwd"},
        {"backslash", "a\\b", "a_b"},
        {"hidden", ".profile", "_profile"},
        {"dot", ".", "_"},
        {"dot dot", "..", "_."},
        {"control characters", std::string("a\nb\tc\x7F" "d\0e", 9), "a_b_c_d_e"},
        {"empty", "", "_"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(sheetfiles::safeName(r.name), r.safe);
    }
}

TEST(SheetFileNames, LongNameCutOnACharacter)
{
    // 199 ASCII bytes and then two-byte characters: the cut at 200 would
    // split the first of them.
    const std::string name = std::string(199, 'x') + "\xC3\xA9\xC3\xA9";
    EXPECT_EQ(sheetfiles::safeName(name), std::string(199, 'x'));
    EXPECT_EQ(sheetfiles::safeName(std::string(300, 'y')), std::string(200, 'y'));
}

TEST(SheetFileNames, DistinctAfterSanitising)
{
    EXPECT_EQ(sheetfiles::distinctNames({"a/b", "a_b", "A_B", "c", "a_b~2"}),
              (std::vector<std::string>{"a_b", "a_b~2", "A_B~3", "c", "a_b~2~2"}));
}

TEST(SheetFileNames, PathBesideTheOutput)
{
    EXPECT_EQ(sheetfiles::sheetPath("out/plan.pdf", "Layout1"), "out/plan-Layout1.pdf");
    EXPECT_EQ(sheetfiles::sheetPath("plan.v2/x.png", "A"), "plan.v2/x-A.png");
    EXPECT_EQ(sheetfiles::sheetPath("/tmp/a.b.svg", "_.._etc"), "/tmp/a.b-_.._etc.svg");
    EXPECT_EQ(sheetfiles::sheetPath("dir/.png", "A"), "dir/.png-A");
}
