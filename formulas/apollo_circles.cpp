#include "strict_double.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "apollo_memo.h"
#include "circle.h"
#include "correctly_rounded.h"
#include "formulas.h"
#include "quiet_descent.h"
#include "quiet_inputs.h"
#include "tangent_circle_parts.h"

namespace tessellum {

namespace {

using apollo::Gap;
using apollo::Level;
using apollo::Point;
using apollo::SmallerGapCurvatures;

// Strict: a point at exactly the radius is outside, and any NaN fails.
bool IsInside(Circle circle, Point p) {
  const double dx = circle.x - p.x;
  const double dy = circle.y - p.y;
  return circle.radius * circle.radius > dx * dx + dy * dy;
}

// The point of the rim of `on` that faces the centre of `from`; where the two
// circles touch, the point where they meet.  A checking Bounds checks the
// distance before dividing by it, and the point; false where it gives up.
template <typename Bounds>
bool TangencyPoint(Circle from, Circle on, const Bounds& bounds, Point& point) {
  const double ex = from.x - on.x;
  const double ey = from.y - on.y;
  const double distance = std::sqrt(ex * ex + ey * ey);
  if (Bounds::kChecks && !quiet_descent::IsDivisor(distance) && bounds.Leave()) return false;
  const double s = on.radius / distance;
  point = Point{s * ex + on.x, s * ey + on.y};
  return !Bounds::kChecks || (quiet_descent::IsCoordinate(point.x) && quiet_descent::IsCoordinate(point.y)) ||
         !bounds.Leave();
}

// TangencyPoint(first, on) and TangencyPoint(second, on) together, as SSE2
// pairs whose lanes each round as the scalar operations would: the two points
// of a level's first test then share one square root and one division, which
// would otherwise wait for each other at the divider on the way to that test.
// Checked as TangencyPoint.
template <typename Bounds>
bool TangencyPointPair(Circle first, Circle second, Circle on, const Bounds& bounds, Point& ofFirst,
                       Point& ofSecond) {
  const __m128d onX = _mm_set1_pd(on.x);
  const __m128d onY = _mm_set1_pd(on.y);
  const __m128d ex = _mm_sub_pd(_mm_setr_pd(first.x, second.x), onX);
  const __m128d ey = _mm_sub_pd(_mm_setr_pd(first.y, second.y), onY);
  const __m128d distances = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey)));
  if (Bounds::kChecks && !quiet_descent::AreDivisors(distances) && bounds.Leave()) return false;
  const __m128d s = _mm_div_pd(_mm_set1_pd(on.radius), distances);
  const __m128d xs = _mm_add_pd(_mm_mul_pd(s, ex), onX);
  const __m128d ys = _mm_add_pd(_mm_mul_pd(s, ey), onY);
  ofFirst = Point{_mm_cvtsd_f64(xs), _mm_cvtsd_f64(ys)};
  ofSecond = Point{_mm_cvtsd_f64(_mm_unpackhi_pd(xs, xs)), _mm_cvtsd_f64(_mm_unpackhi_pd(ys, ys))};
  return !Bounds::kChecks || quiet_descent::AreCoordinates(xs, ys) || !bounds.Leave();
}

