#include "strict_double.h"

#include <cmath>

#include "formulas.h"

namespace tessellum {

namespace {

// The slope bound s = (width * 0.5) / height of every triangle of the descent,
// 1.0 / sqrt(3.0) rounded (0x3FE279A74590331D), as long as the heights are
// normal: the start triangle has width 4 and height 2 * sqrt(3.0), and halving
// a normal double is exact, so every level's (width * 0.5) / height is the
// same real number 1 / sqrt(3.0) and rounds to the same double.
constexpr double kSlope = 0x1.279a74590331dp-1;

// Decision thresholds a little below and above kSlope, each rounded once.
constexpr double kSlopeBelow = kSlope * (1.0 - 0x1p-48);
constexpr double kSlopeAbove = kSlope * (1.0 + 0x1p-48);

// Below this rise a triangle's height may be subnormal (halving it was then
// inexact), and the products of the division-free slope test may be.
constexpr double kSmallestFastRise = 0x1p-1000;

// The slope test s > |dx / dy| of a triangle whose band test dy has passed,
// where s = (width * 0.5) / height and dy < 0.
//
// The written arithmetic divides twice.  Where rise = -dy >= 2^-1000 the
// outcome is decided by comparing run = |dx| with two products instead.  Then
// height > rise is normal, and so were all heights and widths before it (the
// width * 0.5 of a level is height / sqrt(3) > height / 2): s = kSlope.  Write u = 2^-53 and Q = run / rise
// exactly; q = fl(Q) is the written |dx / dy|, since rounding to nearest is
// symmetric.  Rounding is monotone, so Q <= pred(s) gives q <= pred(s) < s, and
// Q >= s gives q >= s.  With kSlope in [1/2, 1), pred(s) = s - u > s (1 - 2^-52).
//  - run <= fl(rise * kSlopeBelow): that product is at most
//    rise s (1 - 2^-48) (1 + u)^2 < rise s (1 - 2^-49), so Q < pred(s): s > q.
//  - run >= fl(rise * kSlopeAbove): that product is at least
//    rise s (1 + 2^-48) (1 - u)^2 > rise s, so Q > s: not s > q.
// Both products are normal (rise * kSlopeBelow > 2^-1001) and finite (rise <
// height <= 2 sqrt(3)), so these error bounds hold; run may be zero, subnormal
// or infinite.  Only a run within about 2^-48 of rise * s relative, a NaN run,
// or a rise below 2^-1000 is left to the literal test with its divisions.
// Negating both sides is exact: -dy * -kSlopeBelow is rise * kSlopeBelow.
struct SlopeTest {
  double dy;
  double width;
  double height;

  bool Holds(double dx) const {
    if (dy <= -kSmallestFastRise) {
      if (AbsoluteValue(dx) <= dy * -kSlopeBelow) return true;
      if (AbsoluteValue(dx) >= dy * -kSlopeAbove) return false;
    }
    return (width * 0.5) / height > AbsoluteValue(dx / dy);
  }
};

}  // namespace

// Descends from the start triangle (side 4, apex (0, sqrt(3))) into whichever
// upright half holds the point, adding 1 for the top half, 2 for the lower
// left and 3 for the lower right, so that sibling halves differ in count.  The
// halved height reaches zero by level 1077, after which the strict band test
// fails for every point: the loop needs no bound besides maxIterations.
//
// Each half is inside when its slope test and its band test both hold; both
// are pure, so the band is tested first and decides most halves without a
// slope test.  The two lower halves share their apex height, and with it dy,
// the band test and the thresholds of the slope test.
int32_t CalcSierpinski(double pointX, double pointY, int32_t maxIterations) {
  if (maxIterations <= 0) return maxIterations;

  double apexX = 0.0;
  double apexY = std::sqrt(3.0);   // 1.7320508075688772
  double width = 4.0;
  double height = std::sqrt(12.0); // 3.4641016151377544, exactly 2 * apexY
  int32_t count = 0;

  for (;;) {
    const double halfHeight = height * 0.5;
    const double halfWidth = width * 0.5;
    // The band test dy > -halfHeight && dy < 0 of each half, the first part
    // with halfHeight negated exactly.
    const double bandFloor = height * -0.5;
    const double topDy = pointY - apexY;
    if (topDy > bandFloor && topDy < 0.0 && SlopeTest{topDy, halfWidth, halfHeight}.Holds(pointX - apexX)) {
      count = count + 1;
      width = halfWidth;
    } else {
      const double lowerApexY = apexY - halfHeight;
      const double lowerDy = pointY - lowerApexY;
      if (!(lowerDy > bandFloor && lowerDy < 0.0)) return count;
      const SlopeTest lowerSlope{lowerDy, halfWidth, halfHeight};
      const double leftApexX = apexX - width * 0.25;
      const double rightApexX = apexX + width * 0.25;
      if (lowerSlope.Holds(pointX - leftApexX)) {
        count = count + 2;
        apexX = leftApexX;
      } else if (lowerSlope.Holds(pointX - rightApexX)) {
        count = count + 3;
        apexX = rightApexX;
      } else {
        return count;
      }
      apexY = lowerApexY;
      width = halfWidth;
    }
    height = halfHeight;
    // The limit itself, also where the last step passed it by 1 or 2.
    if (count >= maxIterations) return maxIterations;
  }
}

}  // namespace tessellum
