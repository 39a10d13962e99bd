#pragma once
// How wide a text is, asked of the font that draws it. The model lays texts
// out with these answers (word wrap, alignment, extents), and the painter
// draws with the same fonts, so what is measured is what is drawn. The
// painter side answers with the real fonts; `fallbackMetrics` answers
// without any font, for builds and tests that have none.
//
// All lengths are in units of the text height, which for drawings is the
// height of a capital letter.

#include <string>
#include <string_view>

namespace drawing {

// A font as a text asks for it: a family name ("" for the plain sans, else
// as the drawing names it, e.g. "Arial" or "romans.shx"), bold and italic.
// A family that is not installed is drawn and measured as the plain sans.
struct FontFace {
    std::string family;
    bool bold = false, italic = false;
    bool operator==(const FontFace& o) const
    {
        return family == o.family && bold == o.bold && italic == o.italic;
    }
    bool operator!=(const FontFace& o) const { return !(*this == o); }
};

class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    // The advance of `utf8` set in `face` at a capital height of 1.
    virtual double advance(const FontFace& face, std::string_view utf8) const = 0;
    // How far the face's descenders reach below the baseline, at a capital
    // height of 1.
    virtual double descent(const FontFace& face) const = 0;
};

// A fixed estimate close to a plain sans: 0.62 per narrow character, 1.0
// per wide (CJK) one, descent 0.25. Deterministic, for tests and for
// models built where no fonts are at hand.
class FallbackMetrics : public FontMetrics {
public:
    double advance(const FontFace& face, std::string_view utf8) const override;
    double descent(const FontFace& face) const override;
};

const FontMetrics& fallbackMetrics();

}  // namespace drawing