// Whether the point lies strictly inside the straight triangle p1 p2 p3: on the
// same side of each edge as the opposite corner.  An edge, a corner, a
// degenerate triangle (cv == 0) and any NaN give false.
bool PointInGapTriangle(Point p1, Point p2, Point p3, Point p) {
  const double cu = (p.y - p1.y) * (p2.x - p1.x) - (p.x - p1.x) * (p2.y - p1.y);
  const double cv = (p3.y - p1.y) * (p2.x - p1.x) - (p3.x - p1.x) * (p2.y - p1.y);
  const double cw = (p.y - p1.y) * (p3.x - p1.x) - (p.x - p1.x) * (p3.y - p1.y);
  return cu * cv > 0.0 && cw * cv < 0.0 && ((cv - cu) + cw) * cv > 0.0;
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
// so can only run on to the limit; called once per level, with the gap just
// entered.  Brent's method: one gap is kept, the one entered at the 1st,
// 2nd, 4th, 8th, ... call, and every other gap entered is compared with it.
// A descent whose gaps repeat with period P after its first M gaps is caught
// once a kept gap lies in the cycle and is followed by at least P calls
// before the next is kept: within 3 max(M, P) levels, in constant memory.
// Calls number fewer than 2^31, so the counts cannot wrap.  From the 1024th
// call on, a call that keeps its gap answers true as well, and JustKept says
// so: there the caller looks for a chain of inner circles of one centre
// (OnlyTheLimitFollowsConcentric, below), with no work at the levels between,
// and only in descents deeper than views drawn with limits of some hundreds.
//
// Why the answer is then exactly the limit.  Every value a level computes,
// its inner circle D, D's tangency points with the gap's circles, the
// curvatures and inner radii it hands on, and the tangency points between
// the gap's own circles that it takes from the level before, is a function
// of the gap's three circles alone (the fields of Gap beside them hold such
// values, computed once and carried over, which would have the same bits
// computed again, and the floating-point state does not change during a
// call).  What a level does depends on those values and the point, the same
// at every level, and on depth only through its tests
// depth + g == maxIterations, each of which ends the descent with
// maxIterations.  Say gap j has the bits of gap i < j.  Levels i to j - 1
// each found the point outside their inner circle and entered the next gap,
// so level j, unless a limit test ends the descent there, finds it outside D
// and enters the gap that level i entered, and so on: from j on, each level
// repeats the one j - i before it, and none finds the point inside its inner
// circle.  Depth grows by at least 1 per level and never passes
// maxIterations, so the descent ends, and only at a limit test: its answer
// is maxIterations, the answer given here.  And the watch answers true
// without JustKept only for a recurrence of every bit, so a descent that
// never repeats a gap is never cut short by it.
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

 private:
  static constexpr uint32_t kFirstChainCheck = 1024;
  // Never compared before the first call keeps a gap; set only so that no
  // compiler warns of a read before a write.
  Circle kept_[3] = {};
  uint32_t calls_ = 0;
  uint32_t nextKeep_ = 1;
};

// Whether only the limit can come of a descent at the level of the gap
// (a, b, c) of inner radius `innerRadius`, whose inner circle d it computes
// as the level does: true only where d has, bit for bit, the centre of c and
// the checks below hold.  Radii far apart in size make such levels: in the
// cusp between two circles a and b so much larger than c that c's radius
// vanishes in the sums with theirs, the centre of every inner circle is a
// function of a's and b's circles and of c's centre alone, and here that
// function has c's centre as its fixed point.  The descent then goes on,
// gap (a, b, c) after gap (a, b, c), through circles of one centre,
// shrinking as Descartes' theorem has them, until the point leaves the first
// smaller gap's triangle: 3.1e8 levels for the deepest point known
// (bench/slowest_calls.cpp).  Checked at
// the 1024th level and at each power of two after it, where RecurrenceWatch
// keeps a gap, it answers there for a chain that begins above it, and within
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
//     2 c.radius = B for c's radius normal.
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
  if (Bounds::kChecks && !quiet_descent::IsRadius(innerRadius) && bounds.Leave()) return false;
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
// second-by-first curvatures are the level's for those two circles (in
// (a, c, d) the product of c's and a's radii is the old third-by-first, in
// (b, c, d) that of c's and b's the old third-by-second); d's curvature and
// its products with them are the level's new ones.  Likewise its tangency
// points are the old pair's and the two of d with them.  Computed again, each
// would have the same bits, being the same operations on the same operands (a
// product of two radii is the same in either order).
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

// Where the descent goes after a level: nowhere (the count is known), or to
// the next gap, kept in the memo or to be computed from descent.gap; or, in a
// quiet descent, nowhere, since the level's next operation lies outside the
// proven bounds and the count is not known.
enum NextLevel { kEnds, kNextKept, kNextComputed, kNotQuiet };

