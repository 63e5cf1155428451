#include "strict_double.h"

#include <cmath>

#include "formulas.h"

namespace tessellum {

// The unit circle holds four circles of radius k, each touching it from inside
// and its two neighbours; each of those holds four of radius k*k, and so on.
// Only the inner circle in the point's own quadrant can hold it, so the point is
// folded into the first quadrant about each new centre.
int32_t CalcFourCircles(double pointX, double pointY, int32_t maxIterations) {
  // sqrt(2.0) rounded, minus 1.0: 0x3FDA827999FCEF34 (0.41421356237309515),
  // one unit in the last place above the double nearest to sqrt(2) - 1.  The
  // counts are those of this value.
  const double k = std::sqrt(2.0) - 1.0;

  double x = AbsoluteValue(pointX);
  double y = AbsoluteValue(pointY);
  // Strictly greater: the unit circle itself, and NaN, go on.
  if (x * x + y * y > 1.0) return maxIterations;
  if (maxIterations <= 0) return maxIterations;

  double e = 1.0;
  int32_t level = 0;
  for (;;) {
    e = e * k;
    const double dx = x - e;
    const double dy = y - e;
    x = AbsoluteValue(dx);
    y = AbsoluteValue(dy);
    // Circles are closed; a NaN sum fails the test and ends the descent.  A
    // square has the same bits whatever the sign of the value squared, so the
    // test need not wait for the absolute values, which only the next level
    // needs.
    if (!(e * e >= dx * dx + dy * dy)) return level;
    level = level + 1;
    if (level >= maxIterations) return maxIterations;
  }
}

}  // namespace tessellum
