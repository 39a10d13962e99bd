/*
 * Draws a proxy graphics byte block through the sink. drawProxyGraphics reads the header, cuts the
 * block into frames by their declared sizes, and gives each frame's bytes, in a Cursor of their
 * own, to Decoder::primitive. The decoder keeps state from one primitive to the next: a stack of
 * model transforms, a colour override, a fill flag, and the layer, linetype and lineweight. It
 * maps every point through the top transform onto the world's x-y plane before emitting. A read
 * past a frame's end or a non-finite number marks the result malformed and stops at that frame;
 * geometry that projects to nothing is skipped.
 */
#include "ProxyGraphics.h"

#include "Ocs.h"
#include "core/Utf8.h"
#include "drawing/BoundaryPath.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace readers {

namespace {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec3 a) { return std::sqrt(dot(a, a)); }
// A zero vector becomes the world z axis, so a zero normal reads as a plane facing up.
Vec3 unit(Vec3 a)
{
    const double l = length(a);
    return l > 0 ? (1 / l) * a : Vec3{0, 0, 1};
}

// A bounds-checked little-endian cursor over one primitive's bytes; a read
// past the end sets `failed` and gives zeros.
class Cursor {
public:
    Cursor(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool failed = false;
    // After a failure nothing is left, so any later holds() fails too.
    std::size_t left() const { return failed ? 0 : n_ - at_; }
    std::uint32_t rl()
    {
        if (!need(4))
            return 0;
        // Little-endian: bytes 01 02 03 04 read as 0x04030201.
        std::uint32_t v = std::uint32_t(p_[at_]) | std::uint32_t(p_[at_ + 1]) << 8 |
                          std::uint32_t(p_[at_ + 2]) << 16 | std::uint32_t(p_[at_ + 3]) << 24;
        at_ += 4;
        return v;
    }
    std::uint8_t rc()
    {
        if (!need(1))
            return 0;
        return p_[at_++];
    }
    double rd()
    {
        if (!need(8))
            return 0;
        double v;
        std::memcpy(&v, p_ + at_, 8);
        at_ += 8;
        // A NaN or infinity fails the whole primitive, not just this number, so a primitive never
        // works with a non-finite read value.
        if (!std::isfinite(v)) {
            failed = true;
            return 0;
        }
        return v;
    }
    Vec3 point()
    {
        // All three numbers are read even after a failure; they then come as zeros, and the caller
        // checks failed once.
        const double x = rd(), y = rd(), z = rd();
        return {x, y, z};
    }
    // A zero-terminated 8-bit string padded to four bytes.
    std::string ps()
    {
        std::string s;
        const std::size_t from = at_;
        while (!failed && at_ < n_ && p_[at_] != 0)
            s += char(p_[at_++]);
        // Reaching the end without a terminator is damage, and the bytes read so far are dropped.
        if (at_ >= n_) {
            failed = true;
            return {};
        }
        // Steps over the terminator, which counts toward the padding.
        ++at_;
        pad(from);
        return s;
    }
    // A zero-terminated UTF-16LE string padded to four bytes, as UTF-8.
    std::string pus()
    {
        std::string out;
        const std::size_t from = at_;
        for (;;) {
            // A string running past the end fails the cursor and gives an empty string.
            if (!need(2))
                return {};
            std::uint32_t u = std::uint32_t(p_[at_]) | std::uint32_t(p_[at_ + 1]) << 8;
            at_ += 2;
            if (u == 0)
                break;
            // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600.
            if (u >= 0xD800 && u < 0xDC00 && left() >= 2) {
                const std::uint32_t lo = std::uint32_t(p_[at_]) | std::uint32_t(p_[at_ + 1]) << 8;
                if (lo >= 0xDC00 && lo < 0xE000) {
                    at_ += 2;
                    u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                }
            }
            // Any surrogate still unpaired becomes U+FFFD, so the output is always valid UTF-8.
            if (u >= 0xD800 && u < 0xE000)
                u = 0xFFFD;
            appendUtf8(out, u);
        }
        pad(from);
        return out;
    }
    // Room for `count` items of `each` bytes, asked before a count sizes a loop.
    bool holds(std::uint64_t count, std::size_t each)
    {
        // Dividing instead of multiplying keeps a huge count from wrapping: with 100 bytes left
        // and 24 bytes per point, 4 points fit and 5 fail.
        if (failed || count > left() / each) {
            failed = true;
            return false;
        }
        return true;
    }

private:
    bool need(std::size_t k)
    {
        // at_ never passes n_, because every step is checked and pad clamps, so the subtraction
        // cannot wrap.
        if (failed || n_ - at_ < k) {
            failed = true;
            return false;
        }
        return true;
    }
    void pad(std::size_t from)
    {
        const std::size_t used = at_ - from;
        // Rounds the bytes used, terminator included, up to a multiple of four: 5 bytes become 8,
        // and 4 stay 4.
        const std::size_t padded = (used + 3) / 4 * 4;
        // Clamped to the end, so padding cut short by the frame's end is not damage.
        at_ = std::min(n_, from + padded);
    }
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t at_ = 0;
};

// A model transform pushed by the graphics: x' = M·x + t, kept as the
// product of every transform on the stack.
struct Transform {
    // Three rows of a 3×4 matrix; the fourth column is the translation t.
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    Vec3 point(Vec3 p) const
    {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    Vec3 vector(Vec3 v) const
    {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    // This after `inner`.
    Transform after(const Transform& inner) const
    {
        Transform r;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) {
                // The translation column picks up this transform's own t, and the other entries
                // are M times inner's columns, so r maps p to M·(inner·p) + t. E.g. a translation
                // by (1, 0, 0) after a scale by 2 maps p to 2p + (1, 0, 0).
                double s = j == 3 ? m[i][3] : 0;
                for (int k = 0; k < 3; ++k)
                    s += m[i][k] * inner.m[k][j];
                r.m[i][j] = s;
            }
        }
        return r;
    }
};

// Kinds of primitive by their type number.
enum Primitive : std::uint32_t {
    kExtents = 1,
    kCircle = 2,
    kCircle3Points = 3,
    kArc = 4,
    kArc3Points = 5,
    kPolyline = 6,
    kPolygon = 7,
    kMesh = 8,
    kShell = 9,
    kText = 10,
    kText2 = 11,
    kXLine = 12,
    kRay = 13,
    kColour = 14,
    kLayer = 16,
    kLinetype = 18,
    kFill = 20,
    kTrueColour = 22,
    kLineweight = 23,
    kPushTransform = 29,
    kPushTransform2 = 30,
    kPopTransform = 31,
    kPolylineWithNormal = 32,
    kUnicodeText = 36,
    kUnicodeText2 = 38,
};

// The bytes of every primitive are far more than this deep a stack needs;
// a deeper one is taken as damage.
constexpr std::size_t kMaxTransforms = 64;

// primitive is called once per frame in stream order, and drawn() reports how many items have gone
// to the sink.
class Decoder {
public:
    Decoder(const drawing::Props& props, std::uint32_t layers, drawing::Sink& sink,
            const std::function<std::string(const std::string&)>& decode)
        : props_(props), layers_(layers), sink_(sink), decode_(decode)
    {
        // The stack starts with the identity and pop never removes it, so stack_.back() is always
        // valid.
        stack_.emplace_back();
    }

