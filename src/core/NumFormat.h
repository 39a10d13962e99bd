#pragma once
// Number <-> text conversions shared by the status bar and the settings file.
// They never consult the C or C++ locale: the settings file must read the same
// on every machine, and the only separator in play is the one passed in.

#include <cstdint>
#include <optional>
#include <string>

namespace numfmt {

// Shortest text for v at 15 significant digits (as %.15g rounds), without
// trailing zeros or a dangling separator. Fixed notation while the rounded
// value lies in [1e-5, 1e15) in magnitude, otherwise mantissa + "E" + exponent
// ("1E20", "1.5E-7"). Zero of either sign is "0"; NaN, +inf and -inf are
// "NAN", "INF" and "-INF". decimalSep may be any UTF-8 text.
std::string FloatToStr(double v, const std::string& decimalSep = ".");

// Reads [+|-]digits[decimalSep digits][(E|e)[+|-]digits] with at least one
// mantissa digit. Anything else (surrounding spaces, grouping, the wrong
// separator, "NAN", "INF") and any value that overflows to infinity gives
// nullopt. A value too small for a double reads as zero of the same sign.
std::optional<double> StrToFloat(const std::string& s,
                                 const std::string& decimalSep = ".");

// Reads [+|-]decimal digits, or [+|-] then "$", "x", "X", "0x" or "0X" and
// hex digits of either case. The value, sign applied, must fit int32_t:
// "$80000000" is out of range, "-$80000000" is INT32_MIN.
std::optional<int32_t> StrToInt(const std::string& s);

}  // namespace numfmt
