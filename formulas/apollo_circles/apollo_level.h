// One level of Apollo Circles' descent as a value: the gap the level is in,
// its inner circle d, d's tangency points with the gap's circles and what the
// three smaller gaps are built from, and the level's tests of a point, in the
// written arithmetic and its order (DescendLevel, which reads beside the
// written DescendGap line for line).  A level is computed once per path and
// kept in a record, so its later values are computed where a test first
// needs them and kept in that record for every point that follows the same
// path, a caller's memo (ApolloMemo, below).  Kept boxes (apollo_boxes.cpp)
// ask the same tests of the corners of a box, with the same operations on
// the same operands.
//
// C4 (what a gap hands on).  The smaller gap (a, b, d), (a, c, d) or
//   (b, c, d) takes from its level its circles' curvatures and their
//   products, its inner radius and its three tangency points; computed again
//   from its circles, each would have the same bits, being the same
//   operations on the same operands in the same order (lemma T1): in
//   (a, c, d) the second-by-first product, of c's and a's radii, is the old
//   third-by-first, in (b, c, d) that of c's and b's the old third-by-second,
//   and the products with d's radius are those that the level computes as
//   d's by a's, b's and c's.  The starting gap's tangency points come with the
//   starting configuration, computed by TangencyPoint from its circles.
// C5 (the pair of tangency points).  TangencyPointPair(a, b, d) gives the
//   bits of TangencyPoint(a, d) and TangencyPoint(b, d): each lane of an SSE2
//   subtraction, product, sum, square root and division rounds as the scalar
//   SSE2 operation on the same operands, under the same MXCSR.
#pragma once

#include "strict_double.h"

#include <bit>
#include <cstdint>

#include <emmintrin.h>

#include "take_up/kept_path.h"
#include "tangent_circle.h"

namespace tessellum::apollo {

using take_up::BasicPoint;
using take_up::Point;

// Bit for bit, so that NaN fields and signed zeros compare as the values they
// are.  Field by field as integers rather than by memcmp, which GCC expands
// into 16-byte loads of a circle just stored as three doubles; the radius
// first, the field in which the circles of a descent differ most often.
inline bool SameBits(Circle first, Circle second) {
  return std::bit_cast<uint64_t>(first.radius) == std::bit_cast<uint64_t>(second.radius) &&
         std::bit_cast<uint64_t>(first.x) == std::bit_cast<uint64_t>(second.x) &&
         std::bit_cast<uint64_t>(first.y) == std::bit_cast<uint64_t>(second.y);
}

// The squared distance of p from the circle's centre, in the written order,
// as IsInside and the kept boxes' room estimates compute it.
template <typename Number>
Number SquaredDistance(BasicCircle<Number> circle, BasicPoint<Number> p) {
  const Number dx = circle.x - p.x;
  const Number dy = circle.y - p.y;
  return dx * dx + dy * dy;
}

// Strict: a point at exactly the radius is outside, and any NaN fails.
template <typename Number>
bool IsInside(BasicCircle<Number> circle, BasicPoint<Number> p) {
  return circle.radius * circle.radius > SquaredDistance(circle, p);
}

// The point of the rim of `on` that faces the centre of `from`; where the two
// circles touch, the point where they meet.
inline Point TangencyPoint(Circle from, Circle on) {
  const double ex = from.x - on.x;
  const double ey = from.y - on.y;
  const double s = on.radius / std::sqrt(ex * ex + ey * ey);
  return Point{s * ex + on.x, s * ey + on.y};
}

// TangencyPoint(first, on) and TangencyPoint(second, on) together, as SSE2
// pairs (lemma C5): the two points of a level's first test then share one
// square root and one division, which would otherwise wait for each other at
// the divider on the way to that test.
inline void TangencyPointPair(Circle first, Circle second, Circle on, Point& ofFirst, Point& ofSecond) {
  const __m128d onX = _mm_set1_pd(on.x);
  const __m128d onY = _mm_set1_pd(on.y);
  const __m128d ex = _mm_sub_pd(_mm_setr_pd(first.x, second.x), onX);
  const __m128d ey = _mm_sub_pd(_mm_setr_pd(first.y, second.y), onY);
  const __m128d distances = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey)));
  const __m128d s = _mm_div_pd(_mm_set1_pd(on.radius), distances);
  const __m128d xs = _mm_add_pd(_mm_mul_pd(s, ex), onX);
  const __m128d ys = _mm_add_pd(_mm_mul_pd(s, ey), onY);
  ofFirst = Point{_mm_cvtsd_f64(xs), _mm_cvtsd_f64(ys)};
  ofSecond = Point{_mm_cvtsd_f64(_mm_unpackhi_pd(xs, xs)), _mm_cvtsd_f64(_mm_unpackhi_pd(ys, ys))};
}

