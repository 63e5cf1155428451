// Apollo Circles: the count of a point in the packing that grows in the gap
// between three touching circles of the caller's radii.
//
// Method.  The three starting circles are placed by the law of cosines and
// moved so that the first inner circle is centred at the origin
// (StartingGapOf).  A point inside starting circle 1, 2 or 3 counts 0, 1 or 2
// (CountedInStartingCircles).  Every other point descends from the gap of
// the three, its first level counting 3, level by level (DescendLevel in
// apollo_level.h, the written level's arithmetic in its order): a level
// computes its gap's inner circle d; a point inside d counts the level's
// depth; else the smaller gaps (a, b, d), (a, c, d), (b, c, d) are tried in
// this order, each by the straight triangle of its three tangency points,
// and the first that holds the point is entered with depth + 1, + 2 or + 3.
// What the descent adds gives the same bits by the lemmas below: values that
// a gap hands on to its smaller gaps (C4) and the first two tangency points
// as one SSE2 pair (C5), both in apollo_level.h; the caller's memo of its
// last descent (C6) and the boxes of its levels, below which a point takes
// its descent up without the tests of the levels it provably shares (lemma
// K1 of take_up/kept_path.h, with C18 in apollo_boxes.cpp); the watch for a
// gap entered again (C3) and for a chain of one centre (C17).
//
// The lemmas.
// C1 (the limit tests).  On every entry to a level depth <= maxIterations:
//   depth + g, for g = 1, 2, 3, is reached only after depth, ..., depth + g - 1
//   were each found different from maxIterations.  So equality tests suffice
//   and none of the sums overflows.
// C2 (a level is a function of its gap).  Every value a level computes, its
//   inner circle d, d's tangency points with the gap's circles, and the
//   curvatures and inner radii it hands on, is a function of the bits of the
//   gap's three circles alone: the fields of Gap beside them hold values
//   computed from those circles by the gap before (lemma C4), and the
//   floating-point environment does not change during a call (the exports
//   see to that).  What a level does depends on those values and the point,
//   and on depth only through its tests depth + g == maxIterations.
// C3 (a gap entered again).  If the descent enters, bit for bit, a gap it
//   entered before, its count is maxIterations.  Say gap j has the bits of gap
//   i < j.  Levels i to j - 1 each found the point outside their inner circle
//   and entered the next gap, so by lemma C2 level j, unless a limit test
//   ends the descent there, finds it outside d and enters the gap that level
//   i entered, and so on: from j on, each level repeats the one j - i before
//   it, and none finds the point inside its inner circle.  Depth grows by at
//   least 1 per level and never passes maxIterations (lemma C1), so the
//   descent ends, and only at a limit test, with maxIterations.
//   RecurrenceWatch answers true only for a recurrence of every bit, or
//   where it has just kept a gap, deep in a descent, for the chain test of
//   lemma C17, so a descent that never repeats a gap is never cut short by
//   it; by Brent's method, a descent whose gaps repeat with period P after
//   its first M gaps is caught within 3 max(M, P) levels.
// C4, C5 (what a gap hands on, the pair of tangency points): apollo_level.h.
// C6 (the memo).  With a memo, the starting gap is kept under the bits of the
//   radii (0 and -0 are equal radii that make different packings, and a NaN
//   radius, equal to nothing, still finds its own gap again), and level i of
//   a descent in memo->path.At(i).  Level 0's gap is the starting gap,
//   and the gap of level i + 1 what a fixed sequence of operations makes of
//   level i's values and the step taken there (SmallerGap).  By induction and
//   lemma C2, every value kept for level i is a function of the radii's bits
//   and the steps taken at levels 0 .. i - 1, and of nothing else: not of the
//   point, nor of the limit, nor of which of the level's values the point's
//   tests happened to reach (each lazily computed value is kept only once
//   computed, and its flag in Level::known says so).  A point reads a kept
//   level i only when its own steps at levels 0 .. i - 1 were the kept ones
//   under the same radii: it reads what it would compute.  It runs its tests,
//   the limit tests and the watch itself, on those values, the watch seeing
//   every level of its own descent.  Where its step differs from the kept
//   one, or the kept levels end, the levels below are dropped and the descent
//   computes and keeps the new ones (KeptPath::Branch), the deepest in the
//   path's window and some above it as checkpoints; those below a full
//   window are computed and read by nobody.
// C17 (a chain of one centre), beside OnlyTheLimitFollowsConcentric: where
//   a level's inner circle keeps, bit for bit, the centre of the gap's third
//   circle, and the radii are far enough apart, only the limit can follow.
// C18 (a kept level's box), in apollo_boxes.cpp: every point of the box of
//   kept level i takes the step the kept path took there.
// T1 (the tangent-circle geometry), in tangent_circle.h.
#include "strict_double.h"

