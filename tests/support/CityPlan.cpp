/*
 * Generates the city plan into a drawing sink from one fixed xorshift seed, so the same segment
 * count and style always give the same entities. build() first sets up the header, linetype and
 * layers and defines the HOUSE block. It then splits the segment count into per-kind quotas and
 * walks a square grid of cells, giving each cell an even share of every quota. All random draws
 * come from one generator in a fixed order, so changing the order or number of rnd calls moves
 * every later entity. buildSheet() adds a paper-space layout whose viewports frame the plan built
 * from the same segment count.
 */
#include "CityPlan.h"

#include "BoundaryPath.h"

#include <cmath>
#include <cstdint>

namespace city {

namespace {

constexpr double kPi = 3.14159265358979323846;

// xorshift64*: the same sequence as the generator script's.
struct Random {
    // The start of the sequence: a different seed changes every generated plan.
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    std::uint64_t next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [0, 1).
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double in(double lo, double hi) { return lo + (hi - lo) * unit(); }
};

// The quota of cell c when `total` is spread evenly over `cells` cells.
std::size_t share(std::size_t total, std::size_t c, std::size_t cells)
{
    // Differences of rounded-down running totals, so the shares add up to exactly total: 10 over 3
    // cells gives 3, 3, 4.
    return (c + 1) * total / cells - c * total / cells;
}

drawing::Props on(std::uint32_t layer)
{
    drawing::Props p;
    p.layer = layer;
    return p;
}

// Starts at 1 because layer "0" is added first at index 0, so each value is the index of its
// addLayer call.
enum Layers : std::uint32_t { kRoads = 1, kParcels, kBuildings, kTrees, kFences };

// Cells along each side of the square grid of the plan.
std::size_t gridSide(std::size_t segments)
{
    // About one cell per hundred segments: 40 000 segments give sqrt(400) = 20, a 20 × 20 grid,
    // and tiny counts are clamped to one cell.
    return std::size_t(std::max(1.0, std::round(std::sqrt(double(segments) / 100))));
}

// How the plan's segments are shared out among the kinds.
struct Quotas {
    std::size_t inserts, arcs, circles, lines, polySegs;
};

Quotas quotas(std::size_t segments, Style style)
{
    Quotas q{};
    if (style == Style::Entities) {
        // Each insert counts as 20 segments, and the lines take the remainder so the kinds add up
        // exactly. For 10 000 segments: 276 inserts use 5 520, and the 4 480 left give 250 arcs,
        // 200 circles, 1 480 polyline edges and 2 550 lines.
        q.inserts = (segments * 276 + 5000) / 10000;
        // Keeps the unsigned subtraction from wrapping when a tiny count is mostly inserts.
        const std::size_t rest = segments > q.inserts * 20 ? segments - q.inserts * 20 : 0;
        q.arcs = rest * 25 / 448;
        q.circles = rest * 20 / 448;
        q.polySegs = rest * 148 / 448;
        q.lines = rest - q.arcs - q.circles - q.polySegs;
        return q;
    }
    // For 1 000 segments: 29 inserts use 580, and the 420 left give 21 arcs, 21 circles, 126 lines
    // and 252 polyline edges.
    q.inserts = (segments * 29 + 500) / 1000;
    const std::size_t rest = segments > q.inserts * 20 ? segments - q.inserts * 20 : 0;
    q.arcs = q.circles = rest / 20;
    q.lines = rest * 3 / 10;
    q.polySegs = rest - q.arcs - q.circles - q.lines;
    return q;
}

// A solid-filled rectangle in the block at (x0, y0): a yard or a square.
drawing::Hatch yard(Random& rnd, double x0, double y0)
{
    // A corner below 75 plus a width below 25 keeps the rectangle inside the block's 100-unit
    // square.
    const double x = x0 + rnd.in(5, 70), y = y0 + rnd.in(5, 70);
    const double wx = rnd.in(10, 25), wy = rnd.in(10, 25);
    drawing::Hatch h;
    h.loops = {drawing::boundary::polylinePath({{x, y}, {x + wx, y}, {x + wx, y + wy}, {x, y + wy}})};
    h.solidFill = true;
    h.patternName = "SOLID";
    return h;
}

}  // namespace

void build(drawing::Sink& sink, std::size_t segments, Style style)
{
    using namespace drawing;
    const bool styled = style == Style::Styled;
    // Index 1 names the first linetype added through addLinetype, the dashed one, which exists
    // only in the styled plan.
    std::uint32_t dashed = kLinetypeContinuous;
    if (styled) {
        Header h;
        h.linetypeScale = kStyledLtScale;
        sink.setHeader(h);
        sink.addLinetype(Linetype{"ACAD_ISO02W100", {12, -3}});
        dashed = 1;
    }
    sink.addLayer(Layer{"0", {Colour::Index, 7}, true});
    sink.addLayer(Layer{"ROADS", {Colour::Index, 8}, true});
    sink.addLayer(Layer{"PARCELS", {Colour::Index, 3}, true, false, dashed});
    sink.addLayer(Layer{"BUILDINGS", {Colour::Index, 1}, true});
    sink.addLayer(Layer{"TREES", {Colour::Index, 94}, true});
    sink.addLayer(Layer{"FENCES", {Colour::Index, 5}, true, false, dashed});

    // The house: a 10 × 8 outline, inner walls, a porch and roof ridges;
    // drawn in the colour and on the layer of its insert.
    sink.beginBlock("HOUSE", {0, 0});
    // Twenty lines, matching the 20 segments quotas() charges for each insert.
    const double house[20][4] = {
        {0, 0, 10, 0}, {10, 0, 10, 8}, {10, 8, 0, 8}, {0, 8, 0, 0},
        {4, 0, 4, 5}, {4, 5, 10, 5}, {6, 5, 6, 8}, {0, 4, 4, 4},
        {1, 0, 1, -1.5}, {1, -1.5, 3, -1.5}, {3, -1.5, 3, 0}, {0, 0, 2, 2},
        {2, 2, 8, 2}, {8, 2, 10, 0}, {0, 8, 2, 6}, {2, 6, 8, 6},
        {8, 6, 10, 8}, {2, 2, 2, 6}, {8, 2, 8, 6}, {5, 2, 5, 6},
    };
    for (const auto& l : house)
        sink.add(on(0), Line{{l[0], l[1]}, {l[2], l[3]}});
    if (styled) {
        // ANSI31: lines at 45° through the origin, 3.175 apart, scaled.
        Hatch h;
        h.loops = {boundary::polylinePath({{0, 0}, {10, 0}, {10, 8}, {0, 8}})};
        h.patternName = "ANSI31";
        PatternLine l;
        l.angle = kPi / 4;
        // The offset is perpendicular to the 45° lines with length d = 3.175 × 0.25 = 0.79375,
        // about (-0.561, 0.561).
        const double d = 3.175 * kHatchScale;
        l.offset = {-d * std::sin(kPi / 4), d * std::cos(kPi / 4)};
        h.pattern = {l};
        sink.add(on(0), h);
    }
    sink.endBlock();

    const bool fills = style == Style::Fills;
    const auto [inserts, arcs, circles, lines, polySegs] = quotas(segments, style);
    const std::size_t side = gridSide(segments);
    const std::size_t cells = side * side;

    // One generator for the whole plan, so a cell's entities depend on every draw made in the
    // cells before it.
    Random rnd;
    for (std::size_t c = 0; c < cells; ++c) {
        // Cells run row by row: with side 3, cell 4 starts at (120, 120), and the 20 units past
        // each 100-unit block are the street.
        const double x0 = double(c % side) * kCell, y0 = double(c / side) * kCell;
        // Parcels and paths: open polylines wandering through the block.
        std::size_t made = 0;
        // Each polyline takes 4 to 11 edges, the last one fewer so the cell's share is met
        // exactly; made counts polylines so that in Fills the first of every four is a wall.
        for (std::size_t left = share(polySegs, c, cells); left > 0; ++made) {
            const std::size_t n = std::min<std::size_t>(left, 4 + rnd.next() % 8);
            Polyline pl;
            double x = rnd.in(5, 95), y = rnd.in(5, 95);
            pl.vertices.push_back({x0 + x, y0 + y, 0});
            for (std::size_t k = 0; k < n; ++k) {
                // A random walk held inside the block's 0..100 square.
                x = std::fmin(100, std::fmax(0, x + rnd.in(-12, 12)));
                y = std::fmin(100, std::fmax(0, y + rnd.in(-12, 12)));
                pl.vertices.push_back({x0 + x, y0 + y, 0});
            }
            if (fills && made % 4 == 0) {
                for (Vertex& v : pl.vertices)
                    v.startWidth = v.endWidth = kWallWidth;
                pl.hasWidths = true;
            }
            sink.add(on(kParcels), pl);
            left -= n;
        }
        const std::size_t fence = share(lines, c, cells);
        for (std::size_t k = 0; k < fence; ++k) {
            // The yard goes in before fence line fence/2, so a cell without fence lines gets no
            // yard; its random draws shift every value after it.
            if (fills && k == fence / 2)
                sink.add(on(kParcels), yard(rnd, x0, y0));
            const double x = rnd.in(0, 100), y = rnd.in(0, 100);
            const double a = rnd.in(0, 2 * kPi), len = rnd.in(2, 20);
            sink.add(on(kFences), Line{{x0 + x, y0 + y}, {x0 + x + len * std::cos(a), y0 + y + len * std::sin(a)}});
        }
        // Kerbs: arcs round the block's corners.
        for (std::size_t k = share(arcs, c, cells); k > 0; --k) {
            const int corner = int(rnd.next() % 4);
            // Bit 0 of the corner picks the right side and bit 1 the top, and each corner index
            // turns the start angle a further quarter.
            const double cx = x0 + (corner & 1 ? 100 : 0), cy = y0 + (corner & 2 ? 100 : 0);
            const double a0 = corner * kPi / 2 + rnd.in(0, 0.5);
            sink.add(on(kRoads), Arc{{cx, cy}, rnd.in(5, 15), a0, a0 + rnd.in(0.5, 2.5)});
        }
        for (std::size_t k = share(circles, c, cells); k > 0; --k)
            sink.add(on(kTrees), Circle{{x0 + rnd.in(2, 98), y0 + rnd.in(2, 98)}, rnd.in(0.5, 3)});
        for (std::size_t k = share(inserts, c, cells); k > 0; --k) {
            Insert in;
            in.block = "HOUSE";
            in.position = {x0 + rnd.in(5, 90), y0 + rnd.in(5, 90)};
            in.rotation = rnd.in(0, 2 * kPi);
            sink.add(on(kBuildings), in);
        }
    }
}

void buildSheet(drawing::Sink& sink, std::size_t segments)
{
    using namespace drawing;
    // The last cell's block ends 100 units into it (its street is not drawn).
    const double extent = double(gridSide(segments) - 1) * kCell + 100;
    // For 40 000 segments the side is 20: extent = 19 × 120 + 100 = 2 380, and the middle is (1
    // 190, 1 190).
    const Point2 middle{extent / 2, extent / 2};

    sink.beginLayout("*Paper_Space");
    // The title block: a box along the printable area's lower-right corner
    // with two rows.
    const double tx = 631, ty = 0, tw = 200, th = 30;   // under the viewports
    // The closed box spans x 631 to 831 and y 0 to 30, below the lower row of viewports.
    sink.add(on(0), Polyline{{{tx, ty}, {tx + tw, ty}, {tx + tw, ty + th}, {tx, ty + th}}, true});
    sink.add(on(0), Line{{tx, ty + th / 2}, {tx + tw, ty + th / 2}});
    const double fractions[4] = {1, 0.5, 0.1, 0.02};
    for (int i = 0; i < 4; ++i) {
        Viewport v;
        v.id = i + 2;
        // i%2 picks the column at x 210 or 620, and i/2 the row at y 445 or 170, so the lower
        // windows reach from y 40 to 300, above the title block.
        v.centre = {210 + 410 * double(i % 2), 445 - 275 * double(i / 2)};
        v.width = 400;
        v.height = 260;
        v.viewCentre = middle;
        // With extent 2 380 the four view heights are 2 380, 1 190, 238 and 47.6.
        v.viewHeight = extent * fractions[i];
        sink.addViewport(on(0), v);
    }
    sink.endLayout();
    Layout l;
    l.name = "City";
    l.tabOrder = 1;
    l.block = "*Paper_Space";
    l.paperWidth = 841;
    l.paperHeight = 594;
    l.marginLeft = l.marginBottom = l.marginRight = l.marginTop = 5;
    sink.addLayout(l);
}

}  // namespace city