// A straight triangle p1 p2 p3 by what its test computes from its corners
// alone: the edges from p1 and their cross product cv.
template <typename Number>
struct BasicGapTriangle {
  BasicPoint<Number> p1;
  Number edge2X;  // p2 - p1
  Number edge2Y;
  Number edge3X;  // p3 - p1
  Number edge3Y;
  Number cv;
};
using GapTriangle = BasicGapTriangle<double>;

template <typename Number>
BasicGapTriangle<Number> GapTriangleOf(BasicPoint<Number> p1, BasicPoint<Number> p2, BasicPoint<Number> p3) {
  const Number edge2X = p2.x - p1.x;
  const Number edge2Y = p2.y - p1.y;
  const Number edge3X = p3.x - p1.x;
  const Number edge3Y = p3.y - p1.y;
  return BasicGapTriangle<Number>{p1, edge2X, edge2Y, edge3X, edge3Y, edge3Y * edge2X - edge3X * edge2Y};
}

// The cross products of the point with the edges from p1: cu with p2 - p1,
// cw with p3 - p1.
template <typename Number>
Number CrossU(const BasicGapTriangle<Number>& t, BasicPoint<Number> p) {
  return (p.y - t.p1.y) * t.edge2X - (p.x - t.p1.x) * t.edge2Y;
}
template <typename Number>
Number CrossW(const BasicGapTriangle<Number>& t, BasicPoint<Number> p) {
  return (p.y - t.p1.y) * t.edge3X - (p.x - t.p1.x) * t.edge3Y;
}

// The three sides' tests: the point on the same side of each edge as the
// opposite corner.
template <typename Number>
bool HoldsBySides(Number cu, Number cv, Number cw) {
  return cu * cv > 0.0 && cw * cv < 0.0 && ((cv - cu) + cw) * cv > 0.0;
}

// Whether the point lies strictly inside the straight triangle p1 p2 p3: an
// edge, a corner, a degenerate triangle (cv == 0) and any NaN give false.
inline bool PointInGapTriangle(Point p1, Point p2, Point p3, Point p) {
  const GapTriangle t = GapTriangleOf(p1, p2, p3);
  return HoldsBySides(CrossU(t, p), t.cv, CrossW(t, p));
}

// A gap of the descent: its three circles in order, and what the gap before
// computed from them (lemma C4): their curvatures, the radius of the gap's
// inner circle, and the tangency points of its circles with one another.
struct Gap {
  Circle a;
  Circle b;
  Circle c;
  GapCurvatures curvatures;
  double innerRadius;
  Point tAB;  // TangencyPoint(a, b), (a, c) and (b, c)
  Point tAC;
  Point tBC;
};

// What a level hands its three smaller gaps beyond its own values: d's
// curvature and its products with a's, b's and c's radii, and the smaller
// gaps' inner radii.
struct SmallerGapCurvatures {
  double kD;  // 1 / d.radius, and 1 / (d.radius * a.radius) ... c.radius
  double kDA;
  double kDB;
  double kDC;
  double rABD;  // the inner radii of (a, b, d), (a, c, d) and (b, c, d)
  double rACD;
  double rBCD;
};

