// Apollo Circles: the count of a point in the packing that grows in the gap
// between three touching circles of the caller's radii.
//
// Method.  The three starting circles are placed by the law of cosines and
// moved so that the first inner circle is centred at the origin
// (StartingConfigurationOf).  A point inside starting circle 1, 2 or 3 counts
// 0, 1 or 2 (CountedInStartingCircles).  Every other point descends from the
// gap of the three, its first level counting 3 (DescendLevel): a level
// computes its gap's inner circle d; a point inside d counts the level's
// depth; else the smaller gaps (a, b, d), (a, c, d), (b, c, d) are tried in
// this order, each by the straight triangle of its three tangency points,
// and the first that holds the point is entered with depth + 1, + 2 or + 3.
// A level is the written arithmetic's, operation for operation and in its
// order.  What the descent adds gives the same bits by the lemmas below:
// values that a gap hands on to its smaller gaps (C4), the first two
// tangency points as one SSE2 pair (C5), the caller's memo of its last
// descent (C6) and the boxes of its levels, below which a point takes its
// descent up without the tests of the levels it provably shares (C18), the
// watch for a gap entered again (C3), and, for a thread that unmasks traps,
// the bounds that keep the arithmetic quiet (C7 to C16).
//
// Beside the level stand its two policies.  Its source says where its values
// come from and where they go: ComputedLevel<false> computes them (no memo),
// ComputedLevel<true> computes them and keeps them in the memo, KeptLevel
// reads what an earlier point kept and computes (and keeps) the rest.  Its
// bounds policy (quiet_descent.h) says what a check that fails does:
// Unchecked, GiveUp or Note.
//
// The lemmas.
// C1 (the limit tests).  On every entry to a level depth <= maxIterations:
//   depth + g, for g = 1, 2, 3, is reached only after depth, ..., depth + g - 1
//   were each found different from maxIterations.  So equality tests suffice
//   and none of the sums overflows.
// C2 (a level is a function of its gap).  Every value a level computes, its
//   inner circle d, d's tangency points with the gap's circles, the
//   curvatures and inner radii it hands on, and the tangency points between
//   the gap's own circles, is a function of the bits of the gap's three
//   circles alone: the fields of Gap beside them hold values computed from
//   those circles by the gap before (lemma C4), and the floating-point
//   environment does not change during a call (the exports see to that).
//   What a level does depends on those values and the point, and on depth
//   only through its tests depth + g == maxIterations.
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
// C4 (what a gap hands on).  The smaller gap (a, b, d), (a, c, d) or
//   (b, c, d) takes from its level its circles' curvatures and their
//   products, its inner radius and its three tangency points; computed again
//   from its circles, each would have the same bits, being the same
//   operations on the same operands (lemma T1), a product of two radii being
//   the same in either order (lemma T2): in (a, c, d) the product of c's and
//   a's radii is the old third-by-first, in (b, c, d) that of c's and b's the
//   old third-by-second.
// C5 (the pair of tangency points).  TangencyPointPair(a, b, d) gives the
//   bits of TangencyPoint(a, d) and TangencyPoint(b, d): each lane of an SSE2
//   subtraction, product, sum, square root and division rounds as the scalar
//   SSE2 operation on the same operands, under the same MXCSR.
// C6 (the memo).  With a memo, the starting configuration is kept under the
//   bits of the radii (0 and -0 are equal radii that make different packings,
//   and a NaN radius, equal to nothing, still finds its own configuration
//   again), and level i of a descent under memo->levels[i].  Level 0's gap is
//   the starting configuration, and the gap of level i + 1 what a fixed
//   sequence of operations makes of level i's values and the step taken there
//   (SmallerGap).  By induction and lemma C2, every value kept for level i is
//   a function of the radii's bits and the steps taken at levels 0 .. i - 1,
//   and of nothing else: not of the point, nor of the limit, nor of which of
//   the level's values the point's tests happened to reach (each lazily
//   computed value is kept only once computed, and its flag in Level::known
//   says so).  A point reads a kept level i only when its own steps at levels
//   0 .. i - 1 were the kept ones under the same radii: it reads what it would
//   compute.  It runs its tests, the limit tests and the watch itself, on
//   those values, the watch seeing every level of its own descent.  Where its
//   step differs from the kept one, or the kept levels end, the levels below
//   are dropped and the descent computes and keeps the new ones; levels
//   deeper than the memo keeps are computed in its spare level and read by
//   nobody.  Values computed for a gap not taken are dropped or kept unused;
//   the counts depend only on the values of the gaps taken.
// C7 (a quiet start, by bits).  A radius lies in [kSmallestRadius,
//   kLargestRadius] exactly where its bits, read as an unsigned integer, lie
//   between those of the two bounds: a positive double's bits order as its
//   values do, and those of negative numbers and NaNs lie above the range.
//   A coordinate is below kCoordinateBound = 2^64 in magnitude exactly where
//   MagnitudeBelowPowerOfTwo<64> holds of it, NaNs and infinities failing.
//   Neither test compares doubles, so neither raises invalid on a
//   configuration computed, in any thread, with NaNs.  A fact of the binary64
//   encoding rather than a bound, it has no proof file; the start cases of
//   tests/quiet_descent_test.cpp test each of its give-ups.
// C8 to C16 (the quiet descent), beside the bounds in quiet_descent.h:
//   C8 every circle, inner radius and tangency point a quiet level reads is
//   in bounds; C9 the curvatures' ranges; C10 the inner circle's operations;
//   C11 IsInside's; C12 a tangency point's; C13 the smaller gaps' curvatures
//   and radii; C14 the triangle test's; C15 so nothing raises invalid,
//   division by zero or overflow; C16 the memo's levels stay in bounds while
//   memo->levelsQuiet holds.  C9 to C14 are checked by Gappa
//   (proofs/apollo_circles/).
// C17 (a chain of one centre), beside OnlyTheLimitFollowsConcentric: where
//   a level's inner circle keeps, bit for bit, the centre of the gap's third
//   circle, and the radii are far enough apart, only the limit can follow.
// C18 (a kept level's box), in kept_boxes.h: every point of the box of kept
//   level i passes levels 0 .. i as the kept descent did.
// T1 and T2 (the tangent-circle geometry), in tangent_circle_parts.h.
#include "strict_double.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "apollo_memo.h"
#include "circle.h"
#include "correctly_rounded.h"
#include "formulas.h"
#include "kept_boxes.h"
#include "level_tests.h"
#include "quiet_descent.h"
#include "quiet_inputs.h"
#include "tangent_circle_parts.h"

