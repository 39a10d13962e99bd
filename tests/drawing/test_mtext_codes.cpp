// MTEXT's inline codes read into paragraphs and spans: each code's effect
// on the text and its format, and what a cut-off or unknown code leaves;
// TEXT's own codes likewise.

#include "MTextCodes.h"
#include "TextCodes.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace drawing;

namespace {

// One line per span: its kind, text and the format fields that differ
// from the base; paragraphs separated by "|" lines.
std::string describe(const std::vector<Paragraph>& ps)
{
    // A default style is the reference: a format field is printed only where it differs from it,
    // so each expected string names just what the codes changed, and a height that returns to the
    // base, as \H0.5x after \H2 does, prints nothing.
    const SpanStyle base;
    std::ostringstream o;
    // Every paragraph after the first is preceded by a "|" line, which also says "column" when
    // that paragraph was opened by a column break rather than a paragraph break.
    for (std::size_t i = 0; i < ps.size(); ++i) {
        if (i)
            o << "| " << (ps[i].columnBreak ? "column " : "") << "\n";
        // Alignment prints only when not zero; in the rows \pqc gives 2 and \pqr gives 3, and \pqr
        // sets the whole paragraph it sits in, including the text before it.
        if (ps[i].align)
            o << "align " << int(ps[i].align) << "\n";
        for (const Span& s : ps[i].spans) {
            const SpanStyle& st = s.style;
            // A tab span carries no text; a stack span prints its upper text, the divider that
            // split it and its lower text, so the rows can tell /, # and ^ apart.
            if (s.kind == Span::Tab)
                o << "tab";
            else if (s.kind == Span::Stack)
                o << "stack '" << s.text << "' " << s.stack << " '" << s.lower << "'";
            else
                o << "'" << s.text << "'";
            // Colour prints as its mode number and value in hex; std::dec follows at once because
            // the hex flag sticks to the stream and would print every later height and factor in
            // hex.
            if (st.hasColour)
                o << " colour " << int(st.colour.mode) << ":" << std::hex << st.colour.value << std::dec;
            if (st.height != base.height)
                o << " h " << st.height;
            if (st.widthFactor != base.widthFactor)
                o << " w " << st.widthFactor;
            // Oblique is kept in radians, which is why \Q30 is expected as 0.523599 and \Q-30 as
            // -0.523599.
            if (st.oblique != base.oblique)
                o << " q " << st.oblique;
            if (st.tracking != base.tracking)
                o << " t " << st.tracking;
            if (st.underline)
                o << " under";
            if (st.overline)
                o << " over";
            if (st.strike)
                o << " strike";
            // Line alignment prints as A and its number when not zero, so \A0 leaves the span
            // bare.
            if (st.lineAlign)
                o << " A" << int(st.lineAlign);
            // A face is printed when it has a family or either flag set, so an empty family with
            // bold still shows.
            if (!st.face.family.empty() || st.face.bold || st.face.italic)
                o << " font " << st.face.family << (st.face.bold ? " bold" : "") << (st.face.italic ? " italic" : "");
            o << "\n";
        }
    }
    return o.str();
}

}  // namespace

