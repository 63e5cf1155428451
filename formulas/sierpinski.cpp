#include "strict_double.h"

#include <cmath>

#include "formulas.h"
#include "sierpinski_kept.h"

namespace tessellum {

using namespace sierpinski;

#if defined(__GNUC__) && !defined(__clang__)
static_assert(kStartHeight == __builtin_sqrt(12.0), "kStartHeight is sqrt(12.0) rounded");
#endif

namespace {

// The levels that the fast descent may test: up to level 999 the halves'
// heights (sqrt(12.0) 2^-(level + 1)) and quarter widths (2^-level) are
// normal, so every halving before them was exact and every slope bound is
// kSlope.  A level is reached only with a count of at least the level, so a
// count below kFastLevels bounds the level.
constexpr int32_t kFastLevels = 1000;

// A point this far right of a lower-right apex, or farther, is outside the
// lower-left half, at every level below kFastLevels.  With rightDx =
// fl(pointX - rightApexX) >= 2^-50, the real pointX - rightApexX is at least
// 2^-50 (1 - 2^-53).  The apexes are rounded from apexX -+ quarter, which lie
// within (-4, 4) (every apex x of the descent is within 2 + 2^-40 of the
// origin), so each is off by at most 2^-52, and rightApexX - leftApexX >=
// 2 quarter - 2^-51.  Adding up, pointX - leftApexX > 2 quarter, and, since
// 2 quarter is a double and rounding is monotone, the left run
// fl(pointX - leftApexX) >= 2 quarter.  The band test gives rise < halfHeight
// = sqrt(3.0) quarter (rounded square root; halving is exact), so the run over
// the rise exceeds 2 / 1.7320508075688772 > 1 and rounds to at least 1, which
// is not below kSlope: the left slope test fails (or, where dy >= 0, its band
// test does).
// The same bound settles the lower-right half without a floor on the rise: if
// rightDx <= fl(rise * kSlopeBelow), that product is at least 2^-50, so rise
// > 2^-1000 and the threshold proof below holds; where rise < 2^-1000 the
// quotient exceeds 2^950 and fl(rise * kSlopeAbove) < 2^-50 <= rightDx, so
// the test that rightDx >= that product reports the half's failure correctly,
// as it does (the product then <= 0) where dy >= 0.
constexpr double kFarRight = 0x1p-50;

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
    // A run at least as long as the rise gives a quotient of at least 1,
    // which no slope bound exceeds: width * 0.5 <= height at every level.
    // (Level n has width * 0.5 = 2^-n, exactly, while that is a double, and
    // height >= 2^-n: true at level 0, and halving both keeps it, rounding
    // being monotone; below 2^-1074, width * 0.5 is 0.)  Decided here, the
    // division cannot overflow for a tiny rise, and the outcome is the
    // division's: s <= 1 <= fl(|dx / dy|).
    if (AbsoluteValue(dx) >= -dy) return false;
    return (width * 0.5) / height > AbsoluteValue(dx / dy);
  }
};

// The triangle that the descent is in.
struct Triangle {
  double apexX;
  double apexY;
  double width;
  double height;
};

// One level of the descent with every test written out (the slope tests
// division-free where that is proven): the count step of the half that holds
// the point, which then becomes the triangle, or 0.  The two lower halves
// share their apex height, and with it dy, the band test and the thresholds
// of the slope test; each band test comes first, since it decides most halves
// without a slope test.
[[gnu::always_inline]] inline int32_t DescendOneLevel(double pointX, double pointY, Triangle& triangle) {
  const double halfHeight = triangle.height * 0.5;
  const double halfWidth = triangle.width * 0.5;
  // The band test dy > -halfHeight && dy < 0 of each half, the first part
  // with halfHeight negated exactly.
  const double bandFloor = triangle.height * -0.5;
  const double topDy = pointY - triangle.apexY;
  int32_t step;
  if (topDy > bandFloor && topDy < 0.0 && SlopeTest{topDy, halfWidth, halfHeight}.Holds(pointX - triangle.apexX)) {
    step = 1;
  } else {
    const double lowerApexY = triangle.apexY - halfHeight;
    const double lowerDy = pointY - lowerApexY;
    if (!(lowerDy > bandFloor && lowerDy < 0.0)) return 0;
    const SlopeTest lowerSlope{lowerDy, halfWidth, halfHeight};
    const double leftApexX = triangle.apexX - triangle.width * 0.25;
    const double rightApexX = triangle.apexX + triangle.width * 0.25;
    if (lowerSlope.Holds(pointX - leftApexX)) {
      step = 2;
      triangle.apexX = leftApexX;
    } else if (lowerSlope.Holds(pointX - rightApexX)) {
      step = 3;
      triangle.apexX = rightApexX;
    } else {
      return 0;
    }
    triangle.apexY = lowerApexY;
  }
  triangle.width = halfWidth;
  triangle.height = halfHeight;
  return step;
}