    // One primitive's data (after its size and type); false when damaged.
    bool primitive(std::uint32_t type, Cursor& c)
    {
        switch (type) {
        case kCircle: {
            const Vec3 centre = c.point();
            const double r = c.rd();
            const Vec3 normal = c.point();
            // A failed read is damage. Geometry that turns out degenerate or non-finite after
            // projection is merely skipped, and the call still returns true.
            if (c.failed)
                return false;
            Vec3 a, b;
            planeAxes(normal, a, b);
            conic(centre, r * a, r * b, 0, 2 * M_PI, true);
            return true;
        }
        case kCircle3Points: {
            const Vec3 p1 = c.point(), p2 = c.point(), p3 = c.point();
            if (c.failed)
                return false;
            Vec3 centre, n;
            // Three points on one line, or with two of them coinciding, make no circle, so they
            // are drawn as a closed outline through them.
            if (!circumcentre(p1, p2, p3, centre, n))
                return polyline({p1, p2, p3}, true), true;
            const Vec3 a = p1 - centre;
            conic(centre, a, cross(n, a), 0, 2 * M_PI, true);
            return true;
        }
        case kArc: {
            const Vec3 centre = c.point();
            const double r = c.rd();
            const Vec3 normal = unit(c.point());
            const Vec3 start = unit(c.point());
            const double sweep = c.rd();
            const std::uint32_t closure = c.rl();
            if (c.failed)
                return false;
            // b is start turned a quarter turn about the normal, so the arc runs counter-clockwise
            // about it from start.
            const Vec3 a = r * start, b = r * cross(normal, start);
            arc(centre, a, b, sweep, closure);
            return true;
        }
        case kArc3Points: {
            const Vec3 p1 = c.point(), p2 = c.point(), p3 = c.point();
            const std::uint32_t closure = c.rl();
            if (c.failed)
                return false;
            Vec3 centre, n;
            if (!circumcentre(p1, p2, p3, centre, n))
                return polyline({p1, p2, p3}, false), true;
            // From p1 counter-clockwise about n through p2 to p3.
            const Vec3 a = p1 - centre, b = cross(n, a);
            // The angle of p3 in the a, b frame, wrapped into [0, 2π): e.g. p3 a quarter turn
            // clockwise of p1 gives −π/2, so the sweep is 3π/2.
            const double sweep = std::atan2(dot(p3 - centre, b), dot(p3 - centre, a));
            arc(centre, a, b, sweep < 0 ? sweep + 2 * M_PI : sweep, closure);
            return true;
        }
        case kPolyline:
        case kPolygon:
        case kPolylineWithNormal: {
            const std::uint32_t n = c.rl();
            // Each point takes 24 bytes, and the count is checked against the bytes left before
            // the vector is sized. Only a polygon is closed.
            if (!c.holds(n, 24))
                return false;
            std::vector<Vec3> points(n);
            for (Vec3& p : points)
                p = c.point();
            if (c.failed)
                return false;
            polyline(points, type == kPolygon);
            return true;
        }
        case kMesh: return mesh(c);
        case kShell: return shell(c);
        case kText:
        case kUnicodeText: {
            const Vec3 at = c.point(), normal = c.point(), direction = c.point();
            const double height = c.rd(), widthFactor = c.rd(), oblique = c.rd();
            // An 8-bit string goes through the caller's decode function; the UTF-16 form is
            // converted here.
            const std::string s = type == kText ? decode_(c.ps()) : c.pus();
            if (c.failed)
                return false;
            (void)normal;
            // The normal is read only to keep the cursor in step; the direction after the
            // transform sets the rotation.
            text(at, direction, height, widthFactor, oblique, s);
            return true;
        }
        case kText2:
        case kUnicodeText2: {
            const Vec3 at = c.point(), normal = c.point(), direction = c.point();
            const std::string s = type == kText2 ? decode_(c.ps()) : c.pus();
            // These two fields lie between the string and the numbers and are read only to reach
            // the numbers.
            c.rl();   // length
            c.rl();   // raw
            const double height = c.rd(), widthFactor = c.rd(), oblique = c.rd();
            if (c.failed)
                return false;
            (void)normal;
            text(at, direction, height, widthFactor, oblique, s);
            return true;
        }
        case kXLine:
        case kRay: {
            // Both points are transformed here. The direction is their difference seen from above,
            // and a zero direction draws nothing without being damage.
            const Vec3 a = stack_.back().point(c.point()), b = stack_.back().point(c.point());
            if (c.failed)
                return false;
            const drawing::XLine x{{a.x, a.y}, {b.x - a.x, b.y - a.y}, type == kRay};
            if (x.direction.x == 0 && x.direction.y == 0)
                return true;
            if (finite(x.base) && finite(x.direction))
                emit(x);
            return true;
        }
        case kColour: {
            const std::uint32_t v = c.rl();
            if (c.failed)
                return false;
            // E.g. 0xC2FF0000 gives the true colour 0xFF0000 and 7 gives index 7; any value not
            // matched falls back to by layer.
            if (v >> 24 == 0xC2)
                colour_ = {drawing::Colour::True, v & 0xFFFFFF};
            else if (v == 0)
                colour_ = {drawing::Colour::ByBlock, 0};
            else if (v >= 1 && v <= 255)
                colour_ = {drawing::Colour::Index, v};
            else
                colour_ = {drawing::Colour::ByLayer, 0};
            // From here on every emitted item takes this colour instead of the entity's.
            coloured_ = true;
            return true;
        }
        case kTrueColour: {
            const std::uint32_t r = c.rc(), g = c.rc(), b = c.rc();
            if (c.failed)
                return false;
            colour_ = {drawing::Colour::True, r << 16 | g << 8 | b};
            coloured_ = true;
            return true;
        }
        case kFill:
            // Only the value 1 turns filling on; any other value turns it off for the primitives
            // that follow.
            fill_ = c.rl() == 1;
            return !c.failed;
        case kLayer: {
            const std::uint32_t v = c.rl();
            if (c.failed)
                return false;
            // An index outside the layer table is ignored, and the current layer stays.
            if (v < layers_)
                props_.layer = v;
            return true;
        }
        case kLinetype: {
            // By layer and by block are named; an index of the linetype
            // table is not followed (the sink numbers linetypes its own
            // way), so the entity's own stays.
            const std::uint32_t v = c.rl();
            if (c.failed)
                return false;
            if (v == 0xFFFFFFFFu)
                props_.linetype = drawing::kLinetypeByLayer;
            else if (v == 0xFFFFFFFEu)
                props_.linetype = drawing::kLinetypeByBlock;
            return true;
        }
        case kLineweight: {
            // Hundredths of a millimetre as DXF gives them, -1 by layer, -2
            // by block, -3 the default; anything else is not a lineweight.
            const auto v = std::int32_t(c.rl());
            if (c.failed)
                return false;
            // E.g. 50 sets 50, while 212 or -4 leave the current lineweight.
            if (v >= -3 && v <= 211)
                props_.lineweight = std::int16_t(v);
            return true;
        }
        case kPushTransform:
        case kPushTransform2: {
            double m[16];
            for (double& v : m)
                v = c.rd();
            // Sixteen numbers (four rows) are read, and only the first three rows are kept.
            // Damage, or a stack already holding 64 transforms with the identity counted, stops
            // the decoding.
            if (c.failed || stack_.size() >= kMaxTransforms)
                return false;
            Transform t;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 4; ++j)
                    t.m[i][j] = m[4 * i + j];
            // The new top applies t first and then the transforms below it, so the innermost push
            // acts on the points first.
            stack_.push_back(stack_.back().after(t));
            return true;
        }
        case kPopTransform:
            // An unmatched pop is ignored rather than taken as damage.
            if (stack_.size() > 1)
                stack_.pop_back();
            return true;
        // Such a frame is skipped whole, since the caller moves to the next frame by its size.
        default:
            // Extents, clip boundaries, markers, plot styles, the
            // bit-coded LWPOLYLINE and the rest change nothing drawn here.
            return true;
        }
    }

