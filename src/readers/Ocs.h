#pragma once
// Both readers' view of an entity's object coordinate system (OCS), seen
// from above. The viewer draws the world's x-y plane, so a point given in
// object coordinates is mapped to the world and its z dropped.

#include "core/Angles.h"
#include "drawing/Entities.h"

#include <cmath>

namespace readers {

class Ocs {
public:
    enum class Kind { Plain, Mirror, Tilted };

    // From the extrusion direction (210/220/230); a zero or non-finite
    // direction is the world's z axis, as CAD programs read it.
    explicit Ocs(double nx = 0, double ny = 0, double nz = 1)
    {
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (!std::isfinite(len) || len == 0) {
            return;
        }
        nx /= len, ny /= len, nz /= len;
        if (std::abs(nx) < 1e-12 && std::abs(ny) < 1e-12) {
            kind_ = nz < 0 ? Kind::Mirror : Kind::Plain;
            if (kind_ == Kind::Mirror)
                ax_[0] = -1;
            n_[2] = nz < 0 ? -1 : 1;
            return;
        }
        kind_ = Kind::Tilted;
        n_[0] = nx, n_[1] = ny, n_[2] = nz;
        // The arbitrary axis rule: Ax = Wy × N when N lies within 1/64 of
        // the world z axis, else Wz × N; Ay = N × Ax.
        double a[3];
        if (std::abs(nx) < 1.0 / 64 && std::abs(ny) < 1.0 / 64)
            a[0] = nz, a[1] = 0, a[2] = -nx;   // (0,1,0) × N
        else
            a[0] = -ny, a[1] = nx, a[2] = 0;   // (0,0,1) × N
        const double al = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        for (int i = 0; i < 3; ++i)
            ax_[i] = a[i] / al;
        ay_[0] = n_[1] * ax_[2] - n_[2] * ax_[1];
        ay_[1] = n_[2] * ax_[0] - n_[0] * ax_[2];
        ay_[2] = n_[0] * ax_[1] - n_[1] * ax_[0];
    }

    Kind kind() const { return kind_; }
    bool plain() const { return kind_ == Kind::Plain; }

    // A point in object coordinates, seen from above.
    drawing::Point2 point(double x, double y, double z = 0) const
    {
        if (kind_ == Kind::Plain)
            return {x, y};
        if (kind_ == Kind::Mirror)
            return {-x, y};
        return {x * ax_[0] + y * ay_[0] + z * n_[0], x * ax_[1] + y * ay_[1] + z * n_[1]};
    }
    // A direction in object coordinates (no translation), seen from above.
    drawing::Point2 direction(double x, double y) const { return point(x, y, 0); }
    // The world's view of the object x and y axes.
    drawing::Point2 xAxis() const { return direction(1, 0); }
    drawing::Point2 yAxis() const { return direction(0, 1); }
    // An angle in the object's plane as the angle of its direction seen from
    // above (for rotations of texts, blocks).
    double angle(double a) const
    {
        if (kind_ == Kind::Plain)
            return a;
        const drawing::Point2 d = direction(std::cos(a), std::sin(a));
        return std::atan2(d.y, d.x);
    }
    // Seen from below, counter-clockwise in the object is clockwise on screen.
    bool flips() const
    {
        const drawing::Point2 x = xAxis(), y = yAxis();
        return x.x * y.y - x.y * y.x < 0;
    }
    // The world direction N × v for a world direction v (the minor axis of
    // an ellipse, whose major axis is given in world coordinates).
    void normalCross(double vx, double vy, double vz, double out[3]) const
    {
        out[0] = n_[1] * vz - n_[2] * vy;
        out[1] = n_[2] * vx - n_[0] * vz;
        out[2] = n_[0] * vy - n_[1] * vx;
    }

private:
    Kind kind_ = Kind::Plain;
    double n_[3] = {0, 0, 1};
    double ax_[3] = {1, 0, 0};
    double ay_[3] = {0, 1, 0};
};

// The ellipse c + p·cos t + q·sin t (t from t0 to t1, counter-clockwise in
// its own frame) for any two conjugate semi-diameters p and q, in the
// model's form (major axis, ratio, counter-clockwise parameter range).
//
// Turning the parameter by s gives the semi-diameters
//   p(s) = p·cos s + q·sin s,  q(s) = −p·sin s + q·cos s;
// they are perpendicular when p(s)·q(s) = 0, i.e.
//   tan 2s = 2 p·q / (|p|² − |q|²).
// The longer of p(s), q(s) is the major axis. When q lies clockwise of p
// (seen from above) the curve runs the other way round, which is the same
// curve with its parameter negated.
inline drawing::Ellipse ellipseFromConjugate(drawing::Point2 c, drawing::Point2 p, drawing::Point2 q,
                                             double t0, double t1)
{
    const double pq = p.x * q.x + p.y * q.y;
    const double pp = p.x * p.x + p.y * p.y, qq = q.x * q.x + q.y * q.y;
    double s = 0.5 * std::atan2(2 * pq, pp - qq);
    auto at = [&](double a) {
        return drawing::Point2{p.x * std::cos(a) + q.x * std::sin(a), p.y * std::cos(a) + q.y * std::sin(a)};
    };
    drawing::Point2 major = at(s), minor = at(s + angles::kPi / 2);
    double lmaj = std::hypot(major.x, major.y), lmin = std::hypot(minor.x, minor.y);
    if (lmin > lmaj) {
        s += angles::kPi / 2;
        std::swap(major, minor);
        std::swap(lmaj, lmin);
    }
    drawing::Ellipse e;
    e.centre = c;
    e.major = major;
    e.ratio = lmaj > 0 ? lmin / lmaj : 1;
    // Parameter t of the input is t − s on the axes.
    const bool reversed = major.x * minor.y - major.y * minor.x < 0;
    if (!reversed) {
        e.t0 = t0 - s;
        e.t1 = t1 - s;
    } else {
        e.t0 = -(t1 - s);
        e.t1 = -(t0 - s);
    }
    return e;
}

}  // namespace readers
