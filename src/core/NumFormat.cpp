#include "NumFormat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace numfmt {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exponent digits may be arbitrarily long; anything past a billion is already
// far outside double's range, so saturating there keeps the arithmetic safe.
long long saturatingDecimal(const std::string& s, std::size_t from, std::size_t to) {
    constexpr long long cap = 1000000000LL;
    long long v = 0;
    for (std::size_t i = from; i < to; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > cap) return cap;
    }
    return v;
}

}  // namespace

std::string FloatToStr(double v, const std::string& decimalSep) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    if (v == 0) return "0";  // also catches -0.0, which must not print a sign

    // to_chars is locale-free, so a "," locale cannot leak into the result.
    // Scientific with 14 decimals is exactly the 15-digit rounding of %.15g,
    // and its exponent is that of the rounded value, which is what decides
    // between fixed and scientific below.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v),
                                   std::chars_format::scientific, 14);
    std::string digits;
    const char* p = buf;
    for (; p != res.ptr && *p != 'e'; ++p)
        if (isDigit(*p)) digits += *p;
    int exp = 0;
    bool expNeg = false;
    if (p != res.ptr) ++p;  // 'e'
    if (p != res.ptr && (*p == '-' || *p == '+')) expNeg = (*p++ == '-');
    for (; p != res.ptr; ++p) exp = exp * 10 + (*p - '0');
    if (expNeg) exp = -exp;

    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = v < 0 ? "-" : "";
    if (exp >= -5 && exp < 15) {
        if (exp >= 0) {
            const auto intLen = static_cast<std::size_t>(exp) + 1;
            if (digits.size() <= intLen) {
                out += digits;
                out.append(intLen - digits.size(), '0');
            } else {
                out += digits.substr(0, intLen);
                out += decimalSep;
                out += digits.substr(intLen);
            }
        } else {
            out += '0';
            out += decimalSep;
            out.append(static_cast<std::size_t>(-exp - 1), '0');
            out += digits;
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += decimalSep;
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exp);
    }
    return out;
}

std::optional<double> StrToFloat(const std::string& s, const std::string& decimalSep) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = (s[i++] == '-');

    const std::size_t intFrom = i;
    while (i < n && isDigit(s[i])) ++i;
    const std::size_t intTo = i;
    std::size_t fracFrom = i, fracTo = i;
    if (!decimalSep.empty() && s.compare(i, decimalSep.size(), decimalSep) == 0) {
        i += decimalSep.size();
        fracFrom = i;
        while (i < n && isDigit(s[i])) ++i;
        fracTo = i;
    }
    if (intTo == intFrom && fracTo == fracFrom) return std::nullopt;

    bool expNeg = false;
    std::size_t expFrom = i, expTo = i;
    if (i < n && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) expNeg = (s[i++] == '-');
        expFrom = i;
        while (i < n && isDigit(s[i])) ++i;
        expTo = i;
        if (expTo == expFrom) return std::nullopt;
    }
    if (i != n) return std::nullopt;

    // Rebuild in the one form from_chars accepts, whatever the separator was.
    std::string canon = s.substr(intFrom, intTo - intFrom);
    if (canon.empty()) canon = "0";
    if (fracTo > fracFrom) canon += '.' + s.substr(fracFrom, fracTo - fracFrom);
    if (expTo > expFrom) {
        canon += expNeg ? "e-" : "e";
        canon += s.substr(expFrom, expTo - expFrom);
    }

    double value = 0;
    const auto res = std::from_chars(canon.data(), canon.data() + canon.size(), value,
                                     std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Either past DBL_MAX or below the smallest subnormal. Which one follows
        // from the power of ten of the leading significant digit.
        long long lead = 0;
        bool found = false;
        for (std::size_t k = intFrom; k < intTo && !found; ++k)
            if (s[k] != '0') {
                lead = static_cast<long long>(intTo - k) - 1;
                found = true;
            }
        for (std::size_t k = fracFrom; k < fracTo && !found; ++k)
            if (s[k] != '0') {
                lead = -static_cast<long long>(k - fracFrom) - 1;
                found = true;
            }
        const long long e = saturatingDecimal(s, expFrom, expTo);
        lead += expNeg ? -e : e;
        if (lead > 0) return std::nullopt;
        value = 0;
    } else if (res.ec != std::errc() || res.ptr != canon.data() + canon.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::optional<int32_t> StrToInt(const std::string& s) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = (s[i++] == '-');

    int base = 10;
    if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        i += 1;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == n) return std::nullopt;

    // The magnitude is checked digit by digit against what int32_t can hold
    // with this sign, so neither long inputs nor INT32_MIN can overflow.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : std::numeric_limits<int32_t>::max();
    int64_t magnitude = 0;
    for (; i < n; ++i) {
        const int d = base == 16 ? hexValue(s[i]) : (isDigit(s[i]) ? s[i] - '0' : -1);
        if (d < 0) return std::nullopt;
        magnitude = magnitude * base + d;
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace numfmt