// The lower halves' tests with their divisions, for the rare points that the
// thresholds leave undecided, at a level below kFastLevels (slope bound
// kSlope): 2 for the lower-left half, 3 for the lower-right, 0 for neither.
[[gnu::noinline, gnu::cold]] int32_t LowerHalfByDivision(double leftDx, double rightDx, double dy, double bandFloor) {
  if (!(dy > bandFloor && dy < 0.0)) return 0;
  // A run at least as long as the rise fails without the division, which
  // could overflow for a tiny rise: the quotient is then at least 1 > kSlope.
  if (AbsoluteValue(leftDx) < -dy && kSlope > AbsoluteValue(leftDx / dy)) return 2;
  if (AbsoluteValue(rightDx) < -dy && kSlope > AbsoluteValue(rightDx / dy)) return 3;
  return 0;
}

// The levels after level 0, from `level` on, in the triangle with apex
// (apexX, apexY), -halfHeight bandFloor and quarter width `quarter` of its
// halves, with `count` below both maxIterations and kFastLevels.  With kKeep
// the triangles entered at levels from kFewestLevelsTakenUp - 1 on, below
// kLevels, go into the memo, and a descent that reaches level
// kFewestLevelsTakenUp leaves its depth there (see SierpinskiMemo); without,
// this is the plain descent.
//
// Below kFastLevels the top half's test is shortened: its apex is that of the
// half chosen the level before, so its dx and dy are the operations on the
// operands of that half's test, and its slope bound is the same kSlope; that
// test passed, so s > |dx / dy| and dy < 0 hold again, and only dy >
// -halfHeight is left.  Its dy is kept from that test.
template <bool kKeep>
[[gnu::always_inline]] inline int32_t DescendBelowLevelZero(double pointX, double pointY, int32_t maxIterations, double apexX, double apexY,
                              double bandFloor, double quarter, int32_t count, int32_t level, SierpinskiMemo* memo) {
  const auto leave = [&](int32_t result) {
    if constexpr (kKeep) {
      if (level >= kFewestLevelsTakenUp) memo->keptLevels = level;
    }
    return result;
  };

  const int32_t fastLimit = maxIterations < kFastLevels ? maxIterations : kFastLevels;
  double dy = pointY - apexY;
  do {
    if (dy > bandFloor) {
      count = count + 1;
    } else {
      // apexY - halfHeight, written as the addition it is.
      apexY = apexY + bandFloor;
      dy = pointY - apexY;
      if (!(dy > bandFloor)) return leave(count);
      const double rightApexX = apexX + quarter;
      const double rightDx = pointX - rightApexX;
      const double below = dy * -kSlopeBelow;
      int32_t step;
      if (rightDx >= kFarRight) {
        // The lower-left half fails (see kFarRight); rightDx is the run.  The
        // hint only lays this step out as the straight path through the loop,
        // which measured faster on the benchmark views than the reverse.
        if (rightDx <= below) [[likely]] {
          count = count + 3;
          apexX = rightApexX;
          goto next;
        }
        if (rightDx >= dy * -kSlopeAbove) return leave(count);
        step = LowerHalfByDivision(pointX - (apexX - quarter), rightDx, dy, bandFloor);
      } else {
        const double leftApexX = apexX - quarter;
        const double leftDx = pointX - leftApexX;
        if (dy <= -kSmallestFastRise) {
          const double above = dy * -kSlopeAbove;
          const double leftRun = AbsoluteValue(leftDx);
          if (leftRun <= below) {
            count = count + 2;
            apexX = leftApexX;
            goto next;
          }
          if (leftRun >= above) {
            const double rightRun = AbsoluteValue(rightDx);
            if (rightRun <= below) {
              count = count + 3;
              apexX = rightApexX;
              goto next;
            }
            if (rightRun >= above) return leave(count);
          }
        }
        step = LowerHalfByDivision(leftDx, rightDx, dy, bandFloor);
      }
      if (step == 0) return leave(count);
      count = count + step;
      apexX = step == 2 ? apexX - quarter : rightApexX;
    }
  next:
    bandFloor = bandFloor * 0.5;
    quarter = quarter * 0.5;
    if constexpr (kKeep) {
      if (level < SierpinskiMemo::kLevels) {
        if (level >= kFewestLevelsTakenUp - 1) {
          memo->apexX[level] = apexX;
          memo->apexY[level] = apexY;
          memo->count[level] = count;
        }
        level = level + 1;
      }
    }
  } while (count < fastLimit);
  if (count >= maxIterations) return leave(maxIterations);

  // bandFloor and quarter are normal here, so these are exact.
  Triangle triangle{apexX, apexY, quarter * 4.0, bandFloor * -2.0};
  for (;;) {
    const int32_t step = DescendOneLevel(pointX, pointY, triangle);
    if (step == 0) return leave(count);
    count = count + step;
    // The limit itself, also where the last step passed it by 1 or 2.
    if (count >= maxIterations) return leave(maxIterations);
  }
}

}  // namespace

