// Sierpinski's Triangle: the descent, level by level (method and lemmas in
// sierpinski_lemmas.h).  Level 0 and the levels from kFastLevels on run the
// written level with its slope tests decided by lemmas S4 and S5 where they
// can (FullLevel); the levels between take the shortcuts of lemmas S5 to S7
// as well (FastLevel).  What a memo keeps of the path is a policy
// beside the level (KeepNothing, KeepPath), and so is where the descent
// starts: at the top, or at a kept triangle (sierpinski_kept.h).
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

// The triangle that the descent is in.
struct Triangle {
  double apexX;
  double apexY;
  double width;
  double height;
};

// The start triangle: side 4, apex (0, sqrt(3)), height exactly 2 * apex y
// (lemma S1).
Triangle StartTriangle() { return Triangle{0.0, std::sqrt(3.0), 4.0, kStartHeight}; }

// The slope test s > |dx / dy| of a half whose band test dy has passed,
// s = (width * 0.5) / height: by the products of lemma S5 where they decide,
// without a division where the run is at least the rise (lemma S4), and
// otherwise as written.
struct SlopeTest {
  double dy;
  double width;
  double height;

  bool Holds(double dx) const {
    if (dy <= -kSmallestFastRise) {
      if (AbsoluteValue(dx) <= HoldingRun(dy)) return true;
      if (AbsoluteValue(dx) >= FailingRun(dy)) return false;
    }
    if (AbsoluteValue(dx) >= -dy) return false;
    return (width * 0.5) / height > AbsoluteValue(dx / dy);
  }
};

