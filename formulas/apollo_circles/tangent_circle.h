// A circle by value, and the circle that fills the curvilinear gap between
// three circles that touch one another from outside, touching all three.
//
// InnerTangentCircle is computed in two parts, for a caller that already
// holds values of the first, such as the descent of Apollo Circles, whose
// neighbouring gaps share two circles: the radius depends on six curvatures
// alone (1.0 / the radius of each circle, and 1.0 / the product of two radii,
// multiplied in the order named: third by first, second by first, third by
// second), the centre then on the three circles and that radius.  Every
// expression is written with the grouping the counts depend on; do not
// regroup.
//
// The lemma of the tangent-circle geometry:
// T1 (two parts, one circle).  InnerTangentCircleOfRadius(a, b, c,
//   InnerTangentRadius(CurvaturesOf(a, b, c))) has the bits of the written
//   InnerTangentCircle(a, b, c) in one expression, and so has it for any six
//   curvatures with the bits of CurvaturesOf(a, b, c) and any radius with the
//   bits of their InnerTangentRadius: the same operations on operands of the
//   same bits, in the same order, each rounded on its own to double in one
//   floating-point environment.
// An equality of bits that follows from every operation rounding its exact
// result, not a bound, so no proof file checks it; the differential test's
// counts, which depend on every last bit, against the written arithmetic do.
#pragma once

#include "strict_double.h"

#include <cmath>

namespace tessellum {

// Over any number type for the tests of the boxes' bounds
// (apollo_box_bounds.h); the formula's circles are doubles.
template <typename Number>
struct BasicCircle {
  Number x;
  Number y;
  Number radius;
};
using Circle = BasicCircle<double>;

struct GapCurvatures {
  double first;
  double second;
  double third;
  double thirdFirst;
  double secondFirst;
  double thirdSecond;
};

// 1 / r of each radius, and 1 / (r r') of each pair, in the order of the
// fields (lemma T1); a descent hands on shared ones (lemma C4).
inline GapCurvatures CurvaturesOf(Circle first, Circle second, Circle third) {
  const double r1 = first.radius, r2 = second.radius, r3 = third.radius;
  return GapCurvatures{1.0 / r1, 1.0 / r2, 1.0 / r3, 1.0 / (r3 * r1), 1.0 / (r2 * r1), 1.0 / (r3 * r2)};
}

// Descartes' circle theorem.
inline double InnerTangentRadius(const GapCurvatures& k) {
  // Curvatures summed in the order 2, 3, 1; products under the root in the
  // order (3,1), (2,1), (3,2).
  const double curvatureSum =
      ((k.second + k.third) + k.first) + 2.0 * std::sqrt((k.thirdFirst + k.secondFirst) + k.thirdSecond);
  // The positive solution: the small circle inside the gap.
  return 1.0 / curvatureSum;
}

// The centre solves the two linear equations left when the tangency condition
// of circle 1 is subtracted from those of circles 2 and 3.
[[gnu::always_inline]] inline Circle InnerTangentCircleOfRadius(Circle first, Circle second, Circle third,
                                                                double r) {
  const double x1 = first.x, y1 = first.y, r1 = first.radius;
  const double x2 = second.x, y2 = second.y, r2 = second.radius;
  const double x3 = third.x, y3 = third.y, r3 = third.radius;

  const double d1 = (r + r1) * (r + r1);
  const double d2 = (r + r2) * (r + r2);
  const double d3 = (r + r3) * (r + r3);

  const double a2 = ((((d1 - d2) - x1 * x1) + x2 * x2) - y1 * y1) + y2 * y2;
  const double a3 = ((((d1 - d3) - x1 * x1) + x3 * x3) - y1 * y1) + y3 * y3;

  const double y = (a2 * (x3 - x1) - a3 * (x2 - x1)) / (2.0 * ((y2 - y1) * (x3 - x1) - (y3 - y1) * (x2 - x1)));
  // Circle 2's equation yields x unless it has no x term; then circle 3's does.
  const double x = x2 != x1 ? (a2 - 2.0 * (y * (y2 - y1))) / (2.0 * (x2 - x1))
                            : (a3 - 2.0 * (y * (y3 - y1))) / (2.0 * (x3 - x1));
  return Circle{x, y, r};
}

// The small circle in the curvilinear gap between three circles that touch one
// another from outside, touching all three: its two parts in turn (lemma T1).
// The order of the arguments is significant: it fixes which equation yields
// the centre's x and the order of every sum, and so the last bits of the
// result.  Degenerate input yields infinities or NaN in the result (a zero
// radius gives radius 0; centres on one line give an infinite or NaN centre).
Circle InnerTangentCircle(Circle first, Circle second, Circle third);

}  // namespace tessellum
