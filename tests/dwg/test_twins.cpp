// Each sample drawing read twice: the DWG by the DWG reader, its DXF twin
// (written by the same CAD program) by the DXF reader. The two must hand the
// sink the same header, linetypes, layers, blocks and entities, in the same
// order, numbers equal within 1e-9 relative. Where they differ for a reason,
// the reason stands in the table below.

#include "dwg/DwgMessages.h"
#include "dwg/DwgReader.h"
#include "dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One sink call: its words, and its numbers apart so that they compare
// within a tolerance.
struct Call {
    std::string words;
    std::vector<double> numbers;
};

// Maps a name of star, one character, then only digits to its first two characters plus "#", so
// both readers' numbering drops out of the comparison. For example, "*U12" becomes "*U#". "*U" is
// too short and "*D3A" has a letter after index 1, so both are returned unchanged.
std::string anonymous(const std::string& name)
{
    // The DWG file names anonymous blocks by their prefix alone; the DXF
    // writer numbers them in its own way (see kDifferences).
    if (name.size() > 2 && name[0] == '*' && std::isdigit(static_cast<unsigned char>(name.back())) &&
        name.find_first_not_of("0123456789", 2) == std::string::npos)
        return name.substr(0, 2) + "#";
    return name;
}

// Both readers feed the same kind of sink, which turns every call into a Call with the same
// formatting. Two equal strings therefore mean equal fields, and the two lists can be compared
// entry by entry. The header is kept apart from the list because the test checks it on its own.
class Twin : public drawing::Sink {
public:
    // Entries are kept in arrival order. Both the table stripping and the comparison loop work by
    // position in this vector.
    std::vector<Call> calls;