#include <bit>
#include <cfloat>
#include <cstdint>

#include "apollo_level.h"
#include "correctly_rounded.h"
#include "formulas.h"
#include "tangent_circle.h"

namespace tessellum {

namespace {

using apollo::Gap;
using apollo::IsInside;
using apollo::KeptPath;
using apollo::Level;
using apollo::Point;
using apollo::SameBits;

// Whether the descent has entered, bit for bit, a gap it entered before, and
// so can only run on to the limit (lemma C3); called once per level, with the
// gap just entered.  Brent's method: one gap is kept, the one entered at the
// 1st, 2nd, 4th, 8th, ... call, and every other gap entered is compared with
// it.  A descent whose gaps repeat with period P after its first M gaps is
// caught once a kept gap lies in the cycle and is followed by at least P
// calls before the next is kept: within 3 max(M, P) levels, in constant
// memory.  Calls number fewer than 2^31, so the counts cannot wrap.  From the
// 1024th call on, a call that keeps its gap answers true as well, and
// JustKept says so: there the caller looks for a chain of inner circles of
// one centre (lemma C17), with no work at the levels between, and only in
// descents deeper than views drawn with limits of some hundreds.
class RecurrenceWatch {
 public:
  bool Repeats(const Gap& gap) {
    if (++calls_ == nextKeep_) {
      kept_[0] = gap.a;
      kept_[1] = gap.b;
      kept_[2] = gap.c;
      nextKeep_ *= 2;
      return calls_ >= kFirstChainCheck;
    }
    // The newest circle first: in a descent that does not repeat, its radius
    // differs from the kept gap's at once.
    return SameBits(gap.c, kept_[2]) && SameBits(gap.b, kept_[1]) && SameBits(gap.a, kept_[0]);
  }

  // Whether the last call kept its gap, rather than found a kept one again.
  bool JustKept() const { return calls_ * 2 == nextKeep_; }

  // The watch for a descent taken up at level `levels` of the path (lemma
  // K1): as a descent from the top leaves it after one call for each of the
  // levels 0 .. levels - 1, where the window still holds the level whose gap
  // that one keeps; else keeping the next gap entered, as if the watch began
  // there.  Either way the kept gap is one the point's descent enters, so an
  // answer of true is still lemma C3's or C17's, each of which holds of the
  // count whatever levels the watch saw; the chain checks skipped above the
  // take-up answer for levels the point no longer computes.
  void TakeUpAfter(int32_t levels, const KeptPath& path) {
    calls_ = static_cast<uint32_t>(levels);
    while (nextKeep_ <= calls_) nextKeep_ *= 2;
    int32_t keptLevel = static_cast<int32_t>(nextKeep_ / 2) - 1;
    if (keptLevel < path.base) {
      // The next call keeps the gap it enters before it compares any; the
      // gap kept here is one the window holds, and is never compared.
      nextKeep_ = calls_ + 1;
      keptLevel = levels;
    }
    const Gap& gap = path.At(keptLevel).gap;
    kept_[0] = gap.a;
    kept_[1] = gap.b;
    kept_[2] = gap.c;
  }

