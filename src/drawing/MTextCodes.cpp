#include "MTextCodes.h"

#include "TextCodes.h"
#include "Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace drawing {

bool SpanStyle::operator==(const SpanStyle& o) const
{
    return hasColour == o.hasColour && colour.mode == o.colour.mode && colour.value == o.colour.value &&
           height == o.height && widthFactor == o.widthFactor && oblique == o.oblique &&
           tracking == o.tracking && underline == o.underline && overline == o.overline &&
           strike == o.strike && lineAlign == o.lineAlign && face == o.face;
}

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
// ACI 0 and 256 in a \C code: the colour of the block and of the layer.
constexpr long kAciByBlock = 0;
constexpr long kAciByLayer = 256;
// Group nesting deeper than this is read as text: no drawing nests so far,
// and the stack of formats stays small whatever a file holds.
constexpr std::size_t kMaxDepth = 64;

class Reader {
public:
    Reader(std::string_view s, const SpanStyle& base) : s_(s), style_(base) { paragraphs_.emplace_back(); }

    std::vector<Paragraph> read()
    {
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '\\')
                code();
            else if (c == '{' && stack_.size() < kMaxDepth)
                stack_.push_back(style_);
            else if (c == '}' && !stack_.empty()) {
                style_ = stack_.back();
                stack_.pop_back();
            } else if (c == '\n')
                paragraph(false);
            else if (c == '\t')
                span(Span::Tab);
            else if (c == '\r')
                continue;
            else if (c == '%')
                symbol();
            else
                chars(std::string_view(&c, 1));
        }
        return std::move(paragraphs_);
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
    SpanStyle style_;
    std::vector<SpanStyle> stack_;
    std::vector<Paragraph> paragraphs_;

    Span& span(Span::Kind k)
    {
        auto& spans = paragraphs_.back().spans;
        spans.push_back(Span{k, {}, {}, '/', style_});
        return spans.back();
    }

    void chars(std::string_view text)
    {
        auto& spans = paragraphs_.back().spans;
        if (spans.empty() || spans.back().kind != Span::Chars || !(spans.back().style == style_))
            span(Span::Chars);
        spans.back().text += text;
    }

    // At a '%' just read: a %% symbol, else the '%' itself.
    void symbol()
    {
        std::string sym;
        if (const std::size_t n = symbolCode(s_, i_ - 1, sym)) {
            i_ += n - 1;
            chars(sym);
        } else {
            chars("%");
        }
    }

    void paragraph(bool columnBreak)
    {
        const std::uint8_t align = paragraphs_.back().align;
        paragraphs_.emplace_back();
        // A paragraph's settings hold for the paragraphs after it.
        paragraphs_.back().align = align;
        paragraphs_.back().columnBreak = columnBreak;
    }

    // The argument up to ';' (or the end), consumed with its ';'.
    std::string_view argument()
    {
        const std::size_t end = s_.find(';', i_);
        const std::size_t stop = end == std::string_view::npos ? s_.size() : end;
        const std::string_view a = s_.substr(i_, stop - i_);
        i_ = end == std::string_view::npos ? s_.size() : end + 1;
        return a;
    }

    // The numeric argument of \C \H \W \Q \T \A: it ends at the first
    // character that cannot belong to a number (an 'x' after it stays with
    // it where `relative` allows a factor), and a ';' is taken only when it
    // comes right after. A missing ';' must not swallow the text up to some
    // later one: "{\C1text}" colours "text".
    std::string_view numericArgument(bool relative)
    {
        const std::size_t from = i_;
        std::size_t k = i_;
        auto digits = [&] {
            const std::size_t at = k;
            while (k < s_.size() && s_[k] >= '0' && s_[k] <= '9')
                ++k;
            return k > at;
        };
        while (k < s_.size() && s_[k] == ' ')
            ++k;
        if (k < s_.size() && (s_[k] == '+' || s_[k] == '-'))
            ++k;
        bool any = digits();
        if (k < s_.size() && s_[k] == '.') {
            ++k;
            any = digits() || any;
        }
        if (!any) {
            // No number: the code takes nothing but its ';', if that follows.
            if (i_ < s_.size() && s_[i_] == ';')
                ++i_;
            return {};
        }
        // An exponent only where digits follow it ("\H2em" is 2 and "em").
        if (k + 1 < s_.size() && (s_[k] == 'e' || s_[k] == 'E')) {
            std::size_t e = k + 1;
            if (e < s_.size() && (s_[e] == '+' || s_[e] == '-'))
                ++e;
            if (e < s_.size() && s_[e] >= '0' && s_[e] <= '9') {
                k = e;
                digits();
            }
        }
        if (relative && k < s_.size() && (s_[k] == 'x' || s_[k] == 'X'))
            ++k;
        i_ = k < s_.size() && s_[k] == ';' ? k + 1 : k;
        return s_.substr(from, k - from);
    }

    static bool number(std::string_view a, double& out)
    {
        while (!a.empty() && a.front() == ' ')
            a.remove_prefix(1);
        if (!a.empty() && a.front() == '+')
            a.remove_prefix(1);
        const auto r = std::from_chars(a.data(), a.data() + a.size(), out);
        return r.ec == std::errc() && std::isfinite(out);
    }

    // \H, \W, \T: a value, or with a trailing x a factor on the current one.
    static void valueOrFactor(std::string_view a, double& value)
    {
        const bool relative = !a.empty() && (a.back() == 'x' || a.back() == 'X');
        double v = 0;
        if (!number(relative ? a.substr(0, a.size() - 1) : a, v) || v == 0)
            return;
        value = relative ? value * std::fabs(v) : std::fabs(v);
    }

    void font(std::string_view a)
    {
        FontFace face;
        std::size_t bar = a.find('|');
        face.family = std::string(a.substr(0, bar));
        while (bar != std::string_view::npos) {
            const std::size_t next = a.find('|', bar + 1);
            const std::string_view opt = a.substr(bar + 1, next == std::string_view::npos ? next : next - bar - 1);
            if (opt.size() >= 2 && opt[0] == 'b')
                face.bold = opt[1] == '1';
            else if (opt.size() >= 2 && opt[0] == 'i')
                face.italic = opt[1] == '1';
            bar = next;
        }
        // A file name (\F) names the family by its stem.
        if (const std::size_t dot = face.family.rfind('.'); dot != std::string::npos && dot > 0)
            face.family.resize(dot);
        style_.face = face;
    }

    void stack()
    {
        // Up to an unescaped ';'; "\;" and "\^" etc. stand for the character.
        std::string upper, lower;
        char kind = 0;
        bool done = false;
        while (i_ < s_.size() && !done) {
            char c = s_[i_++];
            if (c == '\\' && i_ < s_.size()) {
                c = s_[i_++];
            } else if (c == ';') {
                done = true;
                break;
            } else if (!kind && (c == '^' || c == '/' || c == '#')) {
                kind = c;
                continue;
            }
            (kind ? lower : upper) += c;
        }
        if (!kind) {
            chars(upper);
            return;
        }
        Span& sp = span(Span::Stack);
        sp.text = std::move(upper);
        sp.lower = std::move(lower);
        sp.stack = kind;
        // "1^ 2": the leading blank of a tolerance's lower part only sets it apart.
        if (kind == '^' && !sp.lower.empty() && sp.lower.front() == ' ')
            sp.lower.erase(0, 1);
    }

    void code()
    {
        if (i_ >= s_.size())
            return;
        const char c = s_[i_++];
        switch (c) {
        case 'P': case 'X': paragraph(false); return;
        case 'N': paragraph(true); return;
        case '~': chars("\xC2\xA0"); return;
        case '\\': case '{': case '}': chars(std::string_view(&c, 1)); return;
        case 'L': style_.underline = true; return;
        case 'l': style_.underline = false; return;
        case 'O': style_.overline = true; return;
        case 'o': style_.overline = false; return;
        case 'K': style_.strike = true; return;
        case 'k': style_.strike = false; return;
        case 'C': {
            double v = 0;
            if (number(numericArgument(false), v) && v >= 0 && v <= kAciByLayer) {
                const long aci = long(v);
                style_.hasColour = true;
                style_.colour = aci == kAciByBlock ? Colour{Colour::ByBlock, 0}
                                : aci == kAciByLayer ? Colour{Colour::ByLayer, 0}
                                                     : Colour{Colour::Index, std::uint32_t(aci)};
            }
            return;
        }
        case 'c': {
            double v = 0;
            if (number(argument(), v) && v >= 0) {
                // Blue in the high byte, red in the low one.
                const auto bgr = std::uint32_t(std::fmod(v, 16777216.0));
                style_.hasColour = true;
                style_.colour = {Colour::True, ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | (bgr >> 16)};
            }
            return;
        }
        case 'H': valueOrFactor(numericArgument(true), style_.height); return;
        case 'W': valueOrFactor(numericArgument(true), style_.widthFactor); return;
        case 'T': valueOrFactor(numericArgument(true), style_.tracking); return;
        case 'Q': {
            double v = 0;
            if (number(numericArgument(false), v) && std::fabs(v) < 85)
                style_.oblique = v * kDegree;
            return;
        }
        case 'A': {
            const std::string_view a = numericArgument(false);
            style_.lineAlign = !a.empty() && a[0] >= '0' && a[0] <= '2' ? std::uint8_t(a[0] - '0') : 0;
            return;
        }
        case 'f': case 'F': font(argument()); return;
        case 'p': {
            const std::string_view a = argument();
            // Comma-separated settings; q<l|c|r|j|d> is the alignment.
            for (std::size_t k = 0; k + 1 < a.size(); ++k) {
                if (a[k] == 'q' && (k == 0 || a[k - 1] == ',' || a[k - 1] == 'x')) {
                    static constexpr std::string_view kAligns = "lcrjd";
                    const std::size_t at = kAligns.find(a[k + 1]);
                    if (at != std::string_view::npos)
                        paragraphs_.back().align = std::uint8_t(at + 1);
                }
            }
            return;
        }
        case 'S': stack(); return;
        case 'U': {
            if (i_ + 5 <= s_.size() && s_[i_] == '+') {
                std::uint32_t cp = 0;
                const auto r = std::from_chars(s_.data() + i_ + 1, s_.data() + i_ + 5, cp, 16);
                if (r.ec == std::errc() && r.ptr == s_.data() + i_ + 5 && cp != 0) {
                    i_ += 5;
                    std::string u;
                    appendUtf8(u, cp);
                    chars(u);
                    return;
                }
            }
            break;
        }
        default: break;
        }
        const char raw[2] = {'\\', c};
        chars(std::string_view(raw, 2));
    }
};

}  // namespace

std::vector<Paragraph> parseMText(std::string_view formatted, const SpanStyle& base)
{
    return Reader(formatted, base).read();
}

}  // namespace drawing