    // Each call replaces the stored header rather than adding to it. If there is a second call,
    // only the last header counts.
    void setHeader(const drawing::Header& h) override
    {
        header = {"HEADER " + h.version + " pdmode " + std::to_string(h.pointMode) + (h.wipeoutFrame ? " frame" : ""),
                  {h.linetypeScale, h.pointSize}};
    }
    // The dash pattern goes into numbers, so pattern lengths compare within the tolerance.
    void addLinetype(const drawing::Linetype& l) override { calls.push_back({"LTYPE " + l.name, l.pattern}); }
    // The layer has no numbers: colour, visibility, frozen state, linetype index and lineweight
    // all sit in the words. Any difference between the readers is therefore an exact mismatch.
    void addLayer(const drawing::Layer& l) override
    {
        calls.push_back({"LAYER " + l.name + colour(l.colour) + (l.visible ? "" : " hidden") +
                             (l.frozen ? " frozen" : "") + " lt" + std::to_string(l.linetype) + " lw" +
                             std::to_string(l.lineweight),
                         {}});
    }
    // The block name goes through anonymous(). The base point is compared within the tolerance.
    void beginBlock(const std::string& name, drawing::Point2 base) override
    {
        calls.push_back({"BLOCK " + anonymous(name), {base.x, base.y}});
    }
    void endBlock() override { calls.push_back({"ENDBLK", {}}); }
    // push puts the linetype scale in front of these four coordinates, so a line carries five
    // numbers.
    void add(const drawing::Props& p, const drawing::Line& e) override
    {
        push("LINE", p, {e.a.x, e.a.y, e.b.x, e.b.y});
    }
    void add(const drawing::Props& p, const drawing::Polyline& e) override
    {
        // This builds its Call by hand instead of through push, but it keeps push's layout with
        // the linetype scale first. Each vertex then adds five numbers, so two vertices give 1 +
        // 10 = 11 numbers.
        Call c{"POLYLINE" + props(p) + (e.closed ? " closed" : " open"), {p.linetypeScale}};
        for (const auto& v : e.vertices)
            c.numbers.insert(c.numbers.end(), {v.x, v.y, v.bulge, v.startWidth, v.endWidth});
        calls.push_back(c);
    }
    void add(const drawing::Props& p, const drawing::Circle& e) override
    {
        push("CIRCLE", p, {e.centre.x, e.centre.y, e.radius});
    }
    void add(const drawing::Props& p, const drawing::Arc& e) override
    {
        push("ARC", p, {e.centre.x, e.centre.y, e.radius, e.a0, e.a1});
    }
    void add(const drawing::Props& p, const drawing::Ellipse& e) override
    {
        push("ELLIPSE", p, {e.centre.x, e.centre.y, e.major.x, e.major.y, e.ratio, e.t0, e.t1});
    }
    void add(const drawing::Props& p, const drawing::Spline& e) override
    {
        // The words record the degree and the sizes of the knot, control, weight and fit lists. A
        // spline with different list sizes then fails on its words rather than on numbers shifted
        // out of line.
        Call c{"SPLINE" + props(p) + " deg" + std::to_string(e.degree) + (e.closed ? " closed" : "") + " k" +
                   std::to_string(e.knots.size()) + " c" + std::to_string(e.control.size()) + " w" +
                   std::to_string(e.weights.size()) + " f" + std::to_string(e.fit.size()),
               {p.linetypeScale}};
        c.numbers.insert(c.numbers.end(), e.knots.begin(), e.knots.end());
        for (const auto& q : e.control)
            c.numbers.insert(c.numbers.end(), {q.x, q.y});
        c.numbers.insert(c.numbers.end(), e.weights.begin(), e.weights.end());
        for (const auto& q : e.fit)
            c.numbers.insert(c.numbers.end(), {q.x, q.y});
        // The end tangents join the numbers only when fit points exist. A spline given by control
        // points alone therefore never compares its tangents.
        if (!e.fit.empty())
            c.numbers.insert(c.numbers.end(), {e.startTangent.x, e.startTangent.y, e.endTangent.x, e.endTangent.y});
        calls.push_back(c);
    }
    void add(const drawing::Props& p, const drawing::PointMark& e) override { push("POINT", p, {e.p.x, e.p.y}); }
    void add(const drawing::Props& p, const drawing::Solid& e) override
    {
        std::vector<double> n;
        // Each corner contributes x and y in stored order, so the readers must agree on the corner
        // order as well.
        for (const auto& q : e.corners)
            n.insert(n.end(), {q.x, q.y});
        push("SOLID", p, n);
    }
    void add(const drawing::Props& p, const drawing::Hatch& e) override
    {
        // The words grow to describe the boundary's shape, and every coordinate goes to one shared
        // number list. For example, a loop of three lines and an arc appends " 4llla".
        std::string words = std::string("HATCH ") + e.patternName + (e.solidFill ? " solid" : "") +
                            (e.gradient ? " gradient" + colour(e.gradientColour) : "") + " loops";
        std::vector<double> n;
        for (const drawing::Path& loop : e.loops) {
            words += " " + std::to_string(loop.segments.size());
            for (const drawing::PathSegment& s : loop.segments) {
                // There is no default case. A segment type not listed adds neither a letter nor
                // numbers, though it still counts in the loop's size.
                switch (s.type) {
                case drawing::PathSegment::Type::Line:
                    words += "l";
                    n.insert(n.end(), {s.line.a.x, s.line.a.y, s.line.b.x, s.line.b.y});
                    break;
                case drawing::PathSegment::Type::Arc:
                    words += "a";
                    n.insert(n.end(), {s.arc.centre.x, s.arc.centre.y, s.arc.u.x, s.arc.u.y, s.arc.v.x, s.arc.v.y,
                                       s.arc.t0, s.arc.t1});
                    break;
                case drawing::PathSegment::Type::Spline:
                    words += "s" + std::to_string(s.spline.degree) + "/" + std::to_string(s.spline.control.size());
                    n.insert(n.end(), s.spline.knots.begin(), s.spline.knots.end());
                    for (const auto& q : s.spline.control)
                        n.insert(n.end(), {q.x, q.y});
                    n.insert(n.end(), s.spline.weights.begin(), s.spline.weights.end());
                    break;
                }
            }
        }
        words += " lines";
        // Each pattern line writes its dash count into the words and adds angle, base, offset and
        // dashes to the numbers. This keeps the flat number list aligned between the two sides.
        for (const auto& l : e.pattern) {
            words += " " + std::to_string(l.dashes.size());
            n.insert(n.end(), {l.angle, l.base.x, l.base.y, l.offset.x, l.offset.y});
            n.insert(n.end(), l.dashes.begin(), l.dashes.end());
        }
        push(words, p, n);
    }
    void add(const drawing::Props& p, const drawing::Text& e) override
    {
        // The formatted string, font, flags, justification and layout codes are compared exactly.
        // Sizes, angles, positions, reference width and line spacing go to the numbers, with the
        // linetype scale first as push would do.
        Call c{"TEXT" + props(p) + " \"" + e.formatted + "\" font " + e.font + (e.bold ? " bold" : "") +
                   (e.italic ? " italic" : "") + (e.mtext ? " mtext" : "") + " gen" + std::to_string(e.generation) +
                   " just" + std::to_string(e.hJustify) + std::to_string(e.vJustify) +
                   (e.hasSecond ? " second" : "") + " attach" + std::to_string(e.attachment) + " dir" +
                   std::to_string(e.direction) + " spacing" + std::to_string(e.lineSpacingStyle) + " bg" +
                   std::to_string(e.background.flags) + " columns" + std::to_string(e.columns.type) + "x" +
                   std::to_string(e.columns.count),
               {p.linetypeScale, e.height, e.rotation, e.widthFactor, e.oblique,
                e.first.x, e.first.y, e.second.x, e.second.y, e.referenceWidth, e.lineSpacing}};
        calls.push_back(c);
    }
    void add(const drawing::Props& p, const drawing::Insert& e) override
    {
        // The block name is normalised as in beginBlock, so inserts of anonymous blocks compare by
        // prefix. The column and row counts stay in the words.
        push("INSERT " + anonymous(e.block) + " " + std::to_string(e.columns) + "x" + std::to_string(e.rows), p,
             {e.position.x, e.position.y, e.scaleX, e.scaleY, e.rotation, e.columnSpacing, e.rowSpacing});
    }
    void add(const drawing::Props& p, const drawing::Face3D& e) override
    {
        std::vector<double> n;
        for (const auto& q : e.corners)
            n.insert(n.end(), {q.x, q.y});
        // The invisible-edge flags are printed as an integer in the words, so they must match
        // exactly.
        push("3DFACE hidden" + std::to_string(e.invisibleEdges), p, n);
    }
    void add(const drawing::Props& p, const drawing::Mesh& e) override
    {
        std::vector<double> n;
        // Edges are read as pairs of vertex indices, each pair giving one segment. Testing i + 1 <
        // size drops an odd trailing index and cannot underflow on an empty list. at() throws
        // std::out_of_range on a bad index instead of reading past the end.
        for (std::size_t i = 0; i + 1 < e.edges.size(); i += 2) {
            const auto& a = e.vertices.at(e.edges[i]);
            const auto& b = e.vertices.at(e.edges[i + 1]);
            n.insert(n.end(), {a.x, a.y, b.x, b.y});
        }
        push("MESH", p, n);
    }
    void add(const drawing::Props& p, const drawing::XLine& e) override
    {
        // The ray flag only picks the kind word; both kinds carry a base point and a direction.
        push(e.ray ? "RAY" : "XLINE", p, {e.base.x, e.base.y, e.direction.x, e.direction.y});
    }
    void add(const drawing::Props& p, const drawing::Image& e) override
    {
        // The placement vectors come first, then one x, y pair for each boundary point. A wipeout
        // and an image differ only in their kind word.
        std::vector<double> n{e.origin.x, e.origin.y, e.u.x, e.u.y, e.v.x, e.v.y};
        for (const auto& q : e.boundary)
            n.insert(n.end(), {q.x, q.y});
        push(e.wipeout ? "WIPEOUT" : "IMAGE", p, n);
    }

