#pragma once
// The redraw time is shown in the locale's own long time format, cut down to
// a clock: hours, minutes, seconds, the separators between them and an AM/PM
// marker. The rest of a locale's format (its time zone, the brackets and
// commas that set the zone off, a day-period symbol the formatter does not
// know, words before the first or after the last field) is dropped.

#include <string>

namespace timefmt {

// Filters a Qt time format (UTF-8; quoted text between single quotes, ''
// for a quote). Kept: the fields h, H, m, s (any repetition) and the AM/PM
// fields (A, a, AP, ap); the literal text between two clock fields as it is;
// between an AM/PM field and a clock field only blanks and punctuation, a
// single space where the locale puts words there. Every other letter is a
// field that is dropped, with the literal text beyond the first and the last
// kept field. A format without an hour, a minute and a second field gives
// "H:mm:ss".
std::string clockFormat(const std::string& localeFormat);

}  // namespace timefmt