namespace tessellum {

namespace {

using apollo::Gap;
using apollo::IsInside;
using apollo::Level;
using apollo::Point;
using apollo::PointInGapTriangle;
using apollo::SmallerGapCurvatures;

// The point of the rim of `on` that faces the centre of `from`; where the two
// circles touch, the point where they meet.  The bounds policy checks the
// distance before dividing by it, and the point (lemma C12); false where it
// gives up.
template <typename Bounds>
bool TangencyPoint(Circle from, Circle on, const Bounds& bounds, Point& point) {
  const double ex = from.x - on.x;
  const double ey = from.y - on.y;
  const double distance = std::sqrt(ex * ex + ey * ey);
  if (bounds.GivesUpUnless(quiet_descent::IsDivisor(distance))) return false;
  const double s = on.radius / distance;
  point = Point{s * ex + on.x, s * ey + on.y};
  return !bounds.GivesUpUnless(quiet_descent::IsCoordinate(point.x) && quiet_descent::IsCoordinate(point.y));
}

// TangencyPoint(first, on) and TangencyPoint(second, on) together, as SSE2
// pairs (lemma C5): the two points of a level's first test then share one
// square root and one division, which would otherwise wait for each other at
// the divider on the way to that test.  Checked as TangencyPoint (lemma C12).
template <typename Bounds>
bool TangencyPointPair(Circle first, Circle second, Circle on, const Bounds& bounds, Point& ofFirst,
                       Point& ofSecond) {
  const __m128d onX = _mm_set1_pd(on.x);
  const __m128d onY = _mm_set1_pd(on.y);
  const __m128d ex = _mm_sub_pd(_mm_setr_pd(first.x, second.x), onX);
  const __m128d ey = _mm_sub_pd(_mm_setr_pd(first.y, second.y), onY);
  const __m128d distances = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey)));
  if (bounds.GivesUpUnless(quiet_descent::AreDivisors(distances))) return false;
  const __m128d s = _mm_div_pd(_mm_set1_pd(on.radius), distances);
  const __m128d xs = _mm_add_pd(_mm_mul_pd(s, ex), onX);
  const __m128d ys = _mm_add_pd(_mm_mul_pd(s, ey), onY);
  ofFirst = Point{_mm_cvtsd_f64(xs), _mm_cvtsd_f64(ys)};
  ofSecond = Point{_mm_cvtsd_f64(_mm_unpackhi_pd(xs, xs)), _mm_cvtsd_f64(_mm_unpackhi_pd(ys, ys))};
  return !bounds.GivesUpUnless(quiet_descent::AreCoordinates(xs, ys));
}