    void beginLayout(const std::string& block) override { calls.push_back({"BEGINLAYOUT " + block, {}}); }
    void endLayout() override { calls.push_back({"ENDLAYOUT", {}}); }
    // Frozen layer indices and the clip count go into the words, so a different list fails
    // exactly. Each clip vertex adds x, y and bulge after the eight placement numbers.
    void addViewport(const drawing::Props& p, const drawing::Viewport& v) override
    {
        std::string words = "VIEWPORT id" + std::to_string(v.id) + (v.on ? " on" : " off") + " frozen";
        for (std::uint32_t l : v.frozenLayers)
            words += " " + std::to_string(l);
        std::vector<double> n{v.centre.x, v.centre.y, v.width, v.height, v.viewCentre.x, v.viewCentre.y,
                              v.viewHeight, v.twist};
        words += " clip" + std::to_string(v.clip.size());
        for (const auto& q : v.clip)
            n.insert(n.end(), {q.x, q.y, q.bulge});
        push(words, p, n);
    }
    void addLayout(const drawing::Layout& l) override
    {
        // The tab order, block name, plot rotation and units flag are compared exactly. Paper
        // size, margins, plot origin, scale and limits are compared within the tolerance.
        calls.push_back({"LAYOUT " + l.name + " tab" + std::to_string(l.tabOrder) + " " + l.block + " rot" +
                             std::to_string(l.plotRotation) + (l.inches ? " inches" : ""),
                         {l.paperWidth, l.paperHeight, l.marginLeft, l.marginBottom, l.marginRight, l.marginTop,
                          l.plotOrigin.x, l.plotOrigin.y, l.plotScale, l.limitsMin.x, l.limitsMin.y, l.limitsMax.x,
                          l.limitsMax.y}});
    }