    std::size_t drawn() const { return drawn_; }

private:
    static bool finite(drawing::Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

    // The colour set by a colour primitive overrides the entity's; the other properties are
    // updated in props_ itself.
    drawing::Props props() const
    {
        drawing::Props p = props_;
        if (coloured_)
            p.colour = colour_;
        return p;
    }
    template <class E>
    void emit(const E& e)
    {
        sink_.add(props(), e);
        ++drawn_;
    }

    // Two unit vectors spanning the plane of normal n, counter-clockwise
    // seen from n's side (the arbitrary-axis rule's choice).
    static void planeAxes(Vec3 n, Vec3& a, Vec3& b)
    {
        n = unit(n);
        // Same choice of reference axis as Ocs: for n = (0, 0, 1), up is (0, 1, 0), a = (1, 0, 0)
        // and b = (0, 1, 0).
        const Vec3 up = std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
        a = unit(cross(up, n));
        b = cross(n, a);
    }

    static bool circumcentre(Vec3 p1, Vec3 p2, Vec3 p3, Vec3& centre, Vec3& n)
    {
        const Vec3 u = p2 - p1, v = p3 - p1;
        const Vec3 w = cross(u, v);
        const double ww = dot(w, w);
        // A zero cross product means the three points lie on one line or two of them coincide.
        if (!(ww > 0) || !std::isfinite(ww))
            return false;
        // The circumcentre relative to p1 is (|u|² v − |v|² u) × w / (2 |w|²):
        // in the plane of u and v, and as far from u's and v's ends as from
        // p1 (dot it with u: ½|u|², and with v: ½|v|²).
        centre = p1 + (1 / (2 * ww)) * cross(dot(u, u) * v - dot(v, v) * u, w);
        n = unit(w);
        return std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z);
    }

