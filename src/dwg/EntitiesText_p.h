#pragma once
// Private to the reader: the part TEXT and ATTRIB share (format description
// §20.4.3), for the text decoders and for INSERT, which hands over its
// attributes after itself.

#include "dwg/Entities_p.h"

namespace dwg {

struct TextData {
    double elevation = 0;
    drawing::Point2 first, second;
    bool hasSecond = false;
    Point3 normal{0, 0, 1};
    double oblique = 0, rotation = 0, height = 0, widthFactor = 1;
    std::string value;
    int generation = 0, hJustify = 0, vJustify = 0;
};

bool readTextData(Decoder& d, Object& o, TextData& t);
// ATTRIB's and ATTDEF's own fields after the text part; `invisible` from
// its flags, `tag` (where asked for) its tag, empty for a multi-line one.
bool readAttribTail(Decoder& d, Object& o, bool& invisible, std::string* tag = nullptr);
// Hands a TEXT or ATTRIB over; `style` is its text style's handle.
void emitText(Decoder& d, Object& o, const TextData& t, std::uint64_t style);

}  // namespace dwg