    // This is filled only by setHeader. If neither reader calls it, both sides keep an empty Call,
    // and empty Calls compare equal.
    Call header;

private:
    // A mode outside the four cases falls through to " ?". An unexpected mode then still yields
    // text that must match on both sides.
    static std::string colour(drawing::Colour c)
    {
        switch (c.mode) {
        case drawing::Colour::ByLayer: return " BL";
        case drawing::Colour::ByBlock: return " BB";
        case drawing::Colour::Index: return " I" + std::to_string(c.value);
        case drawing::Colour::True: return " T" + std::to_string(c.value);
        }
        return " ?";
    }
    // Layer, colour, linetype and lineweight go into the words. The linetype scale is left out
    // here because callers put it into the numbers instead.
    static std::string props(const drawing::Props& p)
    {
        return " L" + std::to_string(p.layer) + colour(p.colour) + " lt" + std::to_string(p.linetype) + " lw" +
               std::to_string(p.lineweight);
    }
    // The numbers are taken by value so the scale can be put in front and the vector moved into
    // the Call without another copy.
    void push(const std::string& kind, const drawing::Props& p, std::vector<double> numbers)
    {
        numbers.insert(numbers.begin(), p.linetypeScale);
        calls.push_back({kind + props(p), std::move(numbers)});
    }
};

bool close(double a, double b)
{
    // The exact test comes first, so equal infinities count as close; their difference would be
    // NaN. A NaN is never close to anything, since both tests fail.
    if (a == b)
        return true;
    // The scale has a floor of 1, so near zero the tolerance is absolute. For example, 0 and 1e-10
    // are close, since 1e-10 ≤ 1e-9 × 1. 1000 and 1000.0000005 are close, since 5e-7 ≤ 1e-6.
    const double scale = std::max({std::abs(a), std::abs(b), 1.0});
    return std::abs(a - b) <= 1e-9 * scale;
}

std::string show(const Call& c)
{
    // The table rows in kDifferences are prefixes of this exact text. Changing the number format
    // or the word layout changes which calls they match.
    std::string s = c.words;
    for (double v : c.numbers) {
        char b[40];
        // %.17g prints enough digits to tell any two different doubles apart. 40 bytes is more
        // than the longest result plus its leading space.
        std::snprintf(b, sizeof b, " %.17g", v);
        s += b;
    }
    // Long calls are cut to 400 characters so that failure messages stay readable. Only the
    // printout is shortened; the comparison is not.
    return s.size() > 400 ? s.substr(0, 400) + "..." : s;
}

