// Sierpinski's Triangle with the caller's memo of its last descent
// (sierpinski_memo.h): the test of the deepest kept triangle, and of its hole,
// inline in the caller, since in row order most points end there; the rest of
// the descent in sierpinski.cpp.  The proofs of the shortcuts are here, beside
// the constants they rest on.
#pragma once

#include "strict_double.h"

#include <cstdint>

#include "sierpinski_memo.h"

namespace tessellum {

int32_t CalcSierpinski(double pointX, double pointY, int32_t maxIterations);

namespace sierpinski {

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

// sqrt(12.0) rounded, the height of the start triangle.
constexpr double kStartHeight = 0x1.bb67ae8584caap+1;

// The triangles of the levels that a memo keeps, as the descent computes
// them, and the margin test's floor: quarter width 2^-level, -halfHeight
// sqrt(12.0) * (-0.5 * 2^-level) and height sqrt(12.0) * 2^-level, exact (the
// halvings of normal doubles from the start), and fl(kResumeMargin - height).
// Loaded whole from a table: built from its exponent bits in two 32-bit
// halves, as i686 code would, a double waits for both stores to reach memory
// before it can be loaded; and the products leave the point's path.
struct KeptLevel {
  double quarter;
  double bandFloor;
  double baseFloor;
};
struct KeptLevels {
  KeptLevel level[SierpinskiMemo::kLevels + 1];
};
constexpr KeptLevels kKeptLevels = [] {
  KeptLevels levels{};
  double power = 1.0;
  for (KeptLevel& entry : levels.level) {
    entry.quarter = power;
    entry.bandFloor = kStartHeight * (-0.5 * power);
    entry.baseFloor = kResumeMargin - kStartHeight * power;
    power = power * 0.5;
  }
  return levels;
}();

// The margin test (3) of the kept triangle of `level` with apex (apexX,
// apexY).
inline bool HoldsWithMargin(double pointX, double pointY, double apexX, double apexY, int32_t level) {
  const double dy = pointY - apexY;
  const double run = AbsoluteValue(pointX - apexX);
  const double allowance = dy * -kSlope - kResumeMargin;
  return (run <= allowance) & (dy >= kKeptLevels.level[level].baseFloor);
}

// Whether a point that the kept triangle T_k of `level` k (apex (E, F))
// holds with the margin lies in its hole: then the level-k test that the
// descent taken up at T_k would run first fails, and that descent ends there
// with T_k's count, leaving the memo's path as it is and keptLevels at k.
// The test runs that level's own operations, as the descent computes them:
// topDy = fl(y - F), lowerDy = fl(y - fl(F + bandFloor)), the runs
// |fl(x - fl(E -+ quarter))|, with bandFloor = -halfHeight and quarter = 2^-k
// exact.
//  - !(topDy > bandFloor): the top half's band test fails.
//  - bandFloor < lowerDy <= -2^-1000: both lower halves pass their band test
//    (lowerDy < 0) with a rise of at least 2^-1000, at a level below
//    kFastLevels, so by the threshold proof of SlopeTest (sierpinski.cpp) a
//    run of at least fl(rise * kSlopeAbove) = fl(lowerDy * -kSlopeAbove)
//    fails its slope test.
// So no half holds the point.
inline bool InKeptHole(double pointX, double pointY, double apexX, double apexY, int32_t level) {
  const double quarter = kKeptLevels.level[level].quarter;
  const double bandFloor = kKeptLevels.level[level].bandFloor;
  const double topDy = pointY - apexY;
  if (topDy > bandFloor) return false;
  const double lowerDy = pointY - (apexY + bandFloor);
  if (!(lowerDy > bandFloor && lowerDy <= -kSmallestFastRise)) return false;
  const double above = lowerDy * -kSlopeAbove;
  return AbsoluteValue(pointX - (apexX - quarter)) >= above && AbsoluteValue(pointX - (apexX + quarter)) >= above;
}

// The descent taken up at the kept triangle of `level`, whose count `count` is
// below maxIterations; and the descent of a point that the deepest kept
// triangle does not hold, from the top or from a shallower kept level
// (sierpinski.cpp).
//
// On i686 their arguments travel in registers (the doubles in SSE registers):
// the stack's stores and loads would be most of what a call costs.
#if defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
#define TESSELLUM_ARGUMENTS_IN_REGISTERS __attribute__((regparm(3), sseregparm))
#else
#define TESSELLUM_ARGUMENTS_IN_REGISTERS
#endif
TESSELLUM_ARGUMENTS_IN_REGISTERS int32_t DescendFromKept(double pointX, double pointY, int32_t maxIterations,
                                                         int32_t count, int32_t level, SierpinskiMemo* memo);
TESSELLUM_ARGUMENTS_IN_REGISTERS int32_t DescendFromTop(double pointX, double pointY, int32_t maxIterations,
                                                        SierpinskiMemo* memo);

}  // namespace sierpinski

// A kept triangle that holds the point with the margin proven above is where
// the descent takes up; without one it starts at the top.  The count at a
// kept level is the count that Q's descent has there; if it is not below
// maxIterations, that descent ended at the limit on the way, at this level or
// above.  The levels that this descent tests next replace the kept ones below
// the level it took up.
//
// The deepest kept triangle is tried first: in row order the last point
// mostly ended in it, and the new point, where the triangle holds it, mostly
// in its hole (InKeptHole), answered here, inline in the caller and without
// the descent's frame.  A kept count is at least its level, 4 or more, so
// the test of the limit also answers a maxIterations of 0 or less.
inline int32_t CalcSierpinski(double pointX, double pointY, int32_t maxIterations, SierpinskiMemo* memo) {
  if (memo == nullptr) return CalcSierpinski(pointX, pointY, maxIterations);

  const int32_t level = memo->keptLevels;
  if (level >= sierpinski::kFewestLevelsTakenUp) {
    const double apexX = memo->apexX[level - 1];
    const double apexY = memo->apexY[level - 1];
    if (sierpinski::HoldsWithMargin(pointX, pointY, apexX, apexY, level)) {
      const int32_t count = memo->count[level - 1];
      if (count >= maxIterations) return maxIterations;
      if (sierpinski::InKeptHole(pointX, pointY, apexX, apexY, level)) return count;
      return sierpinski::DescendFromKept(pointX, pointY, maxIterations, count, level, memo);
    }
  }
  return sierpinski::DescendFromTop(pointX, pointY, maxIterations, memo);
}

}  // namespace tessellum
