// Strings as Unicode: the caret escapes (code pages: tests/readers).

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