bool same(const Call& a, const Call& b)
{
    // The words must match exactly and the number lists must have the same length before any
    // number is compared.
    if (a.words != b.words || a.numbers.size() != b.numbers.size())
        return false;
    for (std::size_t i = 0; i < a.numbers.size(); ++i)
        if (!close(a.numbers[i], b.numbers[i]))
            return false;
    return true;
}

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // The file is read whole in binary mode. A file that cannot be opened gives an empty string
    // rather than an error.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The DXF twin with the entities of the given kinds (those the DWG reader
// does not decode yet) renamed to a proxy entity, so that the DXF reader
// too draws them by the graphics they carry for programs that do not know
// them.
std::string asProxies(const std::string& dxf, const std::set<std::string>& kinds)
{
    // DXF text is read as pairs of lines, a group code then its value. Only a value that follows
    // group code 0 is renamed, so the same name under any other code is left as it is.
    std::istringstream in(dxf);
    std::string out, code, value;
    // Group codes may carry leading spaces, and lines may end in CR. The lookup trims a copy, so
    // the pairs written out keep their original text.
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == ' '))
            s.pop_back();
        while (!s.empty() && s.front() == ' ')
            s.erase(0, 1);
        return s;
    };
    // A last line without a partner is dropped, and every pair is written back with "\n" line
    // ends.
    while (std::getline(in, code) && std::getline(in, value)) {
        if (trim(code) == "0" && kinds.count(trim(value)))
            value = "ACAD_PROXY_ENTITY";
        out += code + "\n" + value + "\n";
    }
    return out;
}

// Where the two readers' calls differ for a reason: each row names the
// sample, the call only one side has (its words and first numbers as the
// test prints them) and why.
struct Difference {
    // This must equal the test's version parameter, such as "AC1015", for the row to apply.
    const char* sample;
    bool dxfOnly;        // the call is in the DXF twin only (else in the DWG only)
    const char* call;    // the start of show(call)
    const char* reason;
};

// The R2013 spline as its DWG gives it: two fit points and its end tangents.
constexpr const char* kFitSpline =
    "SPLINE L0 BL lt4294967295 lw-1 deg3 k0 c0 w0 f2 1 250.45879078322412 17.426024184844767 259.22455111000409 "
    "27.28750455247221 12.764940978905884 32.486871540440603 -0.49023893081925962 29.353149111158189";

// Each row removes at most one call. Two identical rows for the same sample and side remove two
// matching calls, taking the first match each time.
const Difference kDifferences[] = {
    {"AC1015", true, "POLYLINE L1 BL lt4294967295 lw-1 open 1 717.86",
     "the DXF writer adds a leader's hook line as a vertex; the DWG stores the leader's own points "
     "and a hook flag (the same leader, with its hook vertex, is the DWG-only row below)"},
    {"AC1015", false, "POLYLINE L1 BL lt4294967295 lw-1 open 1 717.86", "the same leader without the hook vertex"},
    {"AC1018", true, "POLYLINE L1 BL lt4294967295 lw-1 open 1 717.86", "as in AC1015: the leader's hook line as a vertex"},
    {"AC1018", false, "POLYLINE L1 BL lt4294967295 lw-1 open 1 717.86", "as in AC1015: the leader without its hook vertex"},
    {"AC1021", true, "POLYLINE L1 BL lt4294967295 lw-1 open 1 717.86", "as in AC1015: the leader's hook line as a vertex"},
    {"AC1021", false, "POLYLINE L1 BL lt4294967295 lw-1 open 1 717.86", "as in AC1015: the leader without its hook vertex"},
    {"AC1024", true, "POLYLINE L1 BL lt4294967295 lw-1 open 1 717.86", "as in AC1015: the leader's hook line as a vertex"},
    {"AC1024", false, "POLYLINE L1 BL lt4294967295 lw-1 open 1 717.86", "as in AC1015: the leader without its hook vertex"},
    {"AC1027", true, "POLYLINE L1 BL lt4294967295 lw-1 open 1 717.86", "as in AC1015: the leader's hook line as a vertex"},
    {"AC1027", false, "POLYLINE L1 BL lt4294967295 lw-1 open 1 717.86", "as in AC1015: the leader without its hook vertex"},
    {"AC1027", true, "SPLINE L0 BL lt4294967295 lw-1 deg3 k8 c4 w0 f0 1 0 0 0 0 1 1 1 1 250.45879078322409 17.42",
     "the R2013 file stores this spline by its two fit points and end tangents alone; the DXF writer adds the control points and knots it computes from them"},
    {"AC1027", false, kFitSpline,
     "the same spline as its fit points and end tangents (drawn through them, with the twin's control points)"},
    {"AC1032", true, "POLYLINE L1 BL lt4294967295 lw-1 open 1 717.86", "as in AC1015: the leader's hook line as a vertex"},
    {"AC1032", false, "POLYLINE L1 BL lt4294967295 lw-1 open 1 717.86", "as in AC1015: the leader without its hook vertex"},
    {"AC1032", true, "SPLINE L0 BL lt4294967295 lw-1 deg3 k8 c4 w0 f0 1 0 0 0 0 1 1 1 1 250.45879078322409 17.42", "as in AC1027"},
    {"AC1032", false, kFitSpline, "as in AC1027"},
};

