#include "TextLayout.h"

#include "MTextCodes.h"
#include "TextCodes.h"
#include "Model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drawing {

namespace {

// Strokes' heights in units of the capital height, above the baseline.
constexpr double kUnderline = -0.2;
constexpr double kOverline = 1.2;
constexpr double kStrike = 0.5;
// Stacked parts: the gap between each part and the bar, in heights, and
// the baseline of a slashed fraction's upper part.
constexpr double kStackGap = 0.15;
constexpr double kSlashRaise = 0.45;
// TEXT generation flags (71).
constexpr std::uint8_t kBackwards = 2;
constexpr std::uint8_t kUpsideDown = 4;
// TEXT horizontal justifications (72) that use both points.
constexpr std::uint8_t kAligned = 3;
constexpr std::uint8_t kMiddle = 4;
constexpr std::uint8_t kFit = 5;
// MTEXT background flags (90).
constexpr std::uint32_t kBackgroundFill = 1;
constexpr std::uint32_t kBackgroundCanvas = 2;
constexpr std::uint32_t kBackgroundFrame = 16;

// CAD programs accept obliquing up to 85° either way; steeper glyphs
// would lean without limit.
constexpr double kMaxOblique = 85 * 3.14159265358979323846 / 180;

double limitedOblique(double a)
{
    return std::isfinite(a) ? std::clamp(a, -kMaxOblique, kMaxOblique) : 0;
}

FontFace styleFace(const Text& t)
{
    FontFace f{t.font, t.bold, t.italic};
    // A style names a font file; the family is its stem ("arial.ttf").
    if (const std::size_t slash = f.family.find_last_of("/\\"); slash != std::string::npos)
        f.family.erase(0, slash + 1);
    if (const std::size_t dot = f.family.rfind('.'); dot != std::string::npos && dot > 0)
        f.family.resize(dot);
    return f;
}

// A piece of a line as the layout handles it, in the frame, before the
// line is moved into place.
struct Piece {
    Span::Kind kind = Span::Chars;
    const Span* span = nullptr;
    std::string text;    // Chars: the characters
    double width = 0;    // in drawing units, width factor included
    bool space = false;  // a breakable blank
};

struct Line {
    std::vector<Piece> pieces;
    double width = 0;     // without trailing blanks
    double cap = 0;       // tallest height on the line
    std::uint8_t align = 0;
    bool columnBreak = false;
    bool paragraphEnd = false;   // the last line of its paragraph
};

class Builder {
public:
    Builder(const FontMetrics& m, LaidText& out) : m_(m), out_(out) {}

    double measure(const SpanStyle& s, std::string_view text) const
    {
        return m_.advance(s.face, text) * s.height * s.widthFactor * s.tracking;
    }

    // A stacked part's widths: upper, lower and the whole.
    struct StackSize { double upper, lower, whole; };
    StackSize stackSize(const Span& sp) const
    {
        SpanStyle small = sp.style;
        small.height *= kStackScale;
        const double u = measure(small, sp.text), l = measure(small, sp.lower);
        if (sp.stack == '#')
            return {u, l, u + l + sp.style.height * 0.5 * sp.style.widthFactor};
        return {u, l, std::max(u, l)};
    }

