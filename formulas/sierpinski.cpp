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

// 2^-level for the levels that a memo keeps, loaded whole: built from its
// exponent bits in two 32-bit halves, as i686 code would, a double waits for
// both stores to reach memory before it can be loaded.
struct PowersOfTwo {
  double belowOne[SierpinskiMemo::kLevels + 1];
};
constexpr PowersOfTwo kPowersOfTwo = [] {
  PowersOfTwo powers{};
  double power = 1.0;
  for (double& entry : powers.belowOne) {
    entry = power;
    power = power * 0.5;
  }
  return powers;
}();

// Taking up a kept path.
//
// Let P be the point whose descent the memo kept and Q the new one, T_k =
// (E, F, w, h) the triangle of level k on P's path (k <= kLevels, so every
// slope bound above it is kSlope).  Each triangle is computed from the one
// above it and the choice at that level alone, with w = 4 * 2^-k and h =
// sqrt(12.0) * 2^-k exact: if Q's descent makes P's choices at levels 0 ...
// k-1, it reaches T_k with P's bits and P's count there, and goes on from it
// as P's descent would have gone on had it been Q.  The test below proves
// those choices without making them.
//
// Write u = 2^-53.  All apexes of the paths have |E|, |F| < 2, so the
// computed apexes E -+ w/4 and F - h/2 carry errors e_x, e_y of at most u.
// For a triangle (E, F, h) and a point (x, y) take three slacks, all exact
// reals: top t = F - y, base b = y - (F - h), and side s = min(kSlope (F - y)
// - (x - E), kSlope (F - y) + (x - E)), the distances, in these units, from
// the apex line, the base and the nearer slanted edge of the triangle whose
// edges have exactly the slope bound kSlope.
//
// (1) The literal test of a half with apex (E, F) and height h (h < 4)
// passes where t > 0, b >= 16u and s >= 16u: dy < 0 exactly (a difference of
// doubles rounds to zero only when it is zero); y - F >= -h + 16u >= the
// double above -h, as 16u >= ulp(h), so the rounded dy > -h; and |x - E| <=
// kSlope |y - F| - 16u <= kSlope |y - F| (1 - 4u) since kSlope |y - F| < 4,
// so with dx, dy and the quotient each rounded once, the exact quotient of the
// rounded dx and dy is below kSlope (1 - 2u) <= pred(kSlope), and so is its
// rounding: s > q.  It fails where t <= 0, where y - F <= -h (then the rounded
// dy <= -h) or where |x - E| >= kSlope |y - F| + 16u (the quotient then
// rounds to at least kSlope).
//
// (2) Going up one level, from a half C to the triangle R it is a half of,
// no slack shrinks by more than 5u.  A top half shares R's apex and slopes,
// and its base lies h/2 above R's: all slacks are kept or grow.  A lower-left
// half has apex (E - w/4 + e_x, F - h/2 + e_y): R's top slack is C's plus
// h/2 - e_y, R's base slack is C's plus e_y, R's left-edge slack is C's plus
// (kSlope h/2 - w/4) + e_x - kSlope e_y, and R's right-edge slack is C's plus
// kSlope h/2 + w/4 - e_x - kSlope e_y.  Here kSlope h/2 - w/4 = 2^-level
// (kSlope sqrt(3.0) - 1) is at most 3u in size (two roundings of values near
// 1), so the left-edge slack loses at most 5u, the others at most u.  The
// lower-right half is the mirror image.
//
// (3) The margin test: dy = fl(y - F), run = |fl(x - E)|, passes when run <=
// fl(fl(dy * -kSlope) - M) and dy >= fl(M - h), M = 2^-44 = 512u.  Undoing
// each rounding (each factor (1 -+ u)^-1 costs at most 2.01u of values below
// 4): the passing point has t > M (1 - 3u), s >= M - 9u and b >= M - 8u at
// T_k.  A NaN coordinate or an infinite x fails it, as does an infinite y
// (then dy is infinite and fails one of the two comparisons).
//
// Then at every level j < k, by (2) over at most kLevels - 1 = 43 steps, Q's
// slacks at T_{j+1} are at least 512u - 9u - 215u = 288u, and its top slack
// at least M (1 - 3u) - 43u > u.
//  - By (1), Q passes the test of T_{j+1}, the half P chose.
//  - If T_{j+1} is a lower half, Q fails the top half's test: the computed
//    F_{j+1} is at most F_j - h_{j+1} + u and Q's top slack at T_{j+1} is
//    above u, so y - F_j < -h_{j+1} and the rounded dy <= -h_{j+1}: the band
//    test fails.
//  - If T_{j+1} is the lower-right half, Q fails the lower-left half's test:
//    the two apexes lie w/2 apart within 2u, Q lies above the base of T_{j+1}
//    (F' - y < h/2), and w/2 - kSlope h = 2^-(j-1) (1 - kSlope sqrt(3.0)) is
//    at most 6u in size, so x - (E - w/4) >= kSlope (F' - y) + 288u - 8u:
//    by (1) the left half's slope test fails.
// So Q's descent chooses as P's did down to T_k.
//
// Levels kept: a triangle of level 45 has h = 1.73 M; a point passing the
// margin test would need -dy >= M / kSlope (1 + u) > 1.7 M and dy >= fl(M -
// h) > -0.8 M at once, so no point can resume from level 45 or deeper.
constexpr double kResumeMargin = 0x1p-44;