// One level of the descent, computed (kKept false) or kept in the memo by an
// earlier point (kKept true): its tests, and the tail where the next gap is
// chosen, which both kinds of level pass.  Returns kEnds with the count in
// `count` when the descent ends at this level, else where it goes on.
//
// The two kinds differ only in where a value comes from.  A computed level's
// values stay in registers for the level after it and are only stored for
// the next point: read back at once, stores of single doubles could not be
// forwarded to the wider loads of the next gap's copy, and every level would
// wait for them.  A kept level reads each value from its record where a test
// first needs it, and computes (and keeps) the ones that no point before
// needed.
//
// A checking Bounds (quiet_descent.h) checks the bounds where QuietDescent
// (below) says; where it gives up, the level returns kNotQuiet before the
// operation outside them, having kept nothing that lies outside them.
template <bool kKeeps, bool kKept, typename Bounds>
[[gnu::always_inline]] inline NextLevel DescendLevel(Descent& descent, Point p, int32_t maxIterations,
                                                     ApolloMemo* memo, const Bounds& bounds, int32_t& count) {
  using namespace apollo;
  constexpr int32_t kSpare = kKeptLevels;
  Level* const record = descent.record;
  uint32_t& known = descent.known;
  const int32_t depth = descent.depth;
  const int32_t index = descent.index;
  // The level's gap: its record's, or the one in registers.
  Gap& gap = kKept ? record->gap : descent.gap;
  if (descent.watch.Repeats(gap.a, gap.b, gap.c) &&
      (!descent.watch.JustKept() ||
       OnlyTheLimitFollowsConcentric(gap.a, gap.b, gap.c, gap.innerRadius, p, bounds))) {
    count = maxIterations;
    return kEnds;
  }

  Circle d;
  if constexpr (kKept) {
    known = record->known;
    d = Circle{record->innerX, record->innerY, gap.innerRadius};
  } else {
    if (Bounds::kChecks && !quiet_descent::IsRadius(gap.innerRadius) && bounds.Leave()) return kNotQuiet;
    if (!PlaceInnerTangentCircle(gap.a, gap.b, gap.c, gap.innerRadius, bounds, d)) return kNotQuiet;
    if (kKeeps) {
      record->gap = gap;
      record->innerX = d.x;
      record->innerY = d.y;
      record->known = known;
      if (index < kSpare) memo->keptLevels = index + 1;
    }
  }
  if (IsInside(d, p)) {
    count = depth;
    return kEnds;
  }
  if (depth == maxIterations) {
    count = maxIterations;
    return kEnds;
  }

  LevelPoints t;
  SmallerGapCurvatures n;
  bool curvaturesHere = false;
  if (kKept && (known & kKnowsFirstPair) != 0) {
    t.tAD = record->tAD;
    t.tBD = record->tBD;
  } else {
    const Circle a = gap.a, b = gap.b, c = gap.c;
    if (!TangencyPointPair(a, b, d, bounds, t.tAD, t.tBD)) return kNotQuiet;
    const GapCurvatures& k = gap.curvatures;
    const double kD = 1.0 / d.radius;
    const double kDA = 1.0 / (d.radius * a.radius);
    const double kDB = 1.0 / (d.radius * b.radius);
    const double kDC = 1.0 / (d.radius * c.radius);
    const double rABD = InnerTangentRadius(GapCurvatures{k.first, k.second, kD, kDA, k.secondFirst, kDB});
    const double rACD = InnerTangentRadius(GapCurvatures{k.first, k.third, kD, kDA, k.thirdFirst, kDC});
    const double rBCD = InnerTangentRadius(GapCurvatures{k.second, k.third, kD, kDB, k.thirdSecond, kDC});
    n = SmallerGapCurvatures{kD, kDA, kDB, kDC, rABD, rACD, rBCD};
    curvaturesHere = true;
    known |= kKnowsFirstPair;
    if (kKeeps) {
      record->tAD = t.tAD;
      record->tBD = t.tBD;
      record->smaller = n;
      record->known = known;
    }
  }

  // The starting gap's tangency points, each computed when its test is first
  // reached; every other gap has them from the gap before.
  // False where the Bounds gave up on it.
  const auto ensure = [&](Point Gap::*field, LevelValues flag, Circle from, Circle on) -> bool {
    if ((known & flag) != 0) return true;
    Point point;
    if (!TangencyPoint(from, on, bounds, point)) return false;
    gap.*field = point;
    known |= flag;
    if (kKeeps) {
      record->gap.*field = gap.*field;
      record->known = known;
    }
    return true;
  };

  // The tail: the smaller gap `step` is chosen, on kept values or computed
  // ones alike, and every level of every descent passes here.  One body for
  // the three steps, each instance knowing its step, as the branch that takes
  // it does.
  const auto enter = [&](auto chosen) -> NextLevel {
    constexpr int32_t step = decltype(chosen)::value;
    descent.depth = depth + step;
    descent.index = index + 1;
    descent.record = kKeeps ? &memo->levels[index + 1 < kSpare ? index + 1 : kSpare] : nullptr;
    if (!kKept || index + 1 >= memo->keptLevels || record->entered != step) {
      if (kKeeps && index < kSpare) {
        memo->keptLevels = index + 1;
        record->entered = step;
      }
      if (kKept && !curvaturesHere) {
        n = record->smaller;
      }
      descent.gap = SmallerGap(gap, d, t, n, step);
      known = kKnowsPairs;
      return kNextComputed;
    }
    return kNextKept;
  };

  if (!ensure(&Gap::tAB, kKnowsAB, gap.a, gap.b)) return kNotQuiet;
  if (PointInGapTriangle(t.tAD, t.tBD, gap.tAB, p)) return enter(std::integral_constant<int32_t, 1>{});
  if (depth + 1 == maxIterations) {
    count = maxIterations;
    return kEnds;
  }
  if (kKept && (known & kKnowsCD) != 0) {
    t.tCD = record->tCD;
  } else {
    if (!TangencyPoint(gap.c, d, bounds, t.tCD)) return kNotQuiet;
    known |= kKnowsCD;
    if (kKeeps) {
      record->tCD = t.tCD;
      record->known = known;
    }
  }
  if (!ensure(&Gap::tAC, kKnowsAC, gap.a, gap.c)) return kNotQuiet;
  if (PointInGapTriangle(t.tAD, t.tCD, gap.tAC, p)) return enter(std::integral_constant<int32_t, 2>{});
  if (depth + 2 == maxIterations) {
    count = maxIterations;
    return kEnds;
  }
  if (!ensure(&Gap::tBC, kKnowsBC, gap.b, gap.c)) return kNotQuiet;
  if (PointInGapTriangle(t.tBD, t.tCD, gap.tBC, p)) return enter(std::integral_constant<int32_t, 3>{});
  count = maxIterations;
  return kEnds;
}

