#pragma once
// MTEXT's inline formatting codes read into paragraphs of uniformly
// formatted spans, ready to be laid out. Codes read:
//   \P new paragraph, \N column break, \~ non-breaking space, \\ \{ \} the
//   character itself, { } a group that restores the format at its end,
//   \C<aci>; \c<bgr>; colour, \H<h>; \H<k>x; absolute and relative height,
//   \W width factor, \Q oblique degrees, \T tracking, \A<0|1|2>; the line's
//   vertical alignment, \L \l \O \o \K \k under-, over- and strike-through
//   lines on and off, \S<upper>[^/#]<lower>; stacked parts, \f \F font
//   (family|b1|i1|...), \p...; paragraph settings (alignment q), \U+XXXX,
//   and TEXT's symbols %%d %%p %%c %%% %%nnn.
// The numbers of \C \H \W \Q \T \A end where a number does, and their ';'
// may be left out. Unknown codes are shown as written; a code cut off at the
// end is dropped.

#include "Entities.h"
#include "FontMetrics.h"

#include <string>
#include <string_view>
#include <vector>

namespace drawing {

struct SpanStyle {
    bool hasColour = false;   // false: the entity's colour
    Colour colour;
    double height = 1;        // capital height, drawing units
    double widthFactor = 1;
    double oblique = 0;       // radians, slanting to the right
    double tracking = 1;      // factor on the character spacing
    bool underline = false, overline = false, strike = false;
    std::uint8_t lineAlign = 0;   // \A: 0 bottom (baseline), 1 middle, 2 top
    FontFace face;
    bool operator==(const SpanStyle& o) const;
};

struct Span {
    enum Kind : std::uint8_t { Chars, Stack, Tab };
    Kind kind = Chars;
    std::string text;    // Chars: UTF-8 (U+00A0 for \~); Stack: the upper part
    std::string lower;   // Stack: the lower part
    char stack = '/';    // '/' over a bar, '#' beside a slash, '^' over each other without bar
    SpanStyle style;
};

struct Paragraph {
    // 0 as the attachment says; 1 left, 2 centre, 3 right, 4 justified,
    // 5 distributed (\pq l c r j d).
    std::uint8_t align = 0;
    bool columnBreak = false;   // starts in the next column (\N)
    std::vector<Span> spans;
};

// The paragraphs of `formatted`, with `base` as the format outside every
// group. Always at least one paragraph.
std::vector<Paragraph> parseMText(std::string_view formatted, const SpanStyle& base);

}  // namespace drawing
