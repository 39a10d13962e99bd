#pragma once
// The circle's constants, one definition for the readers, the model and the
// drawing pass (M_PI is no standard C++ and differs in its digits between
// libraries).

namespace angles {

inline constexpr double kPi = 3.14159265358979323846264338327950288;
inline constexpr double kTwoPi = 2 * kPi;
// One degree in radians: DXF gives angles in degrees.
inline constexpr double kDegree = kPi / 180;

}  // namespace angles
