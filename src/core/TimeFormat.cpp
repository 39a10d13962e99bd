/*
 * Splits a Qt time format into literal runs, clock fields, AM/PM fields and dropped letter runs,
 * then rebuilds it from the kept fields. tokenize merges neighbouring literal text, quoted or not,
 * into one token and marks whether it holds words. clockFormat gathers the literal text since the
 * last kept field and decides, when the next field comes, how much of it survives. Literal text
 * before the first or after the last kept field never reaches the output.
 */
#include "TimeFormat.h"

#include <vector>

namespace timefmt {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

enum class Kind { Literal, Clock, AmPm, Dropped };

struct Token {
    Kind kind;
    std::string text;        // as written in the format, quotes included
    bool hasLetters = false;  // a literal holding words rather than separators
};

std::vector<Token> tokenize(const std::string& f)
{
    std::vector<Token> tokens;
    // Extends the trailing literal token or starts one, so unquoted separators and quoted text
    // next to each other end up in a single token.
    auto literal = [&]() -> Token& {
        if (tokens.empty() || tokens.back().kind != Kind::Literal)
            tokens.push_back({Kind::Literal, {}});
        return tokens.back();
    };
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        if (c == '\'') {
            // Quoted text up to the closing quote; '' inside stands for a quote.
            std::size_t j = i + 1;
            // Two quotes with nothing between them stand for one quote outside quoted text; they
            // are kept as written.
            if (j < f.size() && f[j] == '\'') {
                literal().text += "''";
                i = j + 1;
                continue;
            }
            while (j < f.size()) {
                if (f[j] == '\'' && j + 1 < f.size() && f[j + 1] == '\'')
                    j += 2;
                else if (f[j] == '\'')
                    break;
                else
                    ++j;
            }
            Token& t = literal();
            // The bound on f.size() covers an unclosed quote, where j stops at the end of the
            // format.
            for (std::size_t k = i + 1; k < j && k < f.size(); ++k)
                if (isAsciiLetter(f[k]) || static_cast<unsigned char>(f[k]) >= 0x80)
                    t.hasLetters = true;
            t.text += f.substr(i, j + 1 - i);
            // An unclosed quote gets its closing quote here, so "'abc" is emitted as "'abc'".
            if (j >= f.size())
                t.text += '\'';
            i = j + 1;
        } else if (isAsciiLetter(c)) {
            std::size_t j = i;
            while (j < f.size() && f[j] == c)
                ++j;
            std::string run = f.substr(i, j - i);
            Kind kind = Kind::Dropped;
            if (c == 'h' || c == 'H' || c == 'm' || c == 's') {
                kind = Kind::Clock;
            } else if (c == 'A' || c == 'a') {
                kind = Kind::AmPm;
                // Repetition is dropped for AM/PM fields: "aa" becomes "a", and "AAP" becomes
                // "AP".
                run = std::string(1, c);
                // "AP" and "ap" are one field.
                if (j < f.size() && (f[j] == 'P' || f[j] == 'p'))
                    run += f[j++];
            }
            tokens.push_back({kind, run});
            i = j;
        } else {
            // Any byte of a multi-byte character counts as a word: the
            // scripts that put words between the fields are not ASCII.
            Token& t = literal();
            if (static_cast<unsigned char>(c) >= 0x80)
                t.hasLetters = true;
            t.text += c;
            ++i;
        }
    }
    return tokens;
}

}  // namespace

std::string clockFormat(const std::string& localeFormat)
{
    const std::vector<Token> tokens = tokenize(localeFormat);
    std::string out;
    const Token* lastKept = nullptr;
    std::string between;  // literal text since the last kept field
    bool betweenHasLetters = false;
    bool hour = false, minute = false, second = false;
    for (const Token& t : tokens) {
        if (t.kind == Kind::Literal) {
            between += t.text;
            betweenHasLetters = betweenHasLetters || t.hasLetters;
            continue;
        }
        if (t.kind == Kind::Dropped)
            continue;
        if (lastKept) {
            // Between two clock fields the literal passes unchanged, quoted words included. On any
            // other side of an AM/PM field, a literal containing words shrinks to one space.
            if (t.kind == Kind::Clock && lastKept->kind == Kind::Clock)
                out += between;
            else if (!between.empty())
                out += betweenHasLetters ? std::string(" ") : between;
        }
        out += t.text;
        lastKept = &t;
        between.clear();
        betweenHasLetters = false;
        if (t.kind == Kind::Clock) {
            // Each clock run repeats one letter, so its first letter names the field.
            const char c = t.text.front();
            hour = hour || c == 'h' || c == 'H';
            minute = minute || c == 'm';
            second = second || c == 's';
        }
    }
    // "h:mm AP" has no second field, so the result is "H:mm:ss".
    return hour && minute && second ? out : std::string("H:mm:ss");
}

}  // namespace timefmt
