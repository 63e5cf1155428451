#include "strict_double.h"

#include <cmath>

#include "reference.h"

namespace tessellum::reference {

namespace {

// Whether (px, py) lies strictly inside the isosceles triangle with apex
// (ax, ay), horizontal base below it, base width `width` and height `height`.
// The slope test compares two quotients as computed, not cross products: the
// points next to the edges depend on its rounding.  Level with the apex
// (dy == 0) the quotient is infinite or NaN and the test fails; the division
// must not trap.
bool PointInTriangle(double px, double py, double ax, double ay, double width, double height) {
  const double dx = px - ax;
  const double dy = py - ay;
  const double q = std::fabs(dx / dy);
  const double s = (width * 0.5) / height;
  return s > q && dy > -height && dy < 0.0;
}

// Descends from the start triangle (side 4, apex (0, sqrt(3))) into whichever
// upright half holds the point, adding 1 for the top half, 2 for the lower
// left and 3 for the lower right, so that sibling halves differ in count.  The
// halved height of the halves reaches zero at level 1076, where the strict
// band test fails for every point: the loop needs no bound besides
// maxIterations.
// countLevel() is called once per level tested, for the benchmarks; the counts
// do not depend on it.
template <typename CountLevel>
int32_t Descend(double pointX, double pointY, int32_t maxIterations, CountLevel countLevel) {
  if (maxIterations <= 0) return maxIterations;

  double apexX = 0.0;
  double apexY = std::sqrt(3.0);   // 1.7320508075688772
  double width = 4.0;
  double height = std::sqrt(12.0); // 3.4641016151377544, exactly 2 * apexY
  int32_t count = 0;

  for (;;) {
    countLevel();
    const double halfHeight = height * 0.5;
    const double halfWidth = width * 0.5;
    if (PointInTriangle(pointX, pointY, apexX, apexY, halfWidth, halfHeight)) {
      count = count + 1;
      width = halfWidth;
    } else {
      const double lowerApexY = apexY - halfHeight;
      const double leftApexX = apexX - width * 0.25;
      if (PointInTriangle(pointX, pointY, leftApexX, lowerApexY, halfWidth, halfHeight)) {
        count = count + 2;
        apexX = leftApexX;
        apexY = lowerApexY;
        width = halfWidth;
      } else {
        const double rightApexX = apexX + width * 0.25;
        if (PointInTriangle(pointX, pointY, rightApexX, lowerApexY, halfWidth, halfHeight)) {
          count = count + 3;
          apexX = rightApexX;
          apexY = lowerApexY;
          width = halfWidth;
        } else {
          return count;
        }
      }
    }
    height = halfHeight;
    // The limit itself, also where the last step passed it by 1 or 2.
    if (count >= maxIterations) return maxIterations;
  }
}

}  // namespace

int32_t CalcSierpinski(double pointX, double pointY, int32_t maxIterations) {
  return Descend(pointX, pointY, maxIterations, [] {});
}

int32_t SierpinskiLevels(double pointX, double pointY, int32_t maxIterations) {
  int32_t levels = 0;
  Descend(pointX, pointY, maxIterations, [&] { levels = levels + 1; });
  return levels;
}

}  // namespace tessellum::reference