// The level's values that a point's tests reach only past the first ones.
enum LevelParts : uint32_t {
  kKnowsFirstPair = 1u << 0,  // tAD and tBD, and the smaller gaps' curvatures
  kKnowsCD = 1u << 1,         // tCD
};

// One level: its gap, its inner circle d, and d's tangency points tAD, tBD,
// tCD with the gap's circles a, b, c, each known once `known` says so; the
// count a point has on entering the level; and the smaller gap (1, 2 or 3)
// that the path kept through it entered, or 0 where it ended here.
struct Level {
  Gap gap;
  Circle d;
  Point tAD;
  Point tBD;
  Point tCD;
  SmallerGapCurvatures smaller;
  uint32_t known;
  int32_t depth;
  int32_t entered;
};

// The level of `gap` at count `depth`: its inner circle from the radius that
// the gap before computed, as the one expression would (lemma T1), and
// nothing else yet.  The circle is computed from `gap` itself, whose values
// may still be in registers, not from the record just written.
[[gnu::always_inline]] inline void OpenLevel(Level& level, const Gap& gap, int32_t depth) {
  level.d = InnerTangentCircleOfRadius(gap.a, gap.b, gap.c, gap.innerRadius);
  level.gap = gap;
  level.known = 0;
  level.depth = depth;
  level.entered = 0;
}

// tAD and tBD, and with them the three smaller gaps' curvatures and inner
// radii, computed together before the choice of the next gap so that none
// waits for it.
[[gnu::always_inline]] inline void ComputeFirstPair(Level& level) {
  const Gap& gap = level.gap;
  const Circle d = level.d;
  TangencyPointPair(gap.a, gap.b, d, level.tAD, level.tBD);
  const GapCurvatures& k = gap.curvatures;
  const double kD = 1.0 / d.radius;
  const double kDA = 1.0 / (d.radius * gap.a.radius);
  const double kDB = 1.0 / (d.radius * gap.b.radius);
  const double kDC = 1.0 / (d.radius * gap.c.radius);
  const double rABD = InnerTangentRadius(GapCurvatures{k.first, k.second, kD, kDA, k.secondFirst, kDB});
  const double rACD = InnerTangentRadius(GapCurvatures{k.first, k.third, kD, kDA, k.thirdFirst, kDC});
  const double rBCD = InnerTangentRadius(GapCurvatures{k.second, k.third, kD, kDB, k.thirdSecond, kDC});
  level.smaller = SmallerGapCurvatures{kD, kDA, kDB, kDC, rABD, rACD, rBCD};
  level.known |= kKnowsFirstPair;
}

// Where a level sends a point: into the smaller gap 1, 2 or 3, or nowhere,
// the point lying inside the level's inner circle or the count reaching the
// limit.
inline constexpr int32_t kEndsInside = 0;
inline constexpr int32_t kEndsAtTheLimit = -1;

// The written level, for a point with the count level.depth: its inner
// circle's test, and the three smaller gaps' triangle tests in their order,
// each value computed where a test first needs it unless the level holds it
// already; its limit tests are equality tests (lemma C1).  Returns the
// smaller gap entered, or where the descent ends: inside d, with the count
// level.depth, or at the limit, with the count maxIterations.
[[gnu::always_inline]] inline int32_t DescendLevel(Level& level, Point p, int32_t maxIterations) {
  const int32_t depth = level.depth;
  if (IsInside(level.d, p)) return kEndsInside;
  if (depth == maxIterations) return kEndsAtTheLimit;

  if ((level.known & kKnowsFirstPair) == 0) ComputeFirstPair(level);
  if (PointInGapTriangle(level.tAD, level.tBD, level.gap.tAB, p)) return 1;
  if (depth + 1 == maxIterations) return kEndsAtTheLimit;

  if ((level.known & kKnowsCD) == 0) {
    level.tCD = TangencyPoint(level.gap.c, level.d);
    level.known |= kKnowsCD;
  }
  if (PointInGapTriangle(level.tAD, level.tCD, level.gap.tAC, p)) return 2;
  if (depth + 2 == maxIterations) return kEndsAtTheLimit;

  if (PointInGapTriangle(level.tBD, level.tCD, level.gap.tBC, p)) return 3;
  return kEndsAtTheLimit;
}