// Taking up fewer levels saves less than the scan of the kept ones costs
// where most paths are that short (the whole figure).
constexpr int32_t kFewestLevelsTakenUp = 4;

bool HoldsWithMargin(double pointX, double pointY, double apexX, double apexY, double height) {
  const double dy = pointY - apexY;
  const double run = AbsoluteValue(pointX - apexX);
  const double allowance = dy * -kSlope - kResumeMargin;
  const double baseFloor = kResumeMargin - height;
  return (run <= allowance) & (dy >= baseFloor);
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

  Triangle triangle{0.0, std::sqrt(3.0), 4.0, std::sqrt(12.0)};  // height exactly 2 * apex y
  const int32_t count = DescendOneLevel(pointX, pointY, triangle);
  if (count == 0) return 0;
  if (count >= maxIterations) return maxIterations;
  return DescendBelowLevelZero<false>(pointX, pointY, maxIterations, triangle.apexX, triangle.apexY,
                                      triangle.height * -0.5, triangle.width * 0.25, count, 1, nullptr);
}

namespace {

// The descent taken up at the kept triangle of `level` (entry level - 1),
// whose count, below maxIterations, is `count`; out of line, so that the
// point that ends in the kept triangle's hole (CalcSierpinski) finds the
// few values it needs in registers.
[[gnu::noinline]] int32_t DescendFromKept(double pointX, double pointY, int32_t maxIterations, int32_t count,
                                          int32_t level, SierpinskiMemo* memo) {
  // -halfHeight and the quarter width of level `level`, which the halvings
  // from the start give exactly.
  const double scale = kPowersOfTwo.belowOne[level];
  return DescendBelowLevelZero<true>(pointX, pointY, maxIterations, memo->apexX[level - 1], memo->apexY[level - 1],
                                     std::sqrt(12.0) * (-0.5 * scale), scale, count, level, memo);
}

// A point that the deepest kept triangle does not hold: level 0 first, which
// decides most points of the whole figure without the memo; then the
// shallowest level that may be taken up, without a branch on whether the
// memo keeps it (an entry not kept holds an older path's triangle or zeros,
// whose test is discarded), and, where it holds the point, the scan up from
// the level above the deepest (which failed) to the first kept triangle that
// holds it: the kept triangles are nested.  Without one the descent goes on
// from level 0.
[[gnu::always_inline]] inline int32_t DescendFromTop(double pointX, double pointY, int32_t maxIterations,
                                                     SierpinskiMemo* memo) {
  constexpr int32_t shallowest = kFewestLevelsTakenUp;
  const double startHeight = std::sqrt(12.0);
  Triangle triangle{0.0, std::sqrt(3.0), 4.0, startHeight};
  const int32_t count = DescendOneLevel(pointX, pointY, triangle);
  if (count == 0) return 0;
  int32_t level = memo->keptLevels;
  if ((level >= shallowest) & HoldsWithMargin(pointX, pointY, memo->apexX[shallowest - 1], memo->apexY[shallowest - 1],
                                              startHeight * kPowersOfTwo.belowOne[shallowest])) {
    double height = startHeight * kPowersOfTwo.belowOne[level];
    do {
      level = level - 1;
      height = height * 2.0;
    } while (level > shallowest &&
             !HoldsWithMargin(pointX, pointY, memo->apexX[level - 1], memo->apexY[level - 1], height));
    const int32_t keptCount = memo->count[level - 1];
    if (keptCount >= maxIterations) return maxIterations;
    return DescendFromKept(pointX, pointY, maxIterations, keptCount, level, memo);
  }
  if (count >= maxIterations) return maxIterations;
  return DescendBelowLevelZero<true>(pointX, pointY, maxIterations, triangle.apexX, triangle.apexY,
                                     triangle.height * -0.5, triangle.width * 0.25, count, 1, memo);
}

}  // namespace