    // Splits paragraphs into lines at blanks so that no line is wider than
    // `wrap` unless one word is (0: no wrap).
    std::vector<Line> wrapLines(const std::vector<Paragraph>& ps, double wrap, double baseHeight) const
    {
        std::vector<Line> lines;
        for (const Paragraph& p : ps) {
            Line line;
            line.align = p.align;
            line.columnBreak = p.columnBreak;
            double x = 0;            // right end of the last piece placed
            double pending = 0;      // blanks after it, not yet counted
            std::vector<Piece> word; // the word being gathered
            double wordWidth = 0;
            std::vector<Piece> blanks;
            std::vector<Piece> pendingBlanks;   // placed blanks whose width is `pending`
            auto place = [&] {
                if (word.empty() && blanks.empty())
                    return;
                if (wrap > 0 && !line.pieces.empty() && x + pending + wordWidth > wrap * (1 + 1e-9) &&
                    !word.empty()) {
                    line.width = x;
                    lines.push_back(std::move(line));
                    line = Line{};
                    line.align = p.align;
                    x = pending = 0;
                } else {
                    for (Piece& b : pendingBlanks)
                        line.pieces.push_back(std::move(b));
                    x += pending;
                }
                pendingBlanks.clear();
                pending = 0;
                for (Piece& w : word)
                    line.pieces.push_back(std::move(w));
                x += wordWidth;
                word.clear();
                wordWidth = 0;
                for (Piece& b : blanks) {
                    pending += b.width;
                    pendingBlanks.push_back(std::move(b));
                }
                blanks.clear();
            };
            for (const Span& sp : p.spans) {
                if (sp.kind == Span::Tab) {
                    place();
                    const double stop = kTabStop * baseHeight;
                    const double to = (std::floor((x + pending) / stop + 1e-9) + 1) * stop;
                    Piece tab{Span::Tab, &sp, {}, to - x - pending, true};
                    pending += tab.width;
                    pendingBlanks.push_back(std::move(tab));
                    continue;
                }
                if (sp.kind == Span::Stack) {
                    if (!blanks.empty())
                        place();
                    const double w = stackSize(sp).whole;
                    word.push_back({Span::Stack, &sp, {}, w, false});
                    wordWidth += w;
                    continue;
                }
                std::size_t from = 0;
                while (from < sp.text.size()) {
                    const std::size_t blank = sp.text.find(' ', from);
                    if (blank == from) {
                        std::size_t to = sp.text.find_first_not_of(' ', from);
                        if (to == std::string::npos)
                            to = sp.text.size();
                        const std::string s = sp.text.substr(from, to - from);
                        blanks.push_back({Span::Chars, &sp, s, measure(sp.style, s), true});
                        from = to;
                        continue;
                    }
                    if (!blanks.empty())
                        place();
                    const std::size_t to = blank == std::string::npos ? sp.text.size() : blank;
                    const std::string s = sp.text.substr(from, to - from);
                    const double w = measure(sp.style, s);
                    word.push_back({Span::Chars, &sp, s, w, false});
                    wordWidth += w;
                    from = to;
                }
            }
            place();
            line.width = x;
            line.paragraphEnd = true;
            lines.push_back(std::move(line));
        }
        for (Line& l : lines) {
            for (const Piece& pc : l.pieces)
                l.cap = std::max(l.cap, pc.span->style.height);
            if (l.cap <= 0)
                l.cap = baseHeight;
        }
        return lines;
    }

    // Emits the pieces of `l` with its baseline at y, starting at x; each
    // blank between words `stretch` wider (justified lines).
    void emitLine(const Line& l, double x, double y, double stretch = 0)
    {
        PlacedRun* run = nullptr;   // the run being extended, if any
        const Span* runSpan = nullptr;
        for (const Piece& pc : l.pieces) {
            const SpanStyle& st = pc.span->style;
            // \A: smaller parts of the line at its bottom, middle or top.
            const double rise = st.lineAlign == 1 ? (l.cap - st.height) / 2
                                : st.lineAlign == 2 ? l.cap - st.height
                                                    : 0;
            if (pc.kind == Span::Tab) {
                x += pc.width;
                run = nullptr;
                continue;
            }
            if (pc.kind == Span::Stack) {
                stack(*pc.span, x, y + rise);
                x += pc.width;
                run = nullptr;
                continue;
            }
            if (run && runSpan && runSpan->style == st) {
                run->utf8 += pc.text;
                run->advance += pc.width / (st.height * st.widthFactor);
            } else {
                out_.runs.push_back(PlacedRun{pc.text, {x, y + rise}, st.height, st.widthFactor, st.oblique,
                                              pc.width / (st.height * st.widthFactor), st.face,
                                              st.hasColour, st.colour, st.tracking});
                run = &out_.runs.back();
                runSpan = pc.span;
            }
            const double extra = pc.space ? stretch : 0;
            decorate(st, x, x + pc.width + extra, y + rise);
            x += pc.width + extra;
            // The next word starts where the stretched blank ends, not
            // where the run's glyphs would put it.
            if (extra != 0)
                run = nullptr;
        }
    }

    // The stretch of each blank between words that makes `l` `width` wide.
    static double justify(const Line& l, double width)
    {
        int blanks = 0;
        for (const Piece& pc : l.pieces)
            blanks += pc.space && pc.kind == Span::Chars ? 1 : 0;
        return blanks > 0 && width > l.width ? (width - l.width) / blanks : 0;
    }

