// A circle by value, and the circle that fills the gap between three others.
#pragma once

namespace tessellum {

struct Circle {
  double x;
  double y;
  double radius;
};

// The small circle in the curvilinear gap between three circles that touch one
// another from outside, touching all three.  The order of the arguments is
// significant: it fixes which equation yields the centre's x and the order of
// every sum, and so the last bits of the result.  Degenerate input yields
// infinities or NaN in the result (a zero radius gives radius 0; centres on one
// line give an infinite or NaN centre).
Circle InnerTangentCircle(Circle first, Circle second, Circle third);

}  // namespace tessellum
