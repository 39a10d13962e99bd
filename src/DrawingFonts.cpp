/*
 * Builds and caches one QFont per family, bold and italic, at the fixed layout size, falling back
 * to the plain sans for an empty or uninstalled family; advance and descent fetch the face through
 * face() and divide its metrics by the cap height, so results are in cap heights.
 */
#include "DrawingFonts.h"

#include <QFontDatabase>

const DrawingFonts::Face& DrawingFonts::face(const drawing::FontFace& f) const
{
    const auto key = std::make_tuple(f.family, f.bold, f.italic);
    auto it = faces_.find(key);
    if (it != faces_.end())
        return it->second;
    Face face;
    const QString family = QString::fromStdString(f.family);
    if (!family.isEmpty() && QFontDatabase::hasFamily(family)) {
        face.font.setFamily(family);
    } else {
        face.font.setFamily(QStringLiteral("Sans Serif"));
        face.font.setStyleHint(QFont::SansSerif);
    }
    face.font.setPixelSize(kLayoutPixels);
    face.font.setBold(f.bold);
    face.font.setItalic(f.italic);
    face.metrics = std::make_unique<QFontMetricsF>(face.font);
    const double cap = face.metrics->capHeight();
    // A font reporting no cap height takes 70 of its 100 pixels, so the divisions below never
    // divide by zero.
    face.capHeight = cap > 0 ? cap : 0.7 * kLayoutPixels;
    return faces_.emplace(key, std::move(face)).first->second;
}

double DrawingFonts::advance(const drawing::FontFace& f, std::string_view utf8) const
{
    const Face& x = face(f);
    const QString s = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // E.g. an advance of 350 font pixels over a cap height of 70 gives 5.
    return x.metrics->horizontalAdvance(s) / x.capHeight;
}

double DrawingFonts::descent(const drawing::FontFace& f) const
{
    const Face& x = face(f);
    return x.metrics->descent() / x.capHeight;
}