    void decorate(const SpanStyle& st, double x1, double x2, double y)
    {
        auto stroke = [&](double at) {
            out_.strokes.push_back({{x1, y + at * st.height}, {x2, y + at * st.height}, st.hasColour, st.colour});
        };
        if (st.underline)
            stroke(kUnderline);
        if (st.overline)
            stroke(kOverline);
        if (st.strike)
            stroke(kStrike);
    }

    void stack(const Span& sp, double x, double y)
    {
        const SpanStyle& st = sp.style;
        const StackSize size = stackSize(sp);
        const double h = st.height, s = h * kStackScale;
        auto part = [&](const std::string& text, double width, double px, double py) {
            if (text.empty())
                return;
            out_.runs.push_back(PlacedRun{text, {px, py}, s, st.widthFactor, st.oblique,
                                          width / (s * st.widthFactor), st.face, st.hasColour, st.colour,
                                          st.tracking});
        };
        if (sp.stack == '#') {
            // Upper part raised, a slash, the lower part on the baseline.
            part(sp.text, size.upper, x, y + kSlashRaise * h);
            const double sx = x + size.upper;
            out_.strokes.push_back({{sx, y - 0.1 * h}, {sx + 0.5 * h * st.widthFactor, y + 1.1 * h},
                                    st.hasColour, st.colour});
            part(sp.lower, size.lower, sx + 0.5 * h * st.widthFactor, y);
            return;
        }
        // Over each other about the middle of the capital height; a bar
        // between them for '/'.
        const double mid = y + h / 2;
        part(sp.text, size.upper, x + (size.whole - size.upper) / 2, mid + kStackGap * h);
        part(sp.lower, size.lower, x + (size.whole - size.lower) / 2, mid - kStackGap * h - s);
        if (sp.stack == '/')
            out_.strokes.push_back({{x, mid}, {x + size.whole, mid}, st.hasColour, st.colour});
    }

private:
    const FontMetrics& m_;
    LaidText& out_;
};

void finishBox(LaidText& out, const FontMetrics& m)
{
    std::optional<Bounds> box;
    double maxHeight = 0;
    for (const PlacedRun& r : out.runs) {
        const double w = r.advance * r.height * r.widthFactor;
        const double d = m.descent(r.face) * r.height;
        // Oblique glyphs lean by tan(oblique) per unit of height.
        const double lean = std::tan(r.oblique);
        const double y1 = r.origin.y - d, y2 = r.origin.y + r.height;
        include(box, r.origin.x + std::min(0.0, lean * -d), y1);
        include(box, r.origin.x + w + std::max(lean * r.height, 0.0), y2);
        include(box, r.origin.x + std::min(0.0, lean * r.height), y2);
        include(box, r.origin.x + w + std::max(0.0, lean * -d), y1);
        maxHeight = std::max(maxHeight, r.height);
    }
    for (const PlacedStroke& s : out.strokes) {
        include(box, s.a.x, s.a.y);
        include(box, s.b.x, s.b.y);
    }
    for (const Bounds& b : out.backdrop.boxes)
        include(box, b);
    out.box = box ? *box : Bounds{0, 0, 0, 0};
    out.maxHeight = maxHeight;
}

void shift(LaidText& out, double dx, double dy)
{
    for (PlacedRun& r : out.runs)
        r.origin = {r.origin.x + dx, r.origin.y + dy};
    for (PlacedStroke& s : out.strokes) {
        s.a = {s.a.x + dx, s.a.y + dy};
        s.b = {s.b.x + dx, s.b.y + dy};
    }
    for (Bounds& b : out.backdrop.boxes)
        b = {b.x1 + dx, b.y1 + dy, b.x2 + dx, b.y2 + dy};
}

void scale(LaidText& out, double kx, double ky)
{
    for (PlacedRun& r : out.runs) {
        r.origin = {r.origin.x * kx, r.origin.y * ky};
        r.widthFactor *= kx / ky;
        r.height *= ky;
    }
    for (PlacedStroke& s : out.strokes) {
        s.a = {s.a.x * kx, s.a.y * ky};
        s.b = {s.b.x * kx, s.b.y * ky};
    }
}

// TEXT and ATTRIB: one line, placed by its justifications (72, 73) on its
// points. Left on the baseline hangs on the first point, as does a text
// without a second; aligned and fit run from the first point to the second;
// the others align on the second.
LaidText layoutSingle(const Text& t, const FontMetrics& m)
{
    LaidText out;
    SpanStyle base;
    base.height = t.height;
    base.widthFactor = t.widthFactor;
    base.oblique = limitedOblique(t.oblique);
    base.face = styleFace(t);
    Builder b(m, out);
    // A line feed in the content (^J) is a blank: a TEXT has one line. The
    // lines point into the spans, which must outlive them.
    const auto spans = parseTextCodes(t.formatted, base);
    const auto lines = b.wrapLines(spans, 0, t.height);
    const std::uint8_t h72 = t.hJustify, v73 = t.vJustify;
    const double h = t.height;
    double widest = 0;
    for (const Line& l : lines)
        widest = std::max(widest, l.width);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double lw = lines[i].width;
        const std::uint8_t ha = h72 == kMiddle ? 1 : h72 >= kAligned ? 0 : h72;
        b.emitLine(lines[i], ha == 1 ? -lw / 2 : ha == 2 ? -lw : 0, -double(i) * kLineStep * h);
    }
    // The block of lines from the last one's descent to the first one's
    // capitals, placed on its alignment point.
    const double bottom = -double(lines.size() - 1) * kLineStep * h - m.descent(base.face) * h;
    double dy = 0;
    if (h72 == kMiddle)
        dy = -h / 2;
    else if (v73 == 1)
        dy = -bottom;
    else if (v73 == 2)
        dy = -(bottom + h) / 2;
    else if (v73 == 3)
        dy = -h;
    shift(out, 0, dy);

