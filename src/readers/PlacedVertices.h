#pragma once
// For both readers: a polyline's vertices, given in its object
// coordinate system, placed in the world as seen from above.

#include "Ocs.h"

#include <vector>

namespace readers {

// Bulges keep their meaning under a mirror with their sign turned; under a
// tilt the arcs are no longer circular, so each is replaced by chords that
// share out its start-to-end width taper along the arc.
void placeVertices(const Ocs& o, double elevation, std::vector<drawing::Vertex>& v, bool closed);

}  // namespace readers
