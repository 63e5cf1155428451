#include "strict_double.h"

#include <cmath>

#include "reference.h"

namespace tessellum::reference {

namespace {

// The unit circle holds four circles of radius k, each touching it from inside
// and its two neighbours; each of those holds four of radius k*k, and so on.
// Only the inner circle in the point's own quadrant can hold it, so the point is
// folded into the first quadrant about each new centre.  countLevel() is called
// once per level tested, for the benchmarks; the counts do not depend on it.
template <typename CountLevel>
int32_t Descend(double pointX, double pointY, int32_t maxIterations, CountLevel countLevel) {
  // sqrt(2.0) rounded, minus 1.0: 0x3FDA827999FCEF34 (0.41421356237309515),
  // two units in the last place above 0x3FDA827999FCEF32, the double nearest
  // to sqrt(2) - 1.  The counts are those of this value.
  const double k = std::sqrt(2.0) - 1.0;

  double x = std::fabs(pointX);
  double y = std::fabs(pointY);
  // Strictly greater: the unit circle itself, and NaN, go on.
  if (x * x + y * y > 1.0) return maxIterations;
  if (maxIterations <= 0) return maxIterations;

  double e = 1.0;
  int32_t level = 0;
  for (;;) {
    countLevel();
    e = e * k;
    x = std::fabs(x - e);
    y = std::fabs(y - e);
    // Circles are closed; a NaN sum fails the test and ends the descent.
    if (!(e * e >= x * x + y * y)) return level;
    level = level + 1;
    if (level >= maxIterations) return maxIterations;
  }
}

}  // namespace

int32_t CalcFourCircles(double pointX, double pointY, int32_t maxIterations) {
  return Descend(pointX, pointY, maxIterations, [] {});
}

int32_t FourCirclesLevels(double pointX, double pointY, int32_t maxIterations) {
  int32_t levels = 0;
  Descend(pointX, pointY, maxIterations, [&] { levels = levels + 1; });
  return levels;
}

}  // namespace tessellum::reference