    out.origin = (h72 == 0 && v73 == 0) || !t.hasSecond ? t.first : t.second;
    out.rotation = t.rotation;
    const bool both = h72 == kAligned || h72 == kFit;
    const double dx = t.second.x - t.first.x, dy2 = t.second.y - t.first.y;
    const double length = std::hypot(dx, dy2);
    if (both && t.hasSecond && length > 0 && widest > 0 && std::isfinite(length)) {
        out.origin = t.first;
        out.rotation = std::atan2(dy2, dx);
        // Aligned: the whole text scaled to run between the points; fit:
        // only its width.
        const double k = length / widest;
        scale(out, k, h72 == kAligned ? k : 1);
    }
    if (t.generation & kBackwards)
        out.sx = -1;
    if (t.generation & kUpsideDown)
        out.sy = -1;
    finishBox(out, m);
    return out;
}

LaidText layoutMText(const Text& t, const FontMetrics& m)
{
    LaidText out;
    SpanStyle base;
    base.height = t.height;
    base.widthFactor = t.widthFactor;
    base.oblique = limitedOblique(t.oblique);
    base.face = styleFace(t);
    const auto ps = parseMText(t.formatted, base);
    const TextColumns& c = t.columns;
    const bool columns = c.type == 1 || c.type == 2;
    const double colWidth = columns && c.width > 0 ? c.width : t.referenceWidth > 0 ? t.referenceWidth : 0;
    const double gutter = columns && c.gutter > 0 ? c.gutter : 0;
    Builder b(m, out);
    const auto lines = b.wrapLines(ps, colWidth, t.height);

    // Column and baseline of each line. A column ends where its next line
    // would reach below its height (never before its first line), and at \N.
    // Dynamic columns with manual heights have their own; the others the
    // text's column height (46).
    auto columnHeight = [&](std::size_t k) {
        double hk = columns ? c.definedHeight : 0;
        if (columns && c.type == 2 && !c.autoHeight && !c.heights.empty())
            hk = k < c.heights.size() ? c.heights[k] : c.heights.back();
        return hk > 0 ? hk : std::numeric_limits<double>::infinity();
    };
    // A column kept as an MTEXT of its own is all of its text: what does
    // not fit runs on below rather than onto the next column's text.
    const std::size_t maxColumns = columns && c.linked                     ? 1
                                   : columns && c.type == 1 && c.count > 0 ? std::size_t(c.count)
                                                                           : std::numeric_limits<std::size_t>::max();
    const double spacing = t.lineSpacing > 0 && std::isfinite(t.lineSpacing) ? t.lineSpacing : 1;
    std::vector<std::size_t> colOf(lines.size());
    std::vector<double> baseline(lines.size());
    std::size_t col = 0;
    double y = 0;            // baseline of the line before, in its column
    bool first = true;       // no line in this column yet
    double prevCap = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const double step = t.lineSpacingStyle == 2 ? spacing * kLineStep * t.height
                                                    : spacing * kLineStep * std::max(prevCap, l.cap);
        double at = first ? -l.cap : y - step;
        // A line fits while its baseline lies within the column: n lines
        // take the first line's height and n − 1 pitches, as CAD programs
        // count them (not n whole pitches, which holds one line fewer).
        const bool breakHere = columns && !first && col + 1 < maxColumns &&
                               (l.columnBreak || -at > columnHeight(col) * (1 + 1e-9));
        if (breakHere) {
            ++col;
            at = -l.cap;
        }
        colOf[i] = col;
        baseline[i] = at;
        y = at;
        first = false;
        prevCap = l.cap;
    }
    const std::size_t nColumns = col + 1;

    // Each column's width: the reference width, else its widest line.
    double width = colWidth;
    if (!(width > 0))
        for (const Line& l : lines)
            width = std::max(width, l.width);
    const int column = (std::clamp<int>(t.attachment, 1, 9) - 1) % 3;
    const int row = (std::clamp<int>(t.attachment, 1, 9) - 1) / 3;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const int align = l.align == 2 ? 1 : l.align == 3 ? 2 : l.align == 0 ? column : 0;
        const double x0 = double(colOf[i]) * (width + gutter);
        // Justified lines fill the width but a paragraph's last; distributed
        // ones fill it all. Only where a width wraps them.
        const bool fills = colWidth > 0 && ((l.align == 4 && !l.paragraphEnd) || l.align == 5);
        b.emitLine(l, x0 + (align == 1 ? (width - l.width) / 2 : align == 2 ? width - l.width : 0), baseline[i],
                   fills ? Builder::justify(l, width) : 0);
    }

    // The text's box: from the top of the first line down to the lowest
    // baseline (a column with a set height reaches down to it).
    double bottom = 0;
    for (double yb : baseline)
        bottom = std::min(bottom, yb);
    std::vector<double> colBottom(nColumns, 0);
    for (std::size_t i = 0; i < lines.size(); ++i)
        colBottom[colOf[i]] = std::min(colBottom[colOf[i]], baseline[i]);
    for (std::size_t k = 0; k < nColumns; ++k) {
        const double hk = columnHeight(k);
        if (std::isfinite(hk))
            colBottom[k] = std::min(colBottom[k], -hk);
        bottom = std::min(bottom, colBottom[k]);
    }
    const double total = double(nColumns) * width + double(nColumns - 1) * gutter;

    const TextBackground& bg = t.background;
    if (bg.flags & (kBackgroundFill | kBackgroundFrame)) {
        const double scaleBg = std::isfinite(bg.scale) && bg.scale >= 1 ? bg.scale : 1.5;
        // The border reaches (scale − 1) heights beyond each column's box.
        const double off = (bg.flags & kBackgroundFill) ? t.height * (scaleBg - 1) : 0;
        for (std::size_t k = 0; k < nColumns; ++k) {
            const double x0 = double(k) * (width + gutter);
            out.backdrop.boxes.push_back({x0 - off, colBottom[k] - off, x0 + width + off, off});
        }
        out.backdrop.fill = bg.flags & kBackgroundFill;
        out.backdrop.canvas = (bg.flags & kBackgroundCanvas) != 0;
        out.backdrop.colour = bg.colour;
        out.backdrop.frame = bg.flags & kBackgroundFrame;
    }
    shift(out, column == 1 ? -total / 2 : column == 2 ? -total : 0,
          row == 1 ? -bottom / 2 : row == 2 ? -bottom : 0);
    out.origin = t.first;
    out.rotation = t.rotation;
    // Seen from below: the lines stack the other way on the page.
    if (t.generation & kUpsideDown)
        out.sy = -1;
    finishBox(out, m);
    return out;
}

}  // namespace

Point2 LaidText::toSpace(Point2 p) const
{
    const double c = std::cos(rotation), s = std::sin(rotation);
    const double x = sx * p.x, y = sy * p.y;
    return {origin.x + c * x - s * y, origin.y + s * x + c * y};
}

LaidText layoutText(const Text& t, const FontMetrics& metrics)
{
    return t.mtext ? layoutMText(t, metrics) : layoutSingle(t, metrics);
}

}  // namespace drawing