    // The curve centre + a·cos t + b·sin t, t from t0 to t1, as seen from
    // above after the model transform.
    void conic(Vec3 centre, Vec3 a, Vec3 b, double t0, double t1, bool whole)
    {
        // Only x and y of the transformed centre and axes are kept, which projects the curve onto
        // the world's x-y plane.
        const Transform& x = stack_.back();
        const Vec3 c3 = x.point(centre), a3 = x.vector(a), b3 = x.vector(b);
        const drawing::Point2 c{c3.x, c3.y}, p{a3.x, a3.y}, q{b3.x, b3.y};
        const double pp = p.x * p.x + p.y * p.y, qq = q.x * q.x + q.y * q.y, pq = p.x * q.x + p.y * q.y;
        const double cr = p.x * q.y - p.y * q.x;
        // Nothing is drawn when both axes project to zero.
        if (!finite(c) || !std::isfinite(pp) || !std::isfinite(qq) || !(pp > 0 || qq > 0))
            return;
        if (std::fabs(cr) == 0) {
            // Seen edge on: the line it covers.
            const drawing::Point2 e0{c.x + p.x * std::cos(t0) + q.x * std::sin(t0),
                                     c.y + p.y * std::cos(t0) + q.y * std::sin(t0)};
            const drawing::Point2 e1{c.x + p.x * std::cos(t1) + q.x * std::sin(t1),
                                     c.y + p.y * std::cos(t1) + q.y * std::sin(t1)};
            emit(drawing::Line{e0, e1});
            return;
        }
        // The axes count as a circle when their squared lengths agree and their dot product
        // vanishes, both within 1e-12 of the larger squared length.
        const bool circular = std::fabs(pp - qq) <= 1e-12 * std::max(pp, qq) && std::fabs(pq) <= 1e-12 * std::max(pp, qq);
        if (circular) {
            // Seen from below (q clockwise of p) the angle runs backwards:
            // the point at t lies at a0 − t.
            const double r = std::sqrt(pp), a0 = std::atan2(p.y, p.x);
            // A whole curve is drawn as a circle. Otherwise cr > 0 means q lies counter-clockwise
            // of p, so t adds to p's angle a0.
            if (whole)
                emit(drawing::Circle{c, r});
            else if (cr > 0)
                emit(drawing::Arc{c, r, a0 + t0, a0 + t1});
            else
                emit(drawing::Arc{c, r, a0 - t1, a0 - t0});
            return;
        }
        // Any other view is an ellipse with p and q as conjugate semi-diameters.
        emit(ellipseFromConjugate(c, p, q, t0, t1));
    }