 private:
  static constexpr uint32_t kFirstChainCheck = 1024;
  // Never compared before the first call keeps a gap; set only so that no
  // compiler warns of a read before a write.
  Circle kept_[3] = {};
  uint32_t calls_ = 0;
  uint32_t nextKeep_ = 1;
};

// Lemma C17 (a chain of one centre).  Whether only the limit can come of a
// descent at a level of the gap (a, b, c), whose inner circle is d: true only
// where d has, bit for bit, the centre of c and the checks below hold.  Radii
// far apart in size make such levels: in the cusp between two circles a and b
// so much larger than c that c's radius vanishes in the sums with theirs, the
// centre of every inner circle is a function of a's and b's circles and of
// c's centre alone, and here that function has c's centre as its fixed point.
// The descent then goes on, gap (a, b, c) after gap (a, b, c), through
// circles of one centre, shrinking as Descartes' theorem has them, until the
// point leaves the first smaller gap's triangle: 3.1e8 levels for the deepest
// point known (bench/slowest_calls.cpp).  Checked at the 1024th level and at
// each power of two after it, where RecurrenceWatch keeps a gap, it answers
// there for a chain that begins above it, and within twice the depth where a
// deeper chain begins.
//
// Why the answer is then exactly the limit.  Say B = 2 c.radius, and the
// checks below hold: a's and b's radii positive and finite, c's normal and at
// most 2^500, d's at most c's, B + r == r for r a's and b's radius, and
// d1 - (2B)^2 == d1 for d1 = a.radius^2.
//  1. Every inner circle the descent computes from a gap (a, b, e), e of
//     radius at most B and of c's centre, has c's centre.  Its r + r1 and
//     r + r2 are r1 and r2 (rounding is monotone, 0 <= r <= B), so d1 and d2
//     are a's and b's squared radii; 0 <= (r + e.radius)^2 <= (2B)^2, so
//     d1 - d3 is d1.  The rest of InnerTangentCircleOfRadius reads only a's, b's
//     and e's centres.  So the centre is one function of e's centre, the same
//     at every such level, and this level, whose e is c, shows c's centre its
//     value.
//  2. Every radius of the chain from d on is at most B.  A level's inner
//     radius is 1 / S, where S adds nonnegative curvatures to the third
//     circle's, 1 / (its radius) rounded: so at most r (1 + u) / (1 - u) +
//     2^-1075 for the third circle's radius r (u = 2^-53; 1 / r is normal for
//     r <= 2^501, and the last term bounds a subnormal result).  Over fewer
//     than 2^31 levels, which the limit allows at most, that grows d's radius
//     by less than a factor of 1 + 2^-20 and 2^-1043, so stays below
//     2 c.radius = B for c's radius normal (checked:
//     proofs/apollo_circles/C17_2_chain_radii.sollya).  Parts 1, 3 and 4
//     are exactness and case arguments, in prose.
//  3. No inner circle of the chain holds the point: each has c's centre, so
//     the same squared distance to the point as the circle of radius B there,
//     and a square of at most B^2, which the last check finds does not exceed
//     it (or the distance is NaN, and holds nothing).
//  4. At each level of the chain, this one included, the descent enters
//     (a, b, d) and goes on as in 1 to 3, or reaches a limit test, or tries
//     the other two smaller gaps: their triangles both have d's tangency
//     point with the gap's third circle, whose distance from d's centre is
//     zero or NaN, which makes that point NaN, and a triangle with a NaN
//     corner holds nothing.  The level then ends with maxIterations.
[[gnu::noinline, gnu::cold]] bool OnlyTheLimitFollowsConcentric(const Level& level, Point p) {
  const Circle a = level.gap.a, b = level.gap.b, c = level.gap.c, d = level.d;
  if (std::bit_cast<uint64_t>(d.x) != std::bit_cast<uint64_t>(c.x) ||
      std::bit_cast<uint64_t>(d.y) != std::bit_cast<uint64_t>(c.y)) {
    return false;
  }
  if (!(a.radius > 0.0 && a.radius <= DBL_MAX && b.radius > 0.0 && b.radius <= DBL_MAX)) return false;
  if (!(c.radius >= DBL_MIN && c.radius <= 0x1p500 && d.radius <= c.radius)) return false;
  const double bound = 2.0 * c.radius;
  if (bound + a.radius != a.radius || bound + b.radius != b.radius) return false;
  const double d1 = a.radius * a.radius;
  const double sumBound = 2.0 * bound;
  if (d1 - sumBound * sumBound != d1) return false;
  return !IsInside(Circle{d.x, d.y, bound}, p);
}

// Whether the watch ends the descent at this level with maxIterations
// (lemmas C3 and C17).
[[gnu::always_inline]] inline bool OnlyTheLimitFollows(RecurrenceWatch& watch, const Level& level, Point p) {
  return watch.Repeats(level.gap) && (!watch.JustKept() || OnlyTheLimitFollowsConcentric(level, p));
}

// A descent from the level that levels[0] holds on, every level computed as
// the written arithmetic computes it and none kept.  The descent never
// returns to a level, so it runs as a loop over two levels' records in turn:
// each level's smaller gap is written into the other record, never over the
// gap it is read from.
[[gnu::always_inline]] inline int32_t DescendInTurns(Level (&levels)[2], Point p, int32_t maxIterations,
                                                     RecurrenceWatch& watch) {
  for (int32_t index = 0;; ++index) {
    Level& level = levels[index & 1];
    if (OnlyTheLimitFollows(watch, level, p)) return maxIterations;
    const int32_t step = DescendLevel(level, p, maxIterations);
    if (step == apollo::kEndsInside) return level.depth;
    if (step == apollo::kEndsAtTheLimit) return maxIterations;
    OpenLevel(levels[(index + 1) & 1], SmallerGap(level, step), level.depth + step);
  }
}

// The descent from the starting gap, whose inner circle counts 3, without a
// memo.
int32_t Descend(const Gap& start, Point p, int32_t maxIterations) {
  Level levels[2];
  OpenLevel(levels[0], start, 3);
  RecurrenceWatch watch;
  return DescendInTurns(levels, p, maxIterations, watch);
}

// The rest of a descent that took `step` at `from`, the last level of a full
// window that cannot slide: computed, not kept, the watch going on.  The
// watch comes by value, so that the descent with the memo keeps its own in
// registers.
[[gnu::noinline]] int32_t DescendBelowTheWindow(const Level& from, int32_t step, Point p, int32_t maxIterations,
                                                RecurrenceWatch watch) {
  Level levels[2];
  OpenLevel(levels[0], SmallerGap(from, step), from.depth + step);
  return DescendInTurns(levels, p, maxIterations, watch);
}

// The descent with the caller's kept path (lemma C6): taken up below the
// deepest kept box that holds the point, or ended there at once by the end
// box (lemma C18), else from the top; then the kept levels, until the point
// parts from them, each one it walks through given its box where the chain
// of boxes reaches it; the computed ones follow, each kept for the next
// point.
int32_t DescendWithMemo(const Gap& start, Point p, int32_t maxIterations, KeptPath& path) {
  const Point last = path.lastPoint;
  path.lastPoint = p;
  RecurrenceWatch watch;
  int32_t index = 0;
  bool buildsBoxes = false;
  if (path.kept > 0) {
    const int32_t takeUp = path.TakeUp(p);
    buildsBoxes = takeUp == path.boxed;
    if (!buildsBoxes && path.WouldRebuildBoxesBelow(takeUp, p, last)) {
      path.DropBoxesFrom(takeUp);
      buildsBoxes = true;
    }
    if (takeUp > 0) {
      const int32_t depth = path.At(takeUp).depth;
      if (depth >= maxIterations) return maxIterations;
      if (path.EndsInEndBox(takeUp, p)) return depth;
      index = takeUp;
      watch.TakeUpAfter(takeUp, path);
    }
  }
  if (path.kept == 0) path.Start([&](Level& first) { OpenLevel(first, start, 3); });
  for (;;) {
    Level& level = path.At(index);
    if (OnlyTheLimitFollows(watch, level, p)) return maxIterations;
    const int32_t step = DescendLevel(level, p, maxIterations);
    if (step == apollo::kEndsInside) {
      if (buildsBoxes && index == path.boxed) path.KeepEndBox(index, p, last);
      return level.depth;
    }
    if (step == apollo::kEndsAtTheLimit) return maxIterations;
    if (path.KeepsNext(index, step)) {
      if (buildsBoxes && index == path.boxed) path.ExtendBoxes(p, last);
    } else if (!path.Branch(index, step, [step](Level& next, const Level& level) {
                 OpenLevel(next, SmallerGap(level, step), level.depth + step);
               })) {
      return DescendBelowTheWindow(level, step, p, maxIterations, watch);
    }
    ++index;
  }
}

// Whether the point lies in a starting circle or the limit is at most 3, with
// its count in `count`; else the count is the descent's.
[[gnu::always_inline]] inline bool CountedInStartingCircles(const Gap& start, Point p, int32_t maxIterations,
                                                            int32_t& count) {
  if (IsInside(start.a, p)) {
    count = maxIterations > 0 ? 0 : maxIterations;
  } else if (IsInside(start.b, p)) {
    count = maxIterations > 1 ? 1 : maxIterations;
  } else if (IsInside(start.c, p)) {
    count = maxIterations > 2 ? 2 : maxIterations;
  } else if (maxIterations <= 3) {
    count = maxIterations;
  } else {
    return false;
  }
  return true;
}

// Three touching starting circles: circle 1 at the origin, circle 2 beside it
// towards positive x, circle 3 above both, placed through the law of cosines.
// The packing is then moved so that the first inner circle is centred at the
// origin.  The gap of the three, as the descent's first level takes it: with
// the first inner radius and the curvatures it came from; the tangency points
// of its circles follow (WithTangencyPoints).
[[gnu::always_inline]] inline Gap StartingGapOf(ApolloRadii radii) {
  const double r1 = radii.radius1;
  const double r2 = radii.radius2;
  const double r3 = radii.radius3;

  const double halfPi = kAsinOfOne;
  const double s12 = r2 + r1;
  const double s13 = r3 + r1;
  const double s23 = r3 + r2;
  // The angle at circle 1's centre; outside [-1, 1] (degenerate radii) it and
  // everything built on it is NaN.
  const double q = ((s12 * s12 + s13 * s13) - s23 * s23) / (2.0 * (s13 * s12));
  const double theta = CorrectlyRoundedAcos(q);
  const double phi = halfPi - theta;
  const double x3 = CorrectlyRoundedSin(phi) * s13;
  const double y3 = CorrectlyRoundedSin(halfPi - phi) * s13;

  // The first inner circle, as InnerTangentCircle computes it, in its two
  // parts (lemma T1): the radius depends on the radii alone, which the moved
  // circles keep, so the descent's first inner circle has this radius too.
  const Circle start1{0.0, 0.0, r1}, start2{s12, 0.0, r2}, start3{x3, y3, r3};
  const GapCurvatures curvatures = CurvaturesOf(start1, start2, start3);
  const double firstRadius = InnerTangentRadius(curvatures);
  const Circle first = InnerTangentCircleOfRadius(start1, start2, start3, firstRadius);

  const Circle circle1{-first.x, -first.y, r1};
  const Circle circle2{s12 - first.x, -first.y, r2};
  const Circle circle3{x3 - first.x, y3 - first.y, r3};
  return Gap{circle1, circle2, circle3, curvatures, firstRadius, {}, {}, {}};
}

// The starting gap with the tangency points of its circles, for a descent.
[[gnu::always_inline]] inline Gap WithTangencyPoints(Gap start) {
  start.tAB = apollo::TangencyPoint(start.a, start.b);
  start.tAC = apollo::TangencyPoint(start.a, start.c);
  start.tBC = apollo::TangencyPoint(start.b, start.c);
  return start;
}

// Whether the memo holds the starting gap of the radii, by their bits (lemma
// C6).
[[gnu::always_inline]] inline bool HoldsStartOf(const ApolloMemo& memo, const ApolloRadii& radii) {
  return memo.startKnown != 0 && memo.radiusBits[0] == std::bit_cast<uint64_t>(radii.radius1) &&
         memo.radiusBits[1] == std::bit_cast<uint64_t>(radii.radius2) &&
         memo.radiusBits[2] == std::bit_cast<uint64_t>(radii.radius3);
}

// The starting gap of new radii, kept in the memo with nothing below it; out
// of line, so that the count with a memo has the small frame of a descent
// that takes up deep.
[[gnu::noinline, gnu::cold]] void KeepStartOf(const ApolloRadii& radii, ApolloMemo* memo) {
  memo->start = WithTangencyPoints(StartingGapOf(radii));
  memo->radiusBits[0] = std::bit_cast<uint64_t>(radii.radius1);
  memo->radiusBits[1] = std::bit_cast<uint64_t>(radii.radius2);
  memo->radiusBits[2] = std::bit_cast<uint64_t>(radii.radius3);
  memo->startKnown = 1;
  memo->path.Drop();
}

}  // namespace

TESSELLUM_ARGUMENTS_IN_REGISTERS int32_t CountApolloCirclesWithMemo(double pointX, double pointY,
                                                                    int32_t maxIterations, const ApolloRadii& radii,
                                                                    ApolloMemo* memo) {
  if (!HoldsStartOf(*memo, radii)) KeepStartOf(radii, memo);
  const Point p{pointX, pointY};
  int32_t count;
  if (CountedInStartingCircles(memo->start, p, maxIterations, count)) return count;
  return DescendWithMemo(memo->start, p, maxIterations, memo->path);
}

// A memo without its radii's starting gap has nothing else either: the next
// count keeps the gap and drops the path.
void Forget(ApolloMemo& memo) { memo.startKnown = 0; }

// Without a memo, the starting gap is computed afresh for every point.
int32_t CountApolloCirclesWithoutMemo(double pointX, double pointY, int32_t maxIterations, const ApolloRadii& radii) {
  const Gap start = StartingGapOf(radii);
  const Point p{pointX, pointY};
  int32_t count;
  if (CountedInStartingCircles(start, p, maxIterations, count)) return count;
  return Descend(WithTangencyPoints(start), p, maxIterations);
}

}  // namespace tessellum
