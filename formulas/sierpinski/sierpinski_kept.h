// Sierpinski's Triangle with the caller's memo of its last descent: the test
// of the deepest kept triangle, and of its hole, inline in the caller, since
// in row order most points end there; the rest of the descent in
// sierpinski.cpp.
#pragma once

#include "strict_double.h"

#include <cstdint>

#include "formulas.h"
#include "sierpinski_lemmas.h"
#include "sierpinski_memo.h"

namespace tessellum::sierpinski {

// Taking up fewer levels saves less than the scan of the kept ones costs
// where most paths are that short (the whole figure).
constexpr int32_t kFewestLevelsTakenUp = 4;

// The triangles of the levels that a memo keeps, as the descent computes
// them, and the margin test's floor: quarter width 2^-level, -halfHeight
// sqrt(12.0) * (-0.5 * 2^-level) and height sqrt(12.0) * 2^-level, exact
// (lemma S1), and fl(kResumeMargin - height).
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

// The margin test of the kept triangle of `level` with apex (apexX, apexY)
// (lemma S8 (3)).
inline bool HoldsWithMargin(double pointX, double pointY, double apexX, double apexY, int32_t level) {
  const double dy = pointY - apexY;
  const double run = AbsoluteValue(pointX - apexX);
  const double allowance = dy * -kSlope - kResumeMargin;
  return (run <= allowance) & (dy >= kKeptLevels.level[level].baseFloor);
}

// Whether a point that the kept triangle of `level` holds with the margin
// lies in its hole, where the descent taken up there ends at once with the
// triangle's count (lemma S10).
inline bool InKeptHole(double pointX, double pointY, double apexX, double apexY, int32_t level) {
  const double quarter = kKeptLevels.level[level].quarter;
  const double bandFloor = kKeptLevels.level[level].bandFloor;
  const double topDy = pointY - apexY;
  if (topDy > bandFloor) return false;
  const double lowerDy = pointY - (apexY + bandFloor);
  if (!(lowerDy > bandFloor && lowerDy <= -kSmallestFastRise)) return false;
  const double above = FailingRun(lowerDy);
  return AbsoluteValue(pointX - (apexX - quarter)) >= above && AbsoluteValue(pointX - (apexX + quarter)) >= above;
}

// The descent taken up at the kept triangle of `level`, whose count `count` is
// below maxIterations; and the descent of a point that the deepest kept
// triangle does not hold, from the top or from a shallower kept level
// (sierpinski.cpp).
// Their arguments travel in registers (formulas.h).
TESSELLUM_ARGUMENTS_IN_REGISTERS int32_t DescendFromKept(double pointX, double pointY, int32_t maxIterations,
                                                         int32_t count, int32_t level, SierpinskiMemo* memo);
TESSELLUM_ARGUMENTS_IN_REGISTERS int32_t DescendFromTop(double pointX, double pointY, int32_t maxIterations,
                                                        SierpinskiMemo* memo);

// A kept triangle that holds the point with the margin is where the descent
// takes up (lemma S8); without one it starts at the top.  The count at a
// kept level is the count that the point's descent has there; if it is not
// below maxIterations, that descent ended at the limit on the way, at this
// level or above.  The levels that this descent tests next replace the kept
// ones below the level it took up.
//
// The deepest kept triangle is tried first: in row order the last point
// mostly ended in it, and the new point, where the triangle holds it, mostly
// in its hole (InKeptHole), answered here, inline in the caller and without
// the descent's frame.  A kept count is at least its level (lemma S1), 4 or
// more, so the test of the limit also answers a maxIterations of 0 or less.
inline int32_t CountWithKeptPath(double pointX, double pointY, int32_t maxIterations, SierpinskiMemo* memo) {
  if (memo == nullptr) return CalcSierpinski(pointX, pointY, maxIterations);

  const int32_t level = memo->keptLevels;
  if (level >= kFewestLevelsTakenUp) {
    const double apexX = memo->apexX[level - 1];
    const double apexY = memo->apexY[level - 1];
    if (HoldsWithMargin(pointX, pointY, apexX, apexY, level)) {
      const int32_t count = memo->count[level - 1];
      if (count >= maxIterations) return maxIterations;
      if (InKeptHole(pointX, pointY, apexX, apexY, level)) return count;
      return DescendFromKept(pointX, pointY, maxIterations, count, level, memo);
    }
  }
  return DescendFromTop(pointX, pointY, maxIterations, memo);
}

}  // namespace tessellum::sierpinski