    // 0: open arc; 1: a sector, closed through the centre; 2: closed by
    // its chord.
    void arc(Vec3 centre, Vec3 a, Vec3 b, double sweep, std::uint32_t closure)
    {
        if (!std::isfinite(sweep) || sweep == 0)
            return;
        // A negative sweep is swapped into [sweep, 0], so the range always runs upward; e.g. a
        // sweep of −π/2 gives t0 = −π/2 and t1 = 0.
        double t0 = 0, t1 = sweep;
        if (t1 < t0)
            std::swap(t0, t1);
        // A sweep of a full turn or more is a whole circle, drawn once and with no closing lines.
        const bool whole = t1 - t0 >= 2 * M_PI;
        conic(centre, a, b, t0, whole ? t0 + 2 * M_PI : t1, whole);
        if (whole || closure == 0)
            return;
        // The ends are left untransformed because polyline applies the transform to them.
        const Vec3 e0 = centre + std::cos(t0) * a + std::sin(t0) * b;
        const Vec3 e1 = centre + std::cos(t1) * a + std::sin(t1) * b;
        // Any closure other than 0 and 1 closes the arc by its chord.
        if (closure == 1)
            polyline({e0, centre, e1}, false);
        else
            polyline({e0, e1}, false);
    }

    void polyline(const std::vector<Vec3>& points, bool closed)
    {
        const Transform& x = stack_.back();
        std::vector<drawing::Vertex> vs;
        vs.reserve(points.size());
        for (const Vec3& p : points) {
            const Vec3 q = x.point(p);
            // One non-finite point drops the whole polyline.
            if (!std::isfinite(q.x) || !std::isfinite(q.y))
                return;
            vs.push_back({q.x, q.y, 0, 0, 0});
        }
        if (vs.size() < 2)
            return;
        // Under the fill flag, a closed outline of three points or more becomes a solid hatch
        // instead of a polyline.
        if (closed && fill_ && vs.size() >= 3) {
            drawing::Hatch h;
            h.solidFill = true;
            h.patternName = "SOLID";
            h.loops.push_back(drawing::boundary::polylinePath(vs));
            emit(h);
            return;
        }
        drawing::Polyline pl;
        pl.vertices = std::move(vs);
        pl.closed = closed;
        emit(pl);
    }

