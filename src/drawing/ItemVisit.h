#pragma once
// The one place that tells stored items apart by kind: visitItem hands an
// item to its kind's handler, its numbers already read into the shape that
// kind is stored in (Model.h). Extents, coarse forms and the drawing pass
// each give a handler per kind, so a new kind is a case here and a handler
// in each of them, and the compiler names every handler still missing.
//
//   struct Handler {
//       void line(const Item&, Point2 p, Point2 q);
//       void polyline(const Item&, const Vertices&);       // x y [bulge]
//       void widePolyline(const Item&, const Vertices&);   // x y bulge startWidth endWidth
//       void curve(const Item&, const EllipseArc&);        // circle, arc, ellipse
//       void spline(const Item&, const SplinePieces&);
//       void point(const Item&, Point2 p);
//       void solid(const Item&, const Vertices&);          // four corners
//       void hatch(const Item&, const double* d);          // walked by HatchLoops
//       void wipeout(const Item&, const Vertices&);        // its closed outline
//       void text(const Item&, const TextItem&);
//       void insert(const Item&, const InsertView&);
//   };

#include "Angles.h"
#include "Model.h"

namespace drawing {

// Vertices `stride` numbers apart, each x y first: a plain polyline's
// stride is 2, a bulged one's 3 (then its bulge), a wide one's 5 (then its
// bulge, start width and end width).
struct Vertices {
    const double* d = nullptr;
    std::uint32_t count = 0;
    std::size_t stride = 2;
    bool closed = false;
};

// A stored spline's Bézier pieces (as Kind::Spline describes them).
struct SplinePieces {
    const double* d = nullptr;
    std::uint32_t pieces = 0;

    int degree() const { return int(d[0]); }
    // degree+1 points x y w per piece, piece after piece.
    const double* points() const { return d + 1; }
};

// The elliptic arc of a stored circle, arc or ellipse, in its space's units.
inline EllipseArc storedCurve(Kind kind, const double* d)
{
    switch (kind) {
    case Kind::Circle: return {{d[0], d[1]}, {d[2], 0}, {0, d[2]}, 0, angles::kTwoPi};
    case Kind::Arc: return {{d[0], d[1]}, {d[2], 0}, {0, d[2]}, d[3], d[4]};
    default: return {{d[0], d[1]}, {d[2], d[3]}, {-d[3] * d[4], d[2] * d[4]}, d[5], d[6]};
    }
}

template <typename Handler>
void visitItem(const Space& s, const Item& it, Handler&& h)
{
    const double* d = s.data.data() + it.at;
    const bool closed = (it.flags & kClosed) != 0;
    switch (it.kind) {
    case Kind::Line: h.line(it, Point2{d[0], d[1]}, Point2{d[2], d[3]}); return;
    case Kind::Polyline:
        h.polyline(it, Vertices{d, it.count, std::size_t((it.flags & kBulged) ? 3 : 2), closed});
        return;
    case Kind::WidePolyline: h.widePolyline(it, Vertices{d, it.count, 5, closed}); return;
    case Kind::Circle:
    case Kind::Arc:
    case Kind::Ellipse: h.curve(it, storedCurve(it.kind, d)); return;
    case Kind::Spline: h.spline(it, SplinePieces{d, it.count}); return;
    case Kind::Point: h.point(it, Point2{d[0], d[1]}); return;
    case Kind::Solid: h.solid(it, Vertices{d, 4, 2, true}); return;
    case Kind::Hatch: h.hatch(it, d); return;
    case Kind::Wipeout: h.wipeout(it, Vertices{d, it.count, 2, true}); return;
    case Kind::Text: h.text(it, s.texts[it.count]); return;
    case Kind::Insert: h.insert(it, InsertView(d)); return;
    }
}

}  // namespace drawing