// The count of the point within the starting gap, whose own inner circle
// counts `depth`.  The three smaller gaps (a, b, d), (a, c, d), (b, c, d) are
// tried in this order and the first whose triangle holds the point is entered
// with depth + 1, + 2 or + 3; each passes its circles on in that order, which
// fixes the next level's rounding.  The descent never returns to a level, so
// it runs as a loop over one level body, DescendLevel, whose tail every level
// passes.  On every entry depth <= maxIterations, since depth + g is reached
// only after depth, ..., depth + g - 1 were each found different from
// maxIterations: equality tests suffice and none of the sums overflows.
//
// Without a memo (kKeeps false) the descent computes every level as the
// written arithmetic does, each value when its test is first reached.  With a
// memo, level i is also written to memo->levels[i] and stays there for the
// next point.  The values of a level are what fixed sequences of operations
// make of its gap, and the gap of level i + 1 is what a fixed sequence makes
// of level i's values and the step taken there (SmallerGap); level 0's gap is
// the starting configuration of the radii, kept under their bits.  By
// induction, every value kept for level i is a function of the radii's bits
// and the steps taken at levels 0 .. i - 1, and of nothing else: not of the
// point, nor of the limit, nor of which of the level's values the point's
// tests happened to reach (each lazily computed value is kept only once
// computed, and its flag in Level::known says so).  Every call computes in the
// same floating-point environment (the exports see to that), so the same
// operations give the same bits on every call.  A new point reads a kept level
// i only when its own steps at levels 0 .. i - 1 were the kept ones (entered,
// compared at each step) under the same radii: it reads what it would
// compute.  Its tests, the limit checks and the watch for a gap entered
// again it runs itself, on those values, the watch seeing every level of its
// own descent, kept or computed.  Where its step differs from the
// kept one, or the kept levels end, the levels below are dropped and the
// descent computes and keeps the new ones; levels deeper than the memo keeps
// are computed in its spare level and kept by nobody.
//
// A level's inner radius depends on radii alone, its centre on the centres
// and that radius, and the choice of the next gap on the centre, through
// square roots and divisions.  The radii of the three smaller gaps are written
// before the choice, so that none waits for it.  Values computed for a gap not
// taken are dropped or kept unused; the counts depend only on the values of
// the gaps taken, which are those of the written arithmetic.
// False where the Bounds gave up, with the count unknown.
template <bool kKeeps, typename Bounds>
bool DescendGap(const apollo::StartingConfiguration& start, Point p, int32_t depth, int32_t maxIterations,
                ApolloMemo* memo, const Bounds& bounds, int32_t& count) {
  Descent descent{Gap{}, 0, depth, 0, kKeeps ? &memo->levels[0] : nullptr, RecurrenceWatch{}};
  if (kKeeps && memo->keptLevels > 0) {
    // The kept levels, until the point parts from them; the computed ones
    // follow, and a descent never goes back from those, which no point before
    // reached.  The kept levels' values come from the records, and the gap of
    // a computed level is assigned only when the walk ends, so that no
    // register carries it through the walk.
    for (;;) {
      const NextLevel next = DescendLevel<true, true>(descent, p, maxIterations, memo, bounds, count);
      if (next == kEnds) return true;
      if (next == kNotQuiet) return false;
      if (next == kNextComputed) break;
    }
  } else {
    descent.gap = Gap{{}, {}, {}, start.firstRadius, start.circle1, start.circle2, start.circle3, start.curvatures};
  }
  for (;;) {
    const NextLevel next = DescendLevel<kKeeps, false>(descent, p, maxIterations, memo, bounds, count);
    if (next == kEnds) return true;
    if (next == kNotQuiet) return false;
  }
}