// Kinds the DWG reader does not decode yet, with the reason: both readers
// draw them by the graphics they carry (the DXF twin's renamed to a proxy).
struct NotYetDecoded {
    const char* kind;
    const char* reason;
};
// The list is empty, so asProxies renames nothing and the DXF twin reaches its reader unchanged.
const std::vector<NotYetDecoded> kNotYetDecoded = {};

std::set<std::string> notYetDecodedKinds()
{
    std::set<std::string> kinds;
    for (const NotYetDecoded& k : kNotYetDecoded)
        kinds.insert(k.kind);
    return kinds;
}

class Twins : public ::testing::TestWithParam<const char*> {};

TEST_P(Twins, DwgReadsAsItsDxfTwin)
{
    const std::string version = GetParam();
    const std::string dir = DWG_FIXTURES;
    Twin dwgSide, dxfSide;
    // The DWG reader runs with default options. A failed read stops this test at once, since
    // nothing after it could be compared.
    const readers::ReadResult dwgResult = dwg::readFile(dir + "/sample_" + version + ".dwg", dwgSide, {});
    ASSERT_EQ(dwgResult.status, readers::ReadResult::Ok) << dwgResult.message;
    // A nonzero invalid count fails the test but lets the comparisons below still run.
    EXPECT_EQ(dwgResult.invalid, 0u);

    const std::string dxfText = asProxies(slurp(dir + "/sample_" + version + "_ascii.dxf"), notYetDecodedKinds());
    const readers::ReadResult dxfResult = dxf::parseBuffer(dxfText.data(), dxfText.size(), dxfSide);
    ASSERT_EQ(dxfResult.status, readers::ReadResult::Ok) << dxfResult.message;

    // Kinds not drawn: the twin's (a kind drawn by its graphics is not one).
    const std::set<std::string> expectedKinds(dxfResult.skippedKinds.begin(), dxfResult.skippedKinds.end());
    // Skipped kinds are compared as sets, so their order and repeats do not matter.
    const std::set<std::string> dwgKinds(dwgResult.skippedKinds.begin(), dwgResult.skippedKinds.end());
    EXPECT_EQ(dwgKinds, expectedKinds);

    // The header words are checked first on their own. A text mismatch then prints as a readable
    // string difference before the tolerance check.
    EXPECT_EQ(dwgSide.header.words, dxfSide.header.words);
    EXPECT_TRUE(same(dwgSide.header, dxfSide.header)) << show(dwgSide.header) << "\n" << show(dxfSide.header);

    // Both lists with the rows of the table taken out; each row must be
    // used, so that a fixed difference leaves the table.
    auto strip = [&](std::vector<Call>& calls, bool dxfSideCalls) {
        for (const Difference& d : kDifferences) {
            // Each side removes only its own rows: DXF-only rows from the DXF list, the others
            // from the DWG list.
            if (version != d.sample || d.dxfOnly != dxfSideCalls)
                continue;
            // rfind at position 0 tests whether the call's printed text starts with the row's
            // call. The first matching call is the one taken.
            const auto it = std::find_if(calls.begin(), calls.end(),
                                         [&](const Call& c) { return show(c).rfind(d.call, 0) == 0; });
            EXPECT_NE(it, calls.end()) << "unused difference: " << d.call << " (" << d.reason << ")";
            if (it != calls.end())
                calls.erase(it);
        }
    };
    // Stripping happens before the positional comparison, so after the removals the remaining
    // calls of both sides must line up index by index.
    strip(dwgSide.calls, false);
    strip(dxfSide.calls, true);

    // Looping to the longer length reports extra calls on either side, with "-" shown for the
    // missing one.
    const std::size_t n = std::max(dwgSide.calls.size(), dxfSide.calls.size());
    int reported = 0;
    // At most ten failures are reported. Once the lists fall out of step, nearly every later index
    // would differ.
    for (std::size_t i = 0; i < n && reported < 10; ++i) {
        const bool both = i < dwgSide.calls.size() && i < dxfSide.calls.size();
        if (both && same(dwgSide.calls[i], dxfSide.calls[i]))
            continue;
        ++reported;
        ADD_FAILURE() << "call " << i << "\n  DWG: " << (i < dwgSide.calls.size() ? show(dwgSide.calls[i]) : "-")
                      << "\n  DXF: " << (i < dxfSide.calls.size() ? show(dxfSide.calls[i]) : "-");
    }
    // The sizes are checked apart from the loop, because the cap of ten reports can hide a length
    // difference.
    EXPECT_EQ(dwgSide.calls.size(), dxfSide.calls.size());
}