// One level, the halves tested in the written order with the written tests,
// each slope test decided by lemma S5's products or by S4 without its
// division where those lemmas allow: the count step of the half that holds
// the point, which then becomes the triangle, or 0.  The two lower halves
// share their apex height, and with it dy, the band test and the slope
// test's thresholds; each band test comes first, since it decides most
// halves without a slope test.
[[gnu::always_inline]] inline int32_t FullLevel(double pointX, double pointY, Triangle& triangle) {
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

// The triangle of a level from 1 to kFastLevels - 1: its apex, the top
// half's dy, kept from the test that the apex passed (lemma S6), and its
// halves' -halfHeight and quarter width, exact (lemma S1).
struct FastTriangle {
  double apexX;
  double apexY;
  double dy;
  double bandFloor;
  double quarter;
};

// The triangle that FullLevel left, for FastLevel.
FastTriangle FastTriangleOf(double pointY, const Triangle& triangle) {
  return FastTriangle{triangle.apexX, triangle.apexY, pointY - triangle.apexY, triangle.height * -0.5,
                      triangle.width * 0.25};
}

// The lower halves' tests with their divisions, for the rare points that the
// thresholds leave undecided, at a level below kFastLevels (slope bound
// kSlope, lemma S1): 2 for the lower-left half, 3 for the lower-right, 0 for
// neither.  A run at least as long as the rise fails without the division,
// which could overflow for a tiny rise (lemma S4).
[[gnu::noinline, gnu::cold]] int32_t LowerHalfByDivision(double leftDx, double rightDx, double dy, double bandFloor) {
  if (!(dy > bandFloor && dy < 0.0)) return 0;
  if (AbsoluteValue(leftDx) < -dy && kSlope > AbsoluteValue(leftDx / dy)) return 2;
  if (AbsoluteValue(rightDx) < -dy && kSlope > AbsoluteValue(rightDx / dy)) return 3;
  return 0;
}

// The lower halves of a fast level whose band floor dy > -halfHeight the
// point passed: 2 for the lower-left half, 3 for the lower-right, 0 for
// neither, with the apex x of the half that holds it put in apexX.  The
// lower-right apex comes first: far right of it, the lower-left half fails
// untested (lemma S7).  What the thresholds leave undecided, the divisions
// decide, called from each branch with the operands it has, so that the
// branches' hot tails stay apart from the cold call and the apex x stays in
// a register across the loop.
[[gnu::always_inline]] inline int32_t LowerHalves(double pointX, double dy, double bandFloor, double quarter,
                                                  double& apexX) {
  const double rightApexX = apexX + quarter;
  const double rightDx = pointX - rightApexX;
  const double below = HoldingRun(dy);
  int32_t step;
  // The hints lay the far-right step into the lower-right half out as the
  // straight path through the loop: in a view's points it is the most
  // frequent step.
  if (IsFarRight(rightDx)) [[likely]] {
    // The lower-right half by the thresholds, with rightDx as its run
    // (lemma S7).
    if (rightDx <= below) [[likely]] {
      apexX = rightApexX;
      return 3;
    }
    if (rightDx >= FailingRun(dy)) return 0;
    step = LowerHalfByDivision(pointX - (apexX - quarter), rightDx, dy, bandFloor);
  } else {
    const double leftApexX = apexX - quarter;
    const double leftDx = pointX - leftApexX;
    if (dy <= -kSmallestFastRise) {
      // Each half by the thresholds (lemma S5), the left one first.
      const double above = FailingRun(dy);
      const double leftRun = AbsoluteValue(leftDx);
      if (leftRun <= below) {
        apexX = leftApexX;
        return 2;
      }
      if (leftRun >= above) {
        const double rightRun = AbsoluteValue(rightDx);
        if (rightRun <= below) {
          apexX = rightApexX;
          return 3;
        }
        if (rightRun >= above) return 0;
      }
    }
    step = LowerHalfByDivision(leftDx, rightDx, dy, bandFloor);
  }
  if (step != 0) apexX = step == 2 ? apexX - quarter : rightApexX;
  return step;
}

// One level from 1 to kFastLevels - 1, the written level with its shortcuts:
// the count step of the half that holds the point, whose apex and dy then
// become the triangle's, or 0.  The caller halves bandFloor and quarter.
[[gnu::always_inline]] inline int32_t FastLevel(double pointX, double pointY, FastTriangle& triangle) {
  // The top half: only its band floor is left to test (lemma S6).
  if (triangle.dy > triangle.bandFloor) return 1;
  // The lower halves' apex y, apexY - halfHeight written as the addition it
  // is, their dy, and their band floor; dy < 0 is left to their slope tests.
  triangle.apexY = triangle.apexY + triangle.bandFloor;
  triangle.dy = pointY - triangle.apexY;
  if (!(triangle.dy > triangle.bandFloor)) return 0;
  return LowerHalves(pointX, triangle.dy, triangle.bandFloor, triangle.quarter, triangle.apexX);
}

// What a descent without a memo keeps: nothing.
struct KeepNothing {
  void Entered(double /*apexX*/, double /*apexY*/, int32_t /*count*/) {}
  int32_t Leave(int32_t result) const { return result; }
};

// What a descent with a memo keeps: the triangles entered at levels from
// kFewestLevelsTakenUp - 1 on, below SierpinskiMemo::kLevels, and, where it
// reached level kFewestLevelsTakenUp, its depth (see SierpinskiMemo).  `level`
// is the level being tested, while that is below kLevels.
struct KeepPath {
  SierpinskiMemo* memo;
  int32_t level;

  void Entered(double apexX, double apexY, int32_t count) {
    if (level < SierpinskiMemo::kLevels) {
      if (level >= kFewestLevelsTakenUp - 1) {
        memo->apexX[level] = apexX;
        memo->apexY[level] = apexY;
        memo->count[level] = count;
      }
      level = level + 1;
    }
  }
  int32_t Leave(int32_t result) const {
    if (level >= kFewestLevelsTakenUp) memo->keptLevels = level;
    return result;
  }
};

// The levels from kFastLevels on, as written, with `count` below
// maxIterations; the loop needs no other bound (lemma S2).
template <typename Keeping>
[[gnu::always_inline]] inline int32_t DescendFullLevels(double pointX, double pointY, int32_t maxIterations,
                                                        Triangle triangle, int32_t count, const Keeping& keeping) {
  for (;;) {
    const int32_t step = FullLevel(pointX, pointY, triangle);
    if (step == 0) return keeping.Leave(count);
    count = count + step;
    // The limit itself, also where the last step passed it by 1 or 2.
    if (count >= maxIterations) return keeping.Leave(maxIterations);
  }
}

// The descent from a triangle of level 1 to kFastLevels - 1 on, with `count`
// below both maxIterations and kFastLevels (so the levels it tests while its
// count stays below kFastLevels are fast ones, lemma S1).
template <typename Keeping>
[[gnu::always_inline]] inline int32_t DescendFromFastLevel(double pointX, double pointY, int32_t maxIterations,
                                                           FastTriangle triangle, int32_t count, Keeping keeping) {
  const int32_t fastLimit = maxIterations < kFastLevels ? maxIterations : kFastLevels;
  do {
    const int32_t step = FastLevel(pointX, pointY, triangle);
    if (step == 0) return keeping.Leave(count);
    count = count + step;
    triangle.bandFloor = triangle.bandFloor * 0.5;
    triangle.quarter = triangle.quarter * 0.5;
    keeping.Entered(triangle.apexX, triangle.apexY, count);
  } while (count < fastLimit);
  if (count >= maxIterations) return keeping.Leave(maxIterations);
  // bandFloor and quarter are normal here, so these are exact (lemma S1).
  const Triangle full{triangle.apexX, triangle.apexY, triangle.quarter * 4.0, triangle.bandFloor * -2.0};
  return DescendFullLevels(pointX, pointY, maxIterations, full, count, keeping);
}

// The descent from the start triangle: level 0 in full, then the fast levels.
template <typename Keeping>
[[gnu::always_inline]] inline int32_t DescendFromStart(double pointX, double pointY, int32_t maxIterations,
                                                       Keeping keeping) {
  Triangle triangle = StartTriangle();
  const int32_t count = FullLevel(pointX, pointY, triangle);
  if (count == 0) return 0;
  if (count >= maxIterations) return maxIterations;
  return DescendFromFastLevel(pointX, pointY, maxIterations, FastTriangleOf(pointY, triangle), count, keeping);
}

}  // namespace