template <bool kKeeps, typename Bounds>
bool CountInPacking(const apollo::StartingConfiguration& start, Point p, int32_t maxIterations, ApolloMemo* memo,
                    const Bounds& bounds, int32_t& count) {
  if (IsInside(start.circle1, p)) {
    count = maxIterations > 0 ? 0 : maxIterations;
  } else if (IsInside(start.circle2, p)) {
    count = maxIterations > 1 ? 1 : maxIterations;
  } else if (IsInside(start.circle3, p)) {
    count = maxIterations > 2 ? 2 : maxIterations;
  } else if (maxIterations <= 3) {
    count = maxIterations;
  } else {
    return DescendGap<kKeeps>(start, p, 3, maxIterations, memo, bounds, count);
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
  // parts: the radius depends on the radii alone, which the moved circles
  // keep, so the descent's first inner circle has this radius too.
  const Circle start1{0.0, 0.0, r1}, start2{s12, 0.0, r2}, start3{x3, y3, r3};
  const GapCurvatures curvatures = CurvaturesOf(start1, start2, start3);
  const double firstRadius = InnerTangentRadius(curvatures);
  const Circle first = InnerTangentCircleOfRadius(start1, start2, start3, firstRadius);

  const Circle circle1{-first.x, -first.y, r1};
  const Circle circle2{s12 - first.x, -first.y, r2};
  const Circle circle3{x3 - first.x, y3 - first.y, r3};
  return apollo::StartingConfiguration{circle1, circle2, circle3, curvatures, firstRadius};
}

// A radius within quiet_descent's bounds, by its bits, which may be those of a
// NaN: a positive double's bits order as its values do, and those of
// negative numbers and NaNs lie outside the range.
bool IsQuietRadiusBits(double r) {
  const uint64_t bits = std::bit_cast<uint64_t>(r);
  return bits >= std::bit_cast<uint64_t>(quiet_descent::kSmallestRadius) &&
         bits <= std::bit_cast<uint64_t>(quiet_descent::kLargestRadius);
}

// Whether the starting configuration lies within quiet_descent's bounds, by
// bits alone: computed in any thread, it may hold NaNs.
bool IsQuietCircleBits(Circle circle) {
  return IsQuietRadiusBits(circle.radius) && MagnitudeBelowPowerOfTwo<64>(circle.x) &&
         MagnitudeBelowPowerOfTwo<64>(circle.y);
}

bool IsQuietStart(const apollo::StartingConfiguration& start) {
  return IsQuietRadiusBits(start.firstRadius) && IsQuietCircleBits(start.circle1) &&
         IsQuietCircleBits(start.circle2) && IsQuietCircleBits(start.circle3);
}

// QuietDescent: the count of CountWithMemo<true> for a thread whose MXCSR
// rounds to nearest without flush-to-zero or denormals-are-zero and unmasks
// any of invalid, division by zero and overflow.  It raises none of those
// three, or gives up (returns false) before the first operation that could,
// leaving the memo as the next point may read it.  The rounding is that of
// the default environment, so every value and count it computes is the one
// computed there.
//
// Why nothing raises.  Say a value is in bounds where quiet_descent.h's test
// holds of it: a coordinate below 2^64 in magnitude, a radius in
// [2^-400, 2^62].  The descent starts only where the point's coordinates and
// the starting configuration's centres and radii (the first inner radius
// among them) are in bounds, tested on their bits.  Every circle, inner
// radius and tangency point that a level reads is in bounds: the starting
// gap's, or tested where it was computed and before it was kept, by this
// call or, while memo->levelsQuiet holds, by an earlier quiet one (a level's
// inner radius at the top of the level, before anything is kept).  Every
// curvature of a gap is 1 / r or 1 / (r r') of in-bounds radii (CurvaturesOf,
// SmallerGap): in [2^-62, 2^400] or [2^-124, 2^800].  Then every operand is
// finite, and every result is finite and below 2^1000:
//  - the inner circle (PlaceInnerTangentCircle): (r + r1)^2 <= 2^126 and the
//    squares of coordinates < 2^128, so a2, a3 < 2^131; their products with
//    differences of coordinates (< 2^65) < 2^196; y's numerator < 2^197 and
//    divisor < 2^132, which is tested to be at least 2^-800 in magnitude, so
//    |y| < 2^997; y is then tested in bounds, so x's numerator is < 2^132,
//    and with its divisor tested, |x| < 2^932; x is then tested in bounds.
//  - IsInside: differences < 2^65, squares and their sum < 2^131, r^2 <= 2^124.
//  - a tangency point: differences < 2^65, the square root of a sum of
//    squares < 2^66, which is tested to be at least 2^-800, so the scale
//    radius / distance < 2^862 and the point's coordinates < 2^928; they are
//    then tested in bounds.
//  - the smaller gaps' curvatures: 1 / d.radius in [2^-62, 2^400], and
//    1 / (d.radius r) of a product in [2^-800, 2^124]; InnerTangentRadius
//    adds three curvatures (< 2^402), takes the square root of a positive sum
//    below 2^802, and divides 1 by a sum in [2^-62, 2^403]: a positive radius
//    of at most 2^62, tested where a level takes it as its inner radius.
//  - PointInGapTriangle: differences < 2^65, products < 2^130, the cross
//    products < 2^131, their products < 2^264.
// Every bound is a power of two and rounding is monotone, so rounded results
// keep within them.  So no operand is infinite or NaN and no operation, no
// ordered comparison included, raises invalid; no divisor is zero; nothing
// overflows.  Underflow and inexact are masked here as in the default state
// and deliver their default results.  The tests compare finite values only.
// The count in the default environment (the Note descent) keeps whatever it
// computes.  By the same induction, its first value out of bounds is one
// that a check finds so, and that check clears memo->levelsQuiet; a quiet
// descent that finds it clear drops the kept levels before it sets it again,
// and new radii, with nothing kept, set it too.  So while the start is in
// bounds and memo->levelsQuiet is set, every kept value is in bounds.  (With
// the start out of bounds the kept values may be anything, but no quiet
// descent reads them: it gives up on that start.)

// With a memo, the starting configuration is computed once for each change of
// the radii's bits: 0 and -0 are equal radii that make different packings, and
// a NaN radius, equal to nothing, still finds its own configuration again.  A
// function of its own, so that the count without a memo keeps its compact
// code.  A quiet count (kQuiet) gives up on radii whose configuration it does
// not hold, since the configuration's arithmetic has no proof.  The count in
// the default environment checks the same bounds, to note where it leaves
// them; its descent then also has the shape of the quiet one, which GCC
// compiles with fewer stalls on the values it spills and reloads than the
// unchecked shape: with the checks, it is the faster of the two
// (bench/README.md).
template <bool kQuiet>
[[gnu::noinline]] bool CountWithMemo(Point p, int32_t maxIterations, ApolloRadii radii, ApolloMemo* memo,
                                     int32_t& count) {
  const uint64_t bits1 = std::bit_cast<uint64_t>(radii.radius1);
  const uint64_t bits2 = std::bit_cast<uint64_t>(radii.radius2);
  const uint64_t bits3 = std::bit_cast<uint64_t>(radii.radius3);
  if (memo->startKnown == 0 || memo->radiusBits[0] != bits1 || memo->radiusBits[1] != bits2 ||
      memo->radiusBits[2] != bits3) {
    if (kQuiet) return false;
    memo->start = StartingConfigurationOf(radii);
    memo->radiusBits[0] = bits1;
    memo->radiusBits[1] = bits2;
    memo->radiusBits[2] = bits3;
    memo->startKnown = 1;
    memo->startQuiet = IsQuietStart(memo->start);
    memo->keptLevels = 0;
    memo->levelsQuiet = 1;
  }
  if constexpr (kQuiet) {
    if (memo->startQuiet == 0 || !MagnitudeBelowPowerOfTwo<64>(p.x) || !MagnitudeBelowPowerOfTwo<64>(p.y)) {
      return false;
    }
    if (memo->levelsQuiet == 0) {
      memo->keptLevels = 0;
      memo->levelsQuiet = 1;
    }
    return CountInPacking<true>(memo->start, p, maxIterations, memo, quiet_descent::GiveUp{}, count);
  } else {
    return CountInPacking<true>(memo->start, p, maxIterations, memo, quiet_descent::Note{&memo->levelsQuiet}, count);
  }
}

}  // namespace

// Without a memo, the starting configuration is computed afresh for every
// point.
int32_t CalcApolloCircles(double pointX, double pointY, int32_t maxIterations, ApolloRadii radii, ApolloMemo* memo) {
  const Point p{pointX, pointY};
  int32_t count;
  if (memo != nullptr) {
    CountWithMemo<false>(p, maxIterations, radii, memo, count);
  } else {
    CountInPacking<false>(StartingConfigurationOf(radii), p, maxIterations, nullptr, quiet_descent::Unchecked{},
                          count);
  }
  return count;
}

bool CalcApolloCirclesQuietly(double pointX, double pointY, int32_t maxIterations, ApolloRadii radii,
                              ApolloMemo* memo, int32_t& count) {
  return memo != nullptr && CountWithMemo<true>(Point{pointX, pointY}, maxIterations, radii, memo, count);
}

}  // namespace tessellum