// Bit for bit, so that NaN fields and signed zeros compare as the values they
// are.  Field by field as integers rather than by memcmp, which GCC expands
// into 16-byte loads of a circle just stored as three doubles; the radius
// first, the field in which the circles of a descent differ most often.
bool SameBits(Circle first, Circle second) {
  return std::bit_cast<uint64_t>(first.radius) == std::bit_cast<uint64_t>(second.radius) &&
         std::bit_cast<uint64_t>(first.x) == std::bit_cast<uint64_t>(second.x) &&
         std::bit_cast<uint64_t>(first.y) == std::bit_cast<uint64_t>(second.y);
}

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
  bool Repeats(Circle a, Circle b, Circle c) {
    if (++calls_ == nextKeep_) {
      kept_[0] = a;
      kept_[1] = b;
      kept_[2] = c;
      nextKeep_ *= 2;
      return calls_ >= kFirstChainCheck;
    }
    // The newest circle first: in a descent that does not repeat, its radius
    // differs from the kept gap's at once.
    return SameBits(c, kept_[2]) && SameBits(b, kept_[1]) && SameBits(a, kept_[0]);
  }

  // Whether the last call kept its gap, rather than found a kept one again.
  bool JustKept() const { return calls_ * 2 == nextKeep_; }

  // A new watch, as a descent from the top leaves it after one call for each
  // of the kept levels 0 .. levels - 1, with the gaps they hold (lemma C18
  // (2)).
  void TakeUpAfter(int32_t levels, const Level* kept) {
    static_assert(apollo::kKeptLevels < kFirstChainCheck, "a kept level's watch answers for its gaps alone");
    calls_ = static_cast<uint32_t>(levels);
    while (nextKeep_ <= calls_) nextKeep_ *= 2;
    const Gap& gap = kept[nextKeep_ / 2 - 1].gap;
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
// descent at the level of the gap (a, b, c) of inner radius `innerRadius`,
// whose inner circle d it computes as the level does: true only where d has,
// bit for bit, the centre of c and the checks below hold.  Radii far apart in
// size make such levels: in the cusp between two circles a and b so much
// larger than c that c's radius vanishes in the sums with theirs, the centre
// of every inner circle is a function of a's and b's circles and of c's
// centre alone, and here that function has c's centre as its fixed point.
// The descent then goes on, gap (a, b, c) after gap (a, b, c), through
// circles of one centre, shrinking as Descartes' theorem has them, until the
// point leaves the first smaller gap's triangle: 3.1e8 levels for the deepest
// point known (bench/slowest_calls.cpp).  Checked at the 1024th level and at
// each power of two after it, where RecurrenceWatch keeps a gap, it answers
// there for a chain that begins above it, and within
// twice the depth where a deeper chain begins.
//
// Why the answer is then exactly the limit.  Say B = 2 c.radius, and the
// checks below hold: a's and b's radii positive and finite, c's normal and at
// most 2^500, d's at most c's, B + r == r for r a's and b's radius, and
// d1 - (2B)^2 == d1 for d1 = a.radius^2.
//  1. Every inner circle the descent computes from a gap (a, b, e), e of
//     radius at most B and of c's centre, has c's centre.  Its r + r1 and
//     r + r2 are r1 and r2 (rounding is monotone, 0 <= r <= B), so d1 and d2
//     are a's and b's squared radii; 0 <= (r + e.radius)^2 <= (2B)^2, so
//     d1 - d3 is d1.  The rest of PlaceInnerTangentCircle reads only a's, b's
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
// Computed in any environment the descent computes in: d with the level's own
// checks of the Bounds, false where they give up; the rest, with values in
// the quiet descent's bounds (quiet_descent.h), finite in every operation.
template <typename Bounds>
[[gnu::noinline, gnu::cold]] bool OnlyTheLimitFollowsConcentric(Circle a, Circle b, Circle c, double innerRadius,
                                                                Point p, const Bounds& bounds) {
  Circle d;
  if (bounds.GivesUpUnless(quiet_descent::IsRadius(innerRadius))) return false;
  if (!PlaceInnerTangentCircle(a, b, c, innerRadius, bounds, d)) return false;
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

// What a level computes from its gap, beyond its inner circle, for its tests
// and its smaller gaps.
struct LevelPoints {
  Point tAD;
  Point tBD;
  Point tCD;
};

// The smaller gap `step` of a level: (a, b, d), (a, c, d) or (b, c, d).  Each
// keeps two circles in their order and puts d third: its first, second and
// second-by-first curvatures are the level's for those two circles, d's
// curvature and its products with them the level's new ones, and its
// tangency points the old pair's and the two of d with them (lemma C4).
[[gnu::always_inline]] inline Gap SmallerGap(const Gap& gap, Circle d, const LevelPoints& t,
                                              const SmallerGapCurvatures& n, int32_t step) {
  const GapCurvatures& k = gap.curvatures;
  if (step == 1) {
    return Gap{gap.tAB, t.tAD, t.tBD, n.rABD, gap.a, gap.b, d,
               GapCurvatures{k.first, k.second, n.kD, n.kDA, k.secondFirst, n.kDB}};
  }
  if (step == 2) {
    return Gap{gap.tAC, t.tAD, t.tCD, n.rACD, gap.a, gap.c, d,
               GapCurvatures{k.first, k.third, n.kD, n.kDA, k.thirdFirst, n.kDC}};
  }
  return Gap{gap.tBC, t.tBD, t.tCD, n.rBCD, gap.b, gap.c, d,
             GapCurvatures{k.second, k.third, n.kD, n.kDB, k.thirdSecond, n.kDC}};
}

// The state of a descent between its levels: the level's gap and which of
// its lazily computed values are known, for a level computed in this call
// (for a kept level its record holds them); the count it has reached; and,
// with a memo, the level's record.
struct Descent {
  Gap gap;
  uint32_t known;
  int32_t depth;
  int32_t index;
  Level* record;
  RecurrenceWatch watch;
};

// Where the descent goes after a level: nowhere (the count is known; inside
// the level's inner circle, or by a limit or the watch), or to the next gap,
// kept in the memo or to be computed from descent.gap; or, in a quiet
// descent, nowhere, since the level's next operation lies outside the proven
// bounds and the count is not known.
enum NextLevel { kEnds, kEndsInside, kNextKept, kNextComputed, kNotQuiet };

inline bool HasEnded(NextLevel next) { return next == kEnds || next == kEndsInside; }

template <int32_t kStep>
inline constexpr std::integral_constant<int32_t, kStep> kSmallerGap{};

// The level source of a level computed in this call: each value computed
// where the level's tests first need it (the starting gap's own tangency
// points too; every other gap has them from the gap before, lemma C4), and
// with a memo (kKeeps) also written, as it is computed, to the level's record
// for the next point.  The values stay in registers for the level after it
// and are only stored for the next point: read back at once, stores of single
// doubles could not be forwarded to the wider loads of the next gap's copy,
// and every level would wait for them.  Each method that computes returns
// false where the bounds policy gave up, having kept nothing out of bounds.
template <bool kKeeps>
class ComputedLevel {
 public:
  [[gnu::always_inline]] ComputedLevel(Descent& descent, ApolloMemo* memo)
      : descent_(descent),
        memo_(memo),
        record_(descent.record),
        depth_(descent.depth),
        index_(descent.index) {}

  // The level's gap.  The methods take it as an argument, so that those that
  // KeptLevel inherits work on its record's.
  [[gnu::always_inline]] Gap& gap() { return descent_.gap; }

  // The inner circle from the radius that the gap before computed, as the
  // one expression would (lemma T1); in a checked descent the radius is
  // tested at the top of the level (lemma C8), the centre as it is placed
  // (lemma C10).
  template <typename Bounds>
  [[gnu::always_inline]] bool InnerCircle(const Gap& gap, const Bounds& bounds, Circle& d) {
    if (bounds.GivesUpUnless(quiet_descent::IsRadius(gap.innerRadius))) return false;
    if (!PlaceInnerTangentCircle(gap.a, gap.b, gap.c, gap.innerRadius, bounds, d)) return false;
    if (kKeeps) {
      record_->gap = gap;
      record_->innerX = d.x;
      record_->innerY = d.y;
      record_->known = descent_.known;
      record_->depth = depth_;
      if (index_ < apollo::kKeptLevels) memo_->keptLevels = index_ + 1;
    }
    return true;
  }

  // tAD and tBD, and with them the three smaller gaps' curvatures and inner
  // radii (lemma C13), computed before the choice of the next gap so that
  // none waits for it.
  template <typename Bounds>
  [[gnu::always_inline]] bool FirstPair(const Gap& gap, Circle d, const Bounds& bounds, LevelPoints& t,
                                        SmallerGapCurvatures& n) {
    const Circle a = gap.a, b = gap.b, c = gap.c;
    if (!TangencyPointPair(a, b, d, bounds, t.tAD, t.tBD)) return false;
    const GapCurvatures& k = gap.curvatures;
    const double kD = 1.0 / d.radius;
    const double kDA = 1.0 / (d.radius * a.radius);
    const double kDB = 1.0 / (d.radius * b.radius);
    const double kDC = 1.0 / (d.radius * c.radius);
    const double rABD = InnerTangentRadius(GapCurvatures{k.first, k.second, kD, kDA, k.secondFirst, kDB});
    const double rACD = InnerTangentRadius(GapCurvatures{k.first, k.third, kD, kDA, k.thirdFirst, kDC});
    const double rBCD = InnerTangentRadius(GapCurvatures{k.second, k.third, kD, kDB, k.thirdSecond, kDC});
    n = SmallerGapCurvatures{kD, kDA, kDB, kDC, rABD, rACD, rBCD};
    descent_.known |= apollo::kKnowsFirstPair;
    if (kKeeps) {
      record_->tAD = t.tAD;
      record_->tBD = t.tBD;
      record_->smaller = n;
      record_->known = descent_.known;
    }
    return true;
  }

  template <typename Bounds>
  [[gnu::always_inline]] bool ThirdPoint(const Gap& gap, Circle d, const Bounds& bounds, Point& tCD) {
    if (!TangencyPoint(gap.c, d, bounds, tCD)) return false;
    descent_.known |= apollo::kKnowsCD;
    if (kKeeps) {
      record_->tCD = tCD;
      record_->known = descent_.known;
    }
    return true;
  }

  // One of the gap's own tangency points, computed in the starting gap only.
  template <typename Bounds>
  [[gnu::always_inline]] bool GapPoint(Gap& gap, Point Gap::*field, apollo::LevelValues flag, Circle from,
                                       Circle on, const Bounds& bounds) {
    if ((descent_.known & flag) != 0) return true;
    Point point;
    if (!TangencyPoint(from, on, bounds, point)) return false;
    gap.*field = point;
    descent_.known |= flag;
    if (kKeeps) {
      record_->gap.*field = gap.*field;
      record_->known = descent_.known;
    }
    return true;
  }

  // The tail: the smaller gap `step` is entered, and becomes the gap of the
  // level after, which is computed.  One body for the three steps, each
  // instance knowing its step, as the branch that takes it does.
  template <typename Step>
  [[gnu::always_inline]] NextLevel Enter(Step step, const Gap& gap, Circle d, const LevelPoints& t,
                                         const SmallerGapCurvatures& n) {
    Advance(Step::value);
    return EnterComputed(step, gap, d, t, n);
  }

 protected:
  template <typename Step>
  [[gnu::always_inline]] NextLevel EnterComputed(Step, const Gap& gap, Circle d, const LevelPoints& t,
                                                 const SmallerGapCurvatures& n) {
    constexpr int32_t step = Step::value;
    // The boxes of this level and those below describe the levels that the
    // new ones replace (lemma C18).
    if (kKeeps && memo_->boxedLevels > index_) memo_->boxedLevels = index_;
    if (kKeeps && memo_->endLevel > index_) memo_->endLevel = 0;
    if (kKeeps && index_ < apollo::kKeptLevels) {
      memo_->keptLevels = index_ + 1;
      record_->entered = step;
    }
    descent_.gap = SmallerGap(gap, d, t, n, step);
    descent_.known = apollo::kKnowsPairs;
    return kNextComputed;
  }

  [[gnu::always_inline]] void Advance(int32_t step) {
    constexpr int32_t kSpare = apollo::kKeptLevels;
    descent_.depth = depth_ + step;
    descent_.index = index_ + 1;
    descent_.record = kKeeps ? &memo_->levels[index_ + 1 < kSpare ? index_ + 1 : kSpare] : nullptr;
  }

  Descent& descent_;
  ApolloMemo* const memo_;
  Level* const record_;
  const int32_t depth_;
  const int32_t index_;
};

// The level source of a level that an earlier point kept in the memo (lemma
// C6): each value read from the record where a test first needs it, and the
// ones that no point before needed computed and kept as ComputedLevel<true>
// does.  The next level is the kept one while the point takes the kept step.
class KeptLevel : public ComputedLevel<true> {
 public:
  [[gnu::always_inline]] KeptLevel(Descent& descent, ApolloMemo* memo) : ComputedLevel<true>(descent, memo) {}

  // The level's gap, as its record keeps it.
  [[gnu::always_inline]] Gap& gap() { return record_->gap; }

  template <typename Bounds>
  [[gnu::always_inline]] bool InnerCircle(const Gap& gap, const Bounds&, Circle& d) {
    descent_.known = record_->known;
    d = Circle{record_->innerX, record_->innerY, gap.innerRadius};
    return true;
  }

  template <typename Bounds>
  [[gnu::always_inline]] bool FirstPair(const Gap& gap, Circle d, const Bounds& bounds, LevelPoints& t,
                                        SmallerGapCurvatures& n) {
    if ((descent_.known & apollo::kKnowsFirstPair) != 0) {
      t.tAD = record_->tAD;
      t.tBD = record_->tBD;
      return true;
    }
    curvaturesComputed_ = true;
    return ComputedLevel<true>::FirstPair(gap, d, bounds, t, n);
  }

  template <typename Bounds>
  [[gnu::always_inline]] bool ThirdPoint(const Gap& gap, Circle d, const Bounds& bounds, Point& tCD) {
    if ((descent_.known & apollo::kKnowsCD) != 0) {
      tCD = record_->tCD;
      return true;
    }
    return ComputedLevel<true>::ThirdPoint(gap, d, bounds, tCD);
  }

  template <typename Step>
  [[gnu::always_inline]] NextLevel Enter(Step step, const Gap& gap, Circle d, const LevelPoints& t,
                                         SmallerGapCurvatures& n) {
    Advance(Step::value);
    if (index_ + 1 < memo_->keptLevels && record_->entered == Step::value) return kNextKept;
    if (!curvaturesComputed_) n = record_->smaller;
    return EnterComputed(step, gap, d, t, n);
  }

 private:
  bool curvaturesComputed_ = false;
};

[[gnu::always_inline]] inline NextLevel Ends(int32_t value, int32_t& count) {
  count = value;
  return kEnds;
}

// One level of the descent, from the gap the level source holds, as the
// written arithmetic's level: its inner circle, the test of the point against
// it, and the three smaller gaps' triangle tests, each value computed (or
// read) where a test first needs it; its limit tests are equality tests
// (lemma C1).  Returns kEndsInside or kEnds with the count in `count` where
// the descent ends at this level, inside its inner circle or not, kNotQuiet
// where the bounds policy gave up before an operation outside the bounds,
// else where it goes on.
template <typename Source, typename Bounds>
[[gnu::always_inline]] inline NextLevel DescendLevel(Descent& descent, ApolloMemo* memo, Point p,
                                                     int32_t maxIterations, const Bounds& bounds, int32_t& count) {
  Source level(descent, memo);
  Gap& gap = level.gap();
  const int32_t depth = descent.depth;
  if (descent.watch.Repeats(gap.a, gap.b, gap.c) &&
      (!descent.watch.JustKept() ||
       OnlyTheLimitFollowsConcentric(gap.a, gap.b, gap.c, gap.innerRadius, p, bounds))) {
    return Ends(maxIterations, count);  // lemmas C3 and C17
  }

  Circle d;
  if (!level.InnerCircle(gap, bounds, d)) return kNotQuiet;
  if (IsInside(d, p)) {
    count = depth;
    return kEndsInside;
  }
  if (depth == maxIterations) return Ends(maxIterations, count);

  LevelPoints t;
  SmallerGapCurvatures n;
  if (!level.FirstPair(gap, d, bounds, t, n)) return kNotQuiet;
  if (!level.GapPoint(gap, &Gap::tAB, apollo::kKnowsAB, gap.a, gap.b, bounds)) return kNotQuiet;
  if (PointInGapTriangle(t.tAD, t.tBD, gap.tAB, p)) return level.Enter(kSmallerGap<1>, gap, d, t, n);
  if (depth + 1 == maxIterations) return Ends(maxIterations, count);

  if (!level.ThirdPoint(gap, d, bounds, t.tCD)) return kNotQuiet;
  if (!level.GapPoint(gap, &Gap::tAC, apollo::kKnowsAC, gap.a, gap.c, bounds)) return kNotQuiet;
  if (PointInGapTriangle(t.tAD, t.tCD, gap.tAC, p)) return level.Enter(kSmallerGap<2>, gap, d, t, n);
  if (depth + 2 == maxIterations) return Ends(maxIterations, count);

  if (!level.GapPoint(gap, &Gap::tBC, apollo::kKnowsBC, gap.b, gap.c, bounds)) return kNotQuiet;
  if (PointInGapTriangle(t.tBD, t.tCD, gap.tBC, p)) return level.Enter(kSmallerGap<3>, gap, d, t, n);
  return Ends(maxIterations, count);
}

// The descent from the starting gap, whose inner circle counts 3, without a
// memo: every level computed as the written arithmetic computes it.  The
// descent never returns to a level, so it runs as a loop over one level body.
int32_t Descend(const apollo::StartingConfiguration& start, Point p, int32_t maxIterations) {
  Descent descent{Gap{{}, {}, {}, start.firstRadius, start.circle1, start.circle2, start.circle3, start.curvatures},
                  0, 3, 0, nullptr, RecurrenceWatch{}};
  int32_t count;
  while (!HasEnded(DescendLevel<ComputedLevel<false>>(descent, nullptr, p, maxIterations,
                                                      quiet_descent::Unchecked{}, count))) {
  }
  return count;
}

// The descent with a memo (lemma C6): taken up below the deepest kept box
// that holds the point, or ended there at once by the end box (lemma C18),
// else from the top; then the kept levels,
// until the point parts from them, each one it walks through given its box
// where the chain of boxes reaches it; the computed ones follow, each kept
// for the next point, and a descent never goes back from those, which no
// point before reached.  The kept levels' values come from the records, and
// the gap of a computed level is assigned only when the walk ends, so that
// no register carries it through the walk; in place, since a Gap returned by
// a function and copied in made GCC spill the walk's values.  False where
// the bounds policy gave up, with the count unknown.
template <typename Bounds>
bool Descend(const apollo::StartingConfiguration& start, Point p, int32_t maxIterations, ApolloMemo* memo,
             const Bounds& bounds, int32_t& count) {
  // The gap is first read where the computed levels begin, and assigned
  // there: zeroed here, on every call, it would stall the points that are
  // taken up deep and compute no level at all.
  Descent descent;
  descent.known = 0;
  descent.depth = 3;
  descent.index = 0;
  descent.record = &memo->levels[0];
  const Point last = memo->lastPoint;
  memo->lastPoint = p;
  if (memo->keptLevels > 0) {
    const int32_t takeUp = apollo::TakeUpLevel(*memo, p);
    const bool extendsBoxes = apollo::ReplacesBoxesBelow(*memo, takeUp, p, last);
    if (takeUp > 0) {
      const Level& level = memo->levels[takeUp];
      if (maxIterations < level.depth) {
        count = maxIterations;
        return true;
      }
      if (apollo::InKeptEnd(*memo, takeUp, p)) {
        count = level.depth;
        return true;
      }
      descent.depth = level.depth;
      descent.index = takeUp;
      descent.record = &memo->levels[takeUp];
      descent.watch.TakeUpAfter(takeUp, memo->levels);
    }
    for (;;) {
      const NextLevel next = DescendLevel<KeptLevel>(descent, memo, p, maxIterations, bounds, count);
      if (next == kEndsInside) {
        if (extendsBoxes && descent.index == memo->boxedLevels) apollo::KeepEnd(*memo, descent.index, p, last);
        return true;
      }
      if (next == kEnds) return true;
      if (next == kNotQuiet) return false;
      if (next == kNextComputed) break;
      if (extendsBoxes && descent.index - 1 == memo->boxedLevels) apollo::ExtendBoxes(*memo, p, last);
    }
  } else {
    descent.gap = Gap{{}, {}, {}, start.firstRadius, start.circle1, start.circle2, start.circle3, start.curvatures};
  }
  for (;;) {
    const NextLevel next = DescendLevel<ComputedLevel<true>>(descent, memo, p, maxIterations, bounds, count);
    if (HasEnded(next)) return true;
    if (next == kNotQuiet) return false;
  }
}

// Whether the point lies in a starting circle or the limit is at most 3, with
// its count in `count`; else the count is the descent's.
[[gnu::always_inline]] inline bool CountedInStartingCircles(const apollo::StartingConfiguration& start, Point p,
                                                            int32_t maxIterations, int32_t& count) {
  if (IsInside(start.circle1, p)) {
    count = maxIterations > 0 ? 0 : maxIterations;
  } else if (IsInside(start.circle2, p)) {
    count = maxIterations > 1 ? 1 : maxIterations;
  } else if (IsInside(start.circle3, p)) {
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
// origin.
[[gnu::always_inline]] inline apollo::StartingConfiguration StartingConfigurationOf(ApolloRadii radii) {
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
  return apollo::StartingConfiguration{circle1, circle2, circle3, curvatures, firstRadius};
}

// Whether the starting configuration lies within the quiet descent's bounds,
// by bits alone (lemma C7): computed in any thread, it may hold NaNs.
bool IsQuietCircleBits(Circle circle) {
  return quiet_descent::IsRadiusByBits(circle.radius) && MagnitudeBelowPowerOfTwo<64>(circle.x) &&
         MagnitudeBelowPowerOfTwo<64>(circle.y);
}

bool IsQuietStart(const apollo::StartingConfiguration& start) {
  return quiet_descent::IsRadiusByBits(start.firstRadius) && IsQuietCircleBits(start.circle1) &&
         IsQuietCircleBits(start.circle2) && IsQuietCircleBits(start.circle3);
}

// Whether the memo holds the starting configuration of the radii, by their
// bits (lemma C6).
[[gnu::always_inline]] inline bool HoldsStartOf(const ApolloMemo& memo, const ApolloRadii& radii) {
  return memo.startKnown != 0 && memo.radiusBits[0] == std::bit_cast<uint64_t>(radii.radius1) &&
         memo.radiusBits[1] == std::bit_cast<uint64_t>(radii.radius2) &&
         memo.radiusBits[2] == std::bit_cast<uint64_t>(radii.radius3);
}

// Nothing kept below the starting configuration, and nothing found beyond the
// quiet descent's bounds.
void DropKeptLevels(ApolloMemo* memo) {
  memo->keptLevels = 0;
  memo->boxedLevels = 0;
  memo->endLevel = 0;
  memo->levelsQuiet = 1;
}

// The starting configuration of new radii, kept in the memo with nothing
// below it; out of line, so that the count with a memo has the small frame of
// a descent that takes up deep.
[[gnu::noinline, gnu::cold]] void KeepStartOf(const ApolloRadii& radii, ApolloMemo* memo) {
  memo->start = StartingConfigurationOf(radii);
  memo->radiusBits[0] = std::bit_cast<uint64_t>(radii.radius1);
  memo->radiusBits[1] = std::bit_cast<uint64_t>(radii.radius2);
  memo->radiusBits[2] = std::bit_cast<uint64_t>(radii.radius3);
  memo->startKnown = 1;
  memo->startQuiet = IsQuietStart(memo->start);
  DropKeptLevels(memo);
}

}  // namespace

// The count with a memo in the default environment.  The descent checks the
// quiet descent's bounds as it goes, to note where it leaves them (lemma
// C16).  That also gives it the shape of the quiet descent, which GCC
// compiles with fewer stalls on the values it spills and reloads than the
// unchecked shape: with the checks, it is the faster of the two
// (bench/README.md).
TESSELLUM_ARGUMENTS_IN_REGISTERS int32_t CountApolloCirclesWithMemo(double pointX, double pointY,
                                                                    int32_t maxIterations, const ApolloRadii& radii,
                                                                    ApolloMemo* memo) {
  if (!HoldsStartOf(*memo, radii)) KeepStartOf(radii, memo);
  const Point p{pointX, pointY};
  int32_t count;
  if (!CountedInStartingCircles(memo->start, p, maxIterations, count)) {
    Descend(memo->start, p, maxIterations, memo, quiet_descent::Note{&memo->levelsQuiet}, count);
  }
  return count;
}

// Without a memo, the starting configuration is computed afresh for every
// point.
int32_t CountApolloCirclesWithoutMemo(double pointX, double pointY, int32_t maxIterations, const ApolloRadii& radii) {
  const apollo::StartingConfiguration start = StartingConfigurationOf(radii);
  const Point p{pointX, pointY};
  int32_t count;
  if (!CountedInStartingCircles(start, p, maxIterations, count)) count = Descend(start, p, maxIterations);
  return count;
}

}  // namespace tessellum