// Descends from the start triangle (side 4, apex (0, sqrt(3))) into whichever
// upright half holds the point, adding 1 for the top half, 2 for the lower
// left and 3 for the lower right, so that sibling halves differ in count.  The
// halved height reaches zero by level 1077, after which the strict band test
// fails for every point: the loop needs no bound besides maxIterations.
//
// Level 0 and the levels from kFastLevels on are tested in full.
int32_t CalcSierpinski(double pointX, double pointY, int32_t maxIterations) {
  if (maxIterations <= 0) return maxIterations;

  Triangle triangle{0.0, std::sqrt(3.0), 4.0, kStartHeight};  // height exactly 2 * apex y
  const int32_t count = DescendOneLevel(pointX, pointY, triangle);
  if (count == 0) return 0;
  if (count >= maxIterations) return maxIterations;
  return DescendBelowLevelZero<false>(pointX, pointY, maxIterations, triangle.apexX, triangle.apexY,
                                      triangle.height * -0.5, triangle.width * 0.25, count, 1, nullptr);
}

namespace sierpinski {

// The descent taken up at the kept triangle of `level` (entry level - 1),
// whose count, below maxIterations, is `count`.
TESSELLUM_ARGUMENTS_IN_REGISTERS int32_t DescendFromKept(double pointX, double pointY, int32_t maxIterations,
                                                         int32_t count, int32_t level, SierpinskiMemo* memo) {
  // -halfHeight and the quarter width of level `level`, which the halvings
  // from the start give exactly.
  return DescendBelowLevelZero<true>(pointX, pointY, maxIterations, memo->apexX[level - 1], memo->apexY[level - 1],
                                     kKeptLevels.level[level].bandFloor, kKeptLevels.level[level].quarter, count, level,
                                     memo);
}

// A point that the deepest kept triangle does not hold: level 0 first, which
// decides most points of the whole figure without the memo; then the
// shallowest level that may be taken up, without a branch on whether the
// memo keeps it (an entry not kept holds an older path's triangle or zeros,
// whose test is discarded), and, where it holds the point, the scan up from
// the level above the deepest (which failed) to the first kept triangle that
// holds it: the kept triangles are nested.  A point in that triangle's hole
// ends there (InKeptHole), and the kept path is cut back to that triangle,
// as the descent taken up there would leave it.  Without one the descent
// goes on from level 0.
TESSELLUM_ARGUMENTS_IN_REGISTERS int32_t DescendFromTop(double pointX, double pointY, int32_t maxIterations,
                                                        SierpinskiMemo* memo) {
  if (maxIterations <= 0) return maxIterations;
  constexpr int32_t shallowest = kFewestLevelsTakenUp;
  Triangle triangle{0.0, std::sqrt(3.0), 4.0, kStartHeight};
  const int32_t count = DescendOneLevel(pointX, pointY, triangle);
  if (count == 0) return 0;
  int32_t level = memo->keptLevels;
  if ((level >= shallowest) &
      HoldsWithMargin(pointX, pointY, memo->apexX[shallowest - 1], memo->apexY[shallowest - 1], shallowest)) {
    do {
      level = level - 1;
    } while (level > shallowest &&
             !HoldsWithMargin(pointX, pointY, memo->apexX[level - 1], memo->apexY[level - 1], level));
    const int32_t keptCount = memo->count[level - 1];
    if (keptCount >= maxIterations) return maxIterations;
    if (InKeptHole(pointX, pointY, memo->apexX[level - 1], memo->apexY[level - 1], level)) {
      memo->keptLevels = level;
      return keptCount;
    }
    return DescendFromKept(pointX, pointY, maxIterations, keptCount, level, memo);
  }
  if (count >= maxIterations) return maxIterations;
  return DescendBelowLevelZero<true>(pointX, pointY, maxIterations, triangle.apexX, triangle.apexY,
                                     triangle.height * -0.5, triangle.width * 0.25, count, 1, memo);
}

}  // namespace sierpinski

}  // namespace tessellum