    // Edges of a grid of rows × columns vertices, along both directions.
    bool mesh(Cursor& c)
    {
        const std::uint32_t rows = c.rl(), cols = c.rl();
        // The 64-bit product cannot wrap, and holds keeps it within the frame's bytes, which also
        // keeps every index below within 32 bits.
        if (c.failed || rows == 0 || cols == 0 || !c.holds(std::uint64_t(rows) * cols, 24))
            return false;
        drawing::Mesh m;
        const Transform& x = stack_.back();
        m.vertices.reserve(std::size_t(rows) * cols);
        for (std::uint64_t i = 0; i < std::uint64_t(rows) * cols; ++i) {
            const Vec3 p = x.point(c.point());
            m.vertices.push_back({p.x, p.y});
        }
        if (c.failed)
            return false;
        // Edges join each vertex only to its right and lower neighbours, so the grid is never
        // closed.
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::uint32_t k = 0; k < cols; ++k) {
                const std::uint32_t at = r * cols + k;
                if (k + 1 < cols)
                    m.edges.insert(m.edges.end(), {at, at + 1});
                if (r + 1 < rows)
                    m.edges.insert(m.edges.end(), {at, at + cols});
            }
        }
        // The edge, face and vertex traits that follow change nothing drawn.
        if (!m.edges.empty() && allFinite(m.vertices))
            emit(m);
        return true;
    }

    // Vertices, then faces as a count followed by vertex indices (a
    // negative count: a hole, drawn the same).
    bool shell(Cursor& c)
    {
        const std::uint32_t n = c.rl();
        if (!c.holds(n, 24))
            return false;
        drawing::Mesh m;
        const Transform& x = stack_.back();
        m.vertices.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const Vec3 p = x.point(c.point());
            m.vertices.push_back({p.x, p.y});
        }
        const std::uint32_t entries = c.rl();
        // entries counts every number of the face list, each face's own count included, and holds
        // checks them against the bytes left.
        if (!c.holds(entries, 4))
            return false;
        for (std::uint32_t i = 0; i < entries;) {
            const auto count = std::int32_t(c.rl());
            ++i;
            // The magnitude is taken in 64 bits, so the most negative count does not overflow.
            const std::uint32_t k = count < 0 ? std::uint32_t(-std::int64_t(count)) : std::uint32_t(count);
            // A face that would run past the declared entries is damage. E.g. entries 4 holding 3,
            // 0, 1, 2 give the edges 0–1, 1–2 and 2–0.
            if (k > entries - i)
                return false;
            std::vector<std::uint32_t> face(k);
            for (std::uint32_t& v : face)
                v = c.rl();
            i += k;
            for (std::uint32_t j = 0; j < k; ++j) {
                const std::uint32_t a = face[j], b = face[(j + 1) % k];
                // Indices past the vertex list are skipped, and a face of one corner adds no edge.
                if (a < n && b < n && k > 1)
                    m.edges.insert(m.edges.end(), {a, b});
            }
        }
        // Reads past the end in the face loop give zeros, and they are caught only here.
        if (c.failed)
            return false;
        if (!m.edges.empty() && allFinite(m.vertices))
            emit(m);
        return true;
    }

    static bool allFinite(const std::vector<drawing::Point2>& ps)
    {
        for (const drawing::Point2& p : ps)
            if (!finite(p))
                return false;
        return true;
    }

    void text(Vec3 at, Vec3 direction, double height, double widthFactor, double oblique, const std::string& s)
    {
        const Transform& x = stack_.back();
        const Vec3 p = x.point(at), d = x.vector(direction);
        // The transform's scale along the text's direction scales its height too.
        const double scale = length(direction) > 0 ? length(d) / length(direction) : 1;
        drawing::Text t;
        t.first = {p.x, p.y};
        // E.g. a direction (1, 0, 0) mapped to (2, 0, 0) doubles the height.
        t.height = height * scale;
        t.rotation = d.x == 0 && d.y == 0 ? 0 : std::atan2(d.y, d.x);
        // A width factor that is not positive becomes 1. A text with no characters, or a height
        // that is not positive after scaling, draws nothing.
        t.widthFactor = widthFactor > 0 ? widthFactor : 1;
        t.oblique = oblique;
        t.formatted = s;
        if (!finite(t.first) || !std::isfinite(t.height) || !(t.height > 0) || !std::isfinite(t.rotation) ||
            !std::isfinite(t.widthFactor) || !std::isfinite(t.oblique) || s.empty())
            return;
        emit(t);
    }

    // A copy of the entity's properties, changed by the layer, linetype and lineweight primitives.
    drawing::Props props_;
    std::uint32_t layers_;
    drawing::Sink& sink_;
    // Held by reference, so the function must outlive the decoder, as it does inside
    // drawProxyGraphics.
    const std::function<std::string(const std::string&)>& decode_;
    std::vector<Transform> stack_;
    drawing::Colour colour_;
    bool coloured_ = false;
    bool fill_ = false;
    std::size_t drawn_ = 0;
};

}  // namespace