// The version string is used as each test's name suffix.
INSTANTIATE_TEST_SUITE_P(Samples, Twins, ::testing::Values("AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"),
                         [](const auto& info) { return std::string(info.param); });

// R14 has no twin: it must read whole, with every entity it draws valid.
TEST(TwinsR14, ReadsWithoutError)
{
    Twin side;
    const readers::ReadResult r = dwg::readFile(std::string(DWG_FIXTURES) + "/sample_AC1014.dwg", side, {});
    ASSERT_EQ(r.status, readers::ReadResult::Ok) << r.message;
    EXPECT_EQ(r.invalid, 0u);
    // More than 100 calls shows the whole drawing was read, not just its tables.
    EXPECT_GT(side.calls.size(), 100u);
    // The same drawing as the R2000 sample: its layers' states agree with
    // the R2000 twin's (R14 writes names in capitals).
    std::vector<std::string> layers;
    for (const Call& c : side.calls)
        if (c.words.rfind("LAYER LAYER_", 0) == 0 && c.words.find(" @ ") == std::string::npos)
            layers.push_back(c.words);
    const std::vector<std::string> expected = {
        "LAYER LAYER_OFF I7 hidden lt0 lw-3",      "LAYER LAYER_FREEZE I7 hidden frozen lt0 lw-3",
        "LAYER LAYER_LOCK I7 lt0 lw-3",            "LAYER LAYER_NOPLOT I7 lt0 lw-3",
        "LAYER LAYER_COLOR_80 I80 lt0 lw-3",       "LAYER LAYER_LT_DASH I10 lt1 lw-3",
    };
    // expected has six entries, so this assertion keeps begin() + 6 in range before the slice is
    // taken.
    ASSERT_GE(layers.size(), expected.size());
    // The first six kept layers must match in order: colour, visibility, frozen state, linetype
    // index and lineweight.
    EXPECT_EQ(std::vector<std::string>(layers.begin(), layers.begin() + 6), expected);
}

}  // namespace
