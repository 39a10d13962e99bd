#pragma once
// The fonts texts are drawn in, and their widths for the model's text
// layout: one table from a text's font face to a QFont, so the layout
// measures with the very font the painter draws with. A family that is not
// installed (SHX fonts among them) is the plain sans.
//
// Not shared between threads: the reading thread and each paint make their
// own (QFont is reentrant, not thread-safe).

#include "FontMetrics.h"

#include <QFont>
#include <QFontMetricsF>

#include <map>
#include <memory>
#include <tuple>

class DrawingFonts : public drawing::FontMetrics {
public:
    // Glyphs are set at this pixel size and scaled to each text's height, so
    // one font per face serves every size and hinting never changes a width.
    static constexpr int kLayoutPixels = 100;

    struct Face {
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
        double capHeight = 1;   // in the font's pixels
    };
    const Face& face(const drawing::FontFace& f) const;

    double advance(const drawing::FontFace& face, std::string_view utf8) const override;
    double descent(const drawing::FontFace& face) const override;

private:
    mutable std::map<std::tuple<std::string, bool, bool>, Face> faces_;
};