TEST(MTextCodes, EachCodeAndWhatItLeaves)
{
    // A name for failure messages, the formatted string as stored, and the text describe() should
    // give for what parseMText makes of it.
    struct Row {
        const char* name;
        const char* formatted;
        const char* expected;
    } rows[] = {
        {"plain", "plain text", "'plain text'\n"},
        {"paragraphs", "a\\Pb\nc", "'a'\n| \n'b'\n| \n'c'\n"},
        {"column break", "a\\Nb", "'a'\n| column \n'b'\n"},
        {"literal characters", "\\\\ \\{x\\} a\\~b", "'\\ {x} a\xC2\xA0" "b'\n"},
        {"group restores the format", "{\\C1;red}black", "'red' colour 2:1\n'black'\n"},
        {"by layer and by block", "\\C256;a\\C0;b", "'a' colour 0:0\n'b' colour 1:0\n"},
        {"true colour is blue green red", "\\c255;r\\c16711680;b", "'r' colour 3:ff0000\n'b' colour 3:ff\n"},
        {"absolute and relative height", "\\H2;a\\H0.5x;b{\\H3x;c}d", "'a' h 2\n'b'\n'c' h 3\n'd'\n"},
        {"width oblique tracking", "\\W2;\\Q90;\\T1.5;x", "'x' w 2 t 1.5\n"},
        {"oblique in degrees", "\\Q30;x", "'x' q 0.523599\n"},
        {"under over strike", "\\Lu\\l\\Oo\\o\\Kk\\kn", "'u' under\n'o' over\n'k' strike\n'n'\n"},
        {"stacked fractions", "\\S1/2;\\S3#4;\\S+0.1^ -0.2;",
         "stack '1' / '2'\nstack '3' # '4'\nstack '+0.1' ^ '-0.2'\n"},
        {"stack with escaped characters", "\\S1\\/2/3\\;;", "stack '1/2' / '3;'\n"},
        {"stack without divider is text", "\\Sab;c", "'abc'\n"},
        {"line alignment", "\\A1;m\\A2;t\\A0;b", "'m' A1\n't' A2\n'b'\n"},
        {"font family with bold and italic", "\\fArial|b1|i1|c0|p34;x\\Fromans.shx;y",
         "'x' font Arial bold italic\n'y' font romans\n"},
        {"paragraph alignment holds on", "\\pxqc;a\\Pb\\pqr;c", "align 2\n'a'\n| \nalign 3\n'bc'\n"},
        {"tab", "a\tb", "'a'\ntab\n'b'\n"},
        {"unicode", "\\U+00B0x", "'\xC2\xB0x'\n"},
        {"symbols", "%%d%%p%%c%%%%%65%x", "'\xC2\xB0\xC2\xB1\xE2\x8C\x80%A%x'\n"},
        {"unknown code shown as written", "\\Zx", "'\\Zx'\n"},
        {"code cut off at the end", "ab\\", "'ab'\n"},
        {"argument cut off at the end", "ab\\H2", "'ab'\n"},
        {"unbalanced close brace shown as written", "a}b{c", "'a}bc'\n"},
        {"height without a number takes nothing", "\\Hbig;x\\H-2;y\\H0;z\\H;w", "'big;x'\n'yzw' h 2\n"},
        // Without its ';' a code's number ends where a number does; the
        // rest is text, whatever ';' comes later.
        {"colour without semicolon", "{\\C1text}\\Pa;b", "'text' colour 2:1\n| \n'a;b'\n"},
        {"height without semicolon", "\\H2.5abc;d", "'abc;d' h 2.5\n"},
        {"relative height keeps its x", "\\H2xab{\\H0.5X;c}", "'ab' h 2\n'c'\n"},
        {"width oblique tracking without semicolons", "\\W2a\\Q-30b\\T1.5c;",
         "'a' w 2\n'b' w 2 q -0.523599\n'c;' w 2 q -0.523599 t 1.5\n"},
        {"line alignment without semicolon", "\\A1middle", "'middle' A1\n"},
        {"exponent only with its digits", "\\H2em\\H1e1;x", "'em' h 2\n'x' h 10\n"},
    };
    // Every row starts from a default base style, the same one describe() compares against.
    for (const Row& r : rows)
        EXPECT_EQ(describe(parseMText(r.formatted, SpanStyle{})), r.expected) << r.name;
}

TEST(MTextCodes, DeepNestingAndLongInputStayBounded)
{
    // A hundred thousand braces, none closed, then one character.
    std::string deep(100000, '{');
    deep += "x";
    const auto ps = parseMText(deep, SpanStyle{});
    ASSERT_EQ(ps.size(), 1u);
    // Past the nesting limit a brace is shown as written.
    ASSERT_EQ(ps[0].spans.size(), 1u);
    // The first 64 braces open groups and print nothing; each of the remaining 99936 is kept as a
    // literal character, and the x adds one more.
    EXPECT_EQ(ps[0].spans[0].text.size(), 100000u - 64 + 1);
}

// TEXT entities give the same paragraphs and spans, so describe() serves here too; MTEXT codes are
// left as written, while the %% symbols, numbered characters, \U+ with four digits and the %%u,
// %%o and %%k switches are read.
TEST(TextCodes, SymbolsSwitchesAndWhatIsShownAsWritten)
{
    struct Row {
        const char* name;
        const char* formatted;
        const char* expected;
    } rows[] = {
        {"symbols", "45%%d %%p1 %%c5 100%%%", "'45\xC2\xB0 \xC2\xB1" "1 \xE2\x8C\x80" "5 100%'\n"},
        {"symbols in capitals", "%%D%%P%%C", "'\xC2\xB0\xC2\xB1\xE2\x8C\x80'\n"},
        {"characters by number", "%%065%%066", "'AB'\n"},
        {"a lone percent", "50% %%", "'50% %%'\n"},
        {"unicode", "\\U+6587\\U+5B57", "'\xE6\x96\x87\xE5\xAD\x97'\n"},
        {"unicode cut short shown as written", "\\U+12", "'\\U+12'\n"},
        {"MTEXT codes shown as written", "a\\Pb{\\H2;c}", "'a\\Pb{\\H2;c}'\n"},
        {"line switches", "%%uab%%U c%%o%%kd", "'ab' under\n' c'\n'd' over strike\n"},
        {"control characters are blanks, a line feed too", "A\tB\nC", "'A B C'\n"},
    };
    // Each row is parsed from a default base style, as in the MTEXT test.
    for (const Row& r : rows)
        EXPECT_EQ(describe(parseTextCodes(r.formatted, SpanStyle{})), r.expected) << r.name;
}