// The smaller gap `step` of a level that the point has entered: (a, b, d),
// (a, c, d) or (b, c, d).  Each keeps two circles in their order and puts d
// third: its first, second and second-by-first curvatures are the level's
// for those two circles, d's curvature and its products with them the
// level's new ones, and its tangency points the old pair's and the two of d
// with them (lemma C4).
[[gnu::always_inline]] inline Gap SmallerGap(const Level& level, int32_t step) {
  const Gap& gap = level.gap;
  const GapCurvatures& k = gap.curvatures;
  const SmallerGapCurvatures& n = level.smaller;
  const Circle d = level.d;
  if (step == 1) {
    return Gap{gap.a, gap.b, d, GapCurvatures{k.first, k.second, n.kD, n.kDA, k.secondFirst, n.kDB},
               n.rABD, gap.tAB, level.tAD, level.tBD};
  }
  if (step == 2) {
    return Gap{gap.a, gap.c, d, GapCurvatures{k.first, k.third, n.kD, n.kDA, k.thirdFirst, n.kDC},
               n.rACD, gap.tAC, level.tAD, level.tCD};
  }
  return Gap{gap.b, gap.c, d, GapCurvatures{k.second, k.third, n.kD, n.kDB, k.thirdSecond, n.kDC},
             n.rBCD, gap.tBC, level.tBD, level.tCD};
}

// The levels of a kept path (take_up/kept_path.h) and their boxes' checks,
// lemma C18 (apollo_boxes.cpp).  Deep zooms share 20 to 40 levels between
// neighbouring points, a descent within a limit of 1000 (the limit deep
// views are drawn with) takes at most 997 levels, which the window of 1024
// holds whole, and in the cusp where two circles touch, neighbouring points
// share all of them; a deeper descent keeps its deepest 1024 levels, and
// checkpoints above them.
struct PathLevels {
  using Level = apollo::Level;
  static constexpr int32_t kLevels = 1024;
  // The radii a box is built from lie at most this far from zero (lemma
  // C18 (3)).
  static constexpr double kBoxLargestRadius = 0x1p62;
  static bool BuildBox(const Level& level, Point p, Point last, take_up::Box& box);
  static bool BuildEndBox(const Level& level, Point p, Point last, take_up::Box& box);
  static bool Follows(const Level& next, const Level& level) { return SameBits(next.gap.c, level.d); }
  static bool EndsInside(const Level& level, Point q) { return IsInside(level.d, q); }
};

using KeptPath = take_up::KeptPath<PathLevels>;

}  // namespace tessellum::apollo

namespace tessellum {

// What the Apollo Circles points of one caller leave for the next point of
// the same caller: the starting gap of the radii whose bits radiusBits holds,
// when startKnown is not 0, and the path of the last descent from it.  A
// fixed-size record with no pointers, which knows nothing of threads: whoever
// owns one hands it to CalcApolloCircles and must not hand the same one to
// two calls at once.  A memo whose bytes are all zero knows nothing, and
// every state that the count leaves a memo in holds only values that
// computing them again would give (lemma C6), so a memo needs no reset when
// its caller, its radii or its limit change; only one that a call left half
// written (its thread killed in the middle of a point) must be emptied again
// (Forget, formulas.h).
struct ApolloMemo {
  uint64_t radiusBits[3];
  uint32_t startKnown;
  apollo::Gap start;
  apollo::KeptPath path;
};

}  // namespace tessellum