int32_t CalcSierpinski(double pointX, double pointY, int32_t maxIterations) {
  if (maxIterations <= 0) return maxIterations;
  return DescendFromStart(pointX, pointY, maxIterations, KeepNothing{});
}

int32_t CalcSierpinski(double pointX, double pointY, int32_t maxIterations, SierpinskiMemo* memo) {
  return CountWithKeptPath(pointX, pointY, maxIterations, memo);
}

// The kept path is the first keptLevels entries, and nothing else is read.
void Forget(SierpinskiMemo& memo) { memo.keptLevels = 0; }

namespace sierpinski {

// The descent taken up at the kept triangle of `level` (entry level - 1),
// whose count, below maxIterations, is `count`.  Its -halfHeight and quarter
// width are those of level `level`, which the halvings from the start give
// exactly (lemma S1).
TESSELLUM_ARGUMENTS_IN_REGISTERS int32_t DescendFromKept(double pointX, double pointY, int32_t maxIterations,
                                                         int32_t count, int32_t level, SierpinskiMemo* memo) {
  const double apexX = memo->apexX[level - 1];
  const double apexY = memo->apexY[level - 1];
  const FastTriangle triangle{apexX, apexY, pointY - apexY, kKeptLevels.level[level].bandFloor,
                              kKeptLevels.level[level].quarter};
  return DescendFromFastLevel(pointX, pointY, maxIterations, triangle, count, KeepPath{memo, level});
}

// A point that the deepest kept triangle does not hold: level 0 first, which
// decides most points of the whole figure without the memo; then the
// shallowest level that may be taken up, without a branch on whether the
// memo keeps it (an entry not kept holds an older path's triangle or zeros,
// whose test is discarded), and, where it holds the point, the scan up from
// the level above the deepest (which failed) to the first kept triangle that
// holds it: the kept triangles are nested.  A point in that triangle's hole
// ends there (lemma S10), and the kept path is cut back to that triangle,
// as the descent taken up there would leave it.  Without one the descent
// goes on from level 0.
TESSELLUM_ARGUMENTS_IN_REGISTERS int32_t DescendFromTop(double pointX, double pointY, int32_t maxIterations,
                                                        SierpinskiMemo* memo) {
  if (maxIterations <= 0) return maxIterations;
  constexpr int32_t shallowest = kFewestLevelsTakenUp;
  Triangle triangle = StartTriangle();
  const int32_t count = FullLevel(pointX, pointY, triangle);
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
  return DescendFromFastLevel(pointX, pointY, maxIterations, FastTriangleOf(pointY, triangle), count,
                              KeepPath{memo, 1});
}

}  // namespace sierpinski

}  // namespace tessellum