// A kept triangle that holds the point with the margin proven above is where
// the descent takes up; without one it starts at the top.  The count at a
// kept level is the count that Q's descent has there; if it is not below
// maxIterations, that descent ended at the limit on the way, at this level or
// above.  The levels that this descent tests next replace the kept ones below
// the level it took up.
//
// The deepest kept triangle T_k (level k = keptLevels, entry k - 1, apex
// (E, F)) is tried first: in row order the last point mostly ended in it.
// Where it holds the point, the point is then mostly in its hole, and the
// level-k test that DescendBelowLevelZero would run next is answered here,
// with its own operations: topDy = fl(y - F), lowerDy = fl(y - fl(F +
// bandFloor)), the runs |fl(x - fl(E -+ quarter))|, bandFloor = -halfHeight
// and quarter = 2^-k exact.
//  - !(topDy > bandFloor): the top half's band test fails.
//  - bandFloor < lowerDy <= -2^-1000: both lower halves pass their band test
//    (lowerDy < 0) with a rise of at least 2^-1000, at a level below
//    kFastLevels, so by SlopeTest's threshold proof a run of at least
//    fl(rise * kSlopeAbove) = fl(lowerDy * -kSlopeAbove) fails its slope test.
// Then no half holds the point: the descent taken up at T_k would end there
// with T_k's count, leaving the memo as it is (its path down to T_k is the
// kept one, and it would set keptLevels to k, which it is).
int32_t CalcSierpinski(double pointX, double pointY, int32_t maxIterations, SierpinskiMemo* memo) {
  if (memo == nullptr) return CalcSierpinski(pointX, pointY, maxIterations);
  if (maxIterations <= 0) return maxIterations;

  const int32_t level = memo->keptLevels;
  if (level >= kFewestLevelsTakenUp) {
    const double apexX = memo->apexX[level - 1];
    const double apexY = memo->apexY[level - 1];
    const double quarter = kPowersOfTwo.belowOne[level];
    const double bandFloor = std::sqrt(12.0) * (-0.5 * quarter);
    if (HoldsWithMargin(pointX, pointY, apexX, apexY, bandFloor * -2.0)) {
      const int32_t count = memo->count[level - 1];
      if (count >= maxIterations) return maxIterations;
      const double topDy = pointY - apexY;
      if (!(topDy > bandFloor)) {
        const double lowerDy = pointY - (apexY + bandFloor);
        if (lowerDy > bandFloor && lowerDy <= -kSmallestFastRise) {
          const double above = lowerDy * -kSlopeAbove;
          if (AbsoluteValue(pointX - (apexX - quarter)) >= above && AbsoluteValue(pointX - (apexX + quarter)) >= above) {
            return count;
          }
        }
      }
      return DescendFromKept(pointX, pointY, maxIterations, count, level, memo);
    }
  }
  return DescendFromTop(pointX, pointY, maxIterations, memo);
}

}  // namespace tessellum