ProxyResult drawProxyGraphics(const std::uint8_t* data, std::size_t size, const drawing::Props& props,
                              std::uint32_t layers, drawing::Sink& sink,
                              const std::function<std::string(const std::string&)>& decode)
{
    // The data starts with the total size and the primitive count, eight bytes in all. Each frame
    // then gives its own size, header included, followed by its type.
    ProxyResult result;
    Cursor head(data, size);
    const std::uint32_t total = head.rl();
    const std::uint32_t count = head.rl();
    if (head.failed || total < 8) {
        // Empty data is not malformed; it simply draws nothing.
        result.malformed = size != 0;
        return result;
    }
    // The declared size may not reach beyond the bytes there are.
    const std::size_t end = std::min<std::size_t>(total, size);
    Decoder decoder(props, layers, sink, decode);
    std::size_t at = 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        // at never passes end, since each chunk is checked to fit, so the length cannot wrap.
        // Running out of bytes before count frames have been read is damage.
        Cursor frame(data + at, end - at);
        const std::uint32_t chunk = frame.rl();
        const std::uint32_t type = frame.rl();
        // E.g. a total of 40 with one frame of size 32 covers bytes 8 to 40 exactly.
        if (frame.failed || chunk < 8 || chunk > end - at) {
            result.malformed = true;
            break;
        }
        Cursor c(data + at + 8, chunk - 8);
        // A damaged frame stops the loop, but what was drawn before it stays drawn and counted.
        if (!decoder.primitive(type, c)) {
            result.malformed = true;
            break;
        }
        at += chunk;
    }
    result.drawn = decoder.drawn();
    return result;
}

}  // namespace readers
