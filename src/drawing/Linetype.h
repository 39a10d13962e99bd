#pragma once
// Dash patterns along what the pass draws. A pattern is given in drawing
// units (positive: dash, negative: gap, zero: dot) and scaled to pixels by
// $LTSCALE, the entity's scale and the view; a `Dasher` sits between the
// flattening (Flatten.h) and a chain of segments and lets through only the
// dashes, carrying the pattern's phase across vertices, so a polyline is
// dashed as one path, and across stretches the flattening leaves out off
// the panel (by their chord, close enough where nothing of them shows). A pattern whose whole period is under kSolidPeriod
// pixels is drawn solid, as CAD programs do.

#include "LineMath.h"

#include <cmath>
#include <vector>

namespace drawing {

inline constexpr double kSolidPeriod = 2.0;

// A pattern in pixels; empty when drawn solid.
struct DashPattern {
    std::vector<double> lengths;   // as in Linetype::pattern, in pixels
    double period = 0;             // sum of the absolute lengths
    bool solid() const { return lengths.empty(); }
};

// `pattern` (drawing units) times `scale` (pixels per drawing unit, scales
// included); solid when it is empty, has no gap or its period is under
// kSolidPeriod pixels.
DashPattern dashPattern(const std::vector<double>& pattern, double scale);

template <typename Out>
class Dasher {
public:
    // `clip`: the part of each piece outside it only advances the phase.
    Dasher(Out& out, const DashPattern& p, const lines::Rect& clip) : out_(out), p_(p), clip_(clip) {}
    ~Dasher() { penUp(); }

    void to(double x, double y)
    {
        if (jumped_) {
            // The flattening skipped a run off the panel: the phase moves on
            // by its chord, nothing is drawn across it.
            jumped_ = false;
            skip(std::hypot(x - x_, y - y_));
            x_ = x;
            y_ = y;
            if (on())
                penTo(x, y);
            return;
        }
        if (!started_) {
            started_ = true;
            index_ = 0;
            left_ = std::fabs(p_.lengths[0]);
            x_ = x;
            y_ = y;
            down_ = false;
            if (on()) {
                penTo(x, y);
                if (left_ == 0)
                    penUp();
            }
            return;
        }
        piece(x_, y_, x, y);
        x_ = x;
        y_ = y;
    }

    // A break in the run (the flattening left out a stretch off the
    // panel): the pattern goes on where the run resumes.
    void end()
    {
        penUp();
        jumped_ = started_;
    }

private:
    Out& out_;
    const DashPattern& p_;
    lines::Rect clip_;
    bool started_ = false, down_ = false, jumped_ = false;
    std::size_t index_ = 0;
    double left_ = 0;   // of the current element, in pixels
    double x_ = 0, y_ = 0;

    bool on() const { return p_.lengths[index_] >= 0; }

    void penTo(double x, double y)
    {
        out_.to(x, y);
        down_ = true;
    }
    // The pen at (x, y) within a dash; a dot there when the dash has no
    // length left.
    void mark(double x, double y)
    {
        penTo(x, y);
        if (left_ == 0)
            penUp();
    }

    void penUp()
    {
        if (down_)
            out_.end();
        down_ = false;
    }

    // Moves on to the next element at (x, y). A dash of no length is a
    // chain of one point: a dot.
    void next(double x, double y)
    {
        index_ = (index_ + 1) % p_.lengths.size();
        left_ = std::fabs(p_.lengths[index_]);
        if (!on()) {
            penUp();
            return;
        }
        if (!down_)
            penTo(x, y);
        if (left_ == 0)
            penUp();
    }

    // Advances the phase by `d` pixels without drawing.
    void skip(double d)
    {
        penUp();
        d = std::fmod(d, p_.period);
        while (d > left_) {
            d -= left_;
            index_ = (index_ + 1) % p_.lengths.size();
            left_ = std::fabs(p_.lengths[index_]);
        }
        left_ -= d;
    }

    void piece(double x1, double y1, double x2, double y2)
    {
        const double len = std::hypot(x2 - x1, y2 - y1);
        if (!(len > 0) || !std::isfinite(len))
            return;
        // Only the part near the panel is walked; the rest moves the phase.
        const auto c = lines::clipToRect({x1, y1, x2, y2}, clip_);
        if (!c) {
            skip(len);
            return;
        }
        const double t0 = std::hypot(c->x1 - x1, c->y1 - y1), t1 = std::hypot(c->x2 - x1, c->y2 - y1);
        const double ux = (x2 - x1) / len, uy = (y2 - y1) / len;
        if (t0 > 0) {
            skip(t0);
            if (on())
                mark(c->x1, c->y1);
        } else if (on() && !down_ && left_ > 0) {
            penTo(x1, y1);
        }
        // Walked from where the piece enters the clip rectangle, so the
        // steps stay exact however far away the piece starts: the part
        // inside is at most the rectangle's diagonal long.
        const double span = std::hypot(c->x2 - c->x1, c->y2 - c->y1);
        double t = 0;
        while (span - t > left_) {
            t += left_;
            const double px = c->x1 + ux * t, py = c->y1 + uy * t;
            if (on() && down_)
                out_.to(px, py);
            next(px, py);
        }
        left_ -= span - t;
        if (on())
            mark(c->x2, c->y2);
        if (t1 < len)
            skip(len - t1);
    }
};

}  // namespace drawing
