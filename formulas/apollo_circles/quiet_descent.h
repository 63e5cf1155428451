// The bounds within which a level of Apollo Circles' descent is quiet: its
// arithmetic raises none of the invalid-operation, division-by-zero and
// overflow exceptions (lemmas C8 to C16 below).  A descent that checks them
// runs in a host thread that unmasks those three, as current Delphi runtimes
// do, with nothing switched, and gives up before the first operation that the
// bounds do not cover.
//
// Each test is an ordered comparison, which itself raises invalid for a NaN:
// it is asked only of values that the lemmas show finite.
//
// The lemmas.  The thread's MXCSR rounds to nearest, without flush-to-zero or
// denormals-are-zero; underflow, inexact and denormal operand are masked.  A
// value is "in bounds" where its test below holds of it: a coordinate with
// |v| < kCoordinateBound = 2^64 (IsCoordinate), a radius with
// kSmallestRadius = 2^-400 <= r <= kLargestRadius = 2^62 (IsRadius), a
// divisor with |v| >= kSmallestDivisor = 2^-800 (IsDivisor).  Each bound
// below is a power of two and rounding is monotone, so a rounded result keeps
// within the bound its exact value keeps within.  The bounds of C9 to C14
// are in magnitude and each is checked by Gappa (proofs/apollo_circles/,
// named by the lemmas), from the code's operations in its order and the
// constants above; the glue, which check establishes which hypothesis (C8),
// the induction over levels (C8, C16) and the conclusion (C15), is logic and
// stays here, tested by tests/quiet_descent_test.cpp (each check found to
// give up first) and the differential test's count in a thread that traps.
//
// C8 (what a level reads).  A quiet descent starts only where the point's
//   coordinates and the starting configuration's centres and radii (the first
//   inner radius among them) are in bounds, tested on their bits (lemma C7).
//   Every circle, inner radius and tangency point that a level then reads is
//   in bounds: the starting gap's, or tested where it was computed and before
//   it was kept (lemmas C10, C12), by this call or, while memo->levelsQuiet
//   holds, by an earlier quiet one (lemma C16); a level's inner radius, which
//   lemma C13 bounds only from above, is tested at the top of the level,
//   before anything is kept.
// C9 (curvatures).  Every curvature of a gap is 1 / r or 1 / (r r') of radii
//   in bounds (CurvaturesOf, and lemma C13 for the smaller gaps): in
//   [2^-62, 2^400] or [2^-124, 2^800] (C9_curvatures.g).
// C10 (the inner circle, PlaceInnerTangentCircle).  Hypotheses: the three
//   circles' coordinates in (-2^64, 2^64), their radii and r in
//   [2^-400, 2^62].  Then r + ri <= 2^63, di = (r + ri)^2 <= 2^126, the
//   squares of coordinates <= 2^128, so |a2|, |a3| <= 2^130; the differences
//   of coordinates <= 2^65, the products a2 (x3 - x1), a3 (x2 - x1) <= 2^195,
//   y's numerator <= 2^196; y's divisor 2 ((y2 - y1)(x3 - x1) - (y3 - y1)
//   (x2 - x1)) <= 2^132, tested to be at least kSmallestDivisor in magnitude,
//   so |y| <= 2^996.  y is then tested to be a coordinate, so
//   |2 (y (yi - y1))| <= 2^130 and x's numerator <= 2^131; its divisor
//   2 (xi - x1) <= 2^66 is tested, so |x| <= 2^931; x is then tested to be a
//   coordinate (C10_inner_circle.g, for x by circle 2's equation and by 3's).
// C11 (IsInside).  Hypotheses: a circle and the point in bounds.  The
//   differences <= 2^65, their squares <= 2^130 and their sum <= 2^131;
//   r^2 <= 2^124 (C11_is_inside.g).
// C12 (a tangency point, TangencyPoint and each lane of TangencyPointPair).
//   Hypotheses: both circles in bounds.  The differences e <= 2^65, the sum
//   of their squares <= 2^131, its square root, the distance, <= 2^65.5; the
//   distance is tested to be at least kSmallestDivisor.  Being the rounded
//   square root of a double, a distance is 0 or at least 2^-537, the square
//   root of the smallest subnormal: the test is that it is not 0.  So the
//   scale s = radius / distance <= 2^599, s e <= 2^664 and the point's
//   coordinates <= 2^664; they are then tested to be coordinates
//   (C12_tangency_point.g).
// C13 (the smaller gaps' curvatures and radii).  Hypotheses: d's radius and
//   the gap's radii in bounds, its curvatures as lemma C9 says.  1 / d.radius
//   lies in [2^-62, 2^400]; a product d.radius r in [2^-800, 2^124], so its
//   reciprocal in [2^-124, 2^800].  InnerTangentRadius adds three curvatures
//   (< 2^402), takes the square root of a positive sum of three products
//   (<= 2^802), and divides 1 by a sum in [2^-60, 2^403]: a radius in
//   [2^-403, 2^60], positive and finite, tested where a level takes it as its
//   inner radius (lemma C8), where only its lower bound can fail
//   (C13_smaller_gaps.g).
// C14 (PointInGapTriangle).  Hypotheses: the three corners and the point in
//   bounds.  The differences <= 2^65, their products <= 2^130, the cross
//   products cu, cv, cw <= 2^131, cv - cu <= 2^131 (the difference of two
//   cross products with an edge in common), (cv - cu) + cw <= 2^132, and the
//   products of each with cv <= 2^263 (C14_gap_triangle.g).
// C15 (nothing raises).  By lemmas C8 to C14 every operand of a quiet level
//   is finite and every result finite and at most 2^996 in magnitude: no
//   operation, no ordered comparison included, raises invalid; no divisor is
//   zero; nothing overflows.  Underflow and inexact are masked, as in the
//   default state, and deliver their default results, and the rounding is
//   the default's: every value and count is the one computed there.
// C16 (the memo's levels stay in bounds).  The count in the default
//   environment (Note) computes on past the bounds and keeps whatever it
//   computes; by the induction of lemma C8, its first value out of bounds is
//   one that a check finds so, and that check clears memo->levelsQuiet.  A
//   quiet descent that finds it clear drops the kept levels before it sets it
//   again, and new radii, with nothing kept, set it too.  So while the start
//   is in bounds and memo->levelsQuiet is set, every kept value is in bounds.
//   With the start out of bounds the kept values may be anything, but no
//   quiet descent reads them: it gives up on that start (lemma C7).
#pragma once

#include "strict_double.h"

#include <bit>
#include <cstdint>

#include <emmintrin.h>

namespace tessellum::quiet_descent {

inline constexpr double kCoordinateBound = 0x1p64;
inline constexpr double kSmallestRadius = 0x1p-400;
inline constexpr double kLargestRadius = 0x1p62;
// The divisors that the radii do not bound from below: the determinant and
// the difference of the inner circle's centre (lemma C10), and the distance of
// two centres in a tangency point (lemma C12).
inline constexpr double kSmallestDivisor = 0x1p-800;

// The bounds policies: what a descent does where a value it computes leaves
// the bounds, or a divisor falls below its bound.  GivesUpUnless(inBounds)
// answers whether to give up there, before the operation that the bounds no
// longer cover.
//  - Unchecked: checks nothing (the test, a pure expression, compiles away).
//  - GiveUp: gives up, in a thread where the operation might trap.
//  - Note: notes it in *inBounds (sets it to 0) and computes on, in a thread
//    where nothing traps, for a memo whose kept values a later GiveUp
//    descent may read only while they are all within the bounds (lemma C16).
struct Unchecked {
  [[gnu::always_inline]] static bool GivesUpUnless(bool) { return false; }
};

// A quiet count gives up only on new radii, and its descent only where the
// packing leaves the bounds: a view's points almost never.  So each test is
// marked unlikely: without the mark GCC keeps the
// give-up exits in the hot path and calls the tangency points out of line,
// where the default state's descent has them inline.
struct GiveUp {
  [[gnu::always_inline]] static bool GivesUpUnless(bool inBounds) { return __builtin_expect(!inBounds, 0); }
};

struct Note {
  uint32_t* inBounds;
  [[gnu::always_inline]] bool GivesUpUnless(bool valueInBounds) const {
    if (!valueInBounds) *inBounds = 0;
    return false;
  }
};

inline bool IsCoordinate(double v) { return AbsoluteValue(v) < kCoordinateBound; }

inline bool IsRadius(double r) { return r >= kSmallestRadius && r <= kLargestRadius; }

inline bool IsDivisor(double v) { return AbsoluteValue(v) >= kSmallestDivisor; }

// IsRadius by the bits alone, for a value that may be a NaN, which an ordered
// comparison would raise invalid for (lemma C7): a positive double's bits
// order as its values do, and those of negative numbers and NaNs lie above.
inline bool IsRadiusByBits(double r) {
  const uint64_t bits = std::bit_cast<uint64_t>(r);
  return bits >= std::bit_cast<uint64_t>(kSmallestRadius) && bits <= std::bit_cast<uint64_t>(kLargestRadius);
}

// Both lanes: IsDivisor of each distance (a distance is not negative), and
// IsCoordinate of each x and y.
inline bool AreDivisors(__m128d distances) {
  return _mm_movemask_pd(_mm_cmpge_pd(distances, _mm_set1_pd(kSmallestDivisor))) == 3;
}

inline bool AreCoordinates(__m128d xs, __m128d ys) {
  const __m128d allButSign = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m128d bound = _mm_set1_pd(kCoordinateBound);
  const __m128d xsWithin = _mm_cmplt_pd(_mm_and_pd(xs, allButSign), bound);
  const __m128d ysWithin = _mm_cmplt_pd(_mm_and_pd(ys, allButSign), bound);
  return _mm_movemask_pd(_mm_and_pd(xsWithin, ysWithin)) == 3;
}

}  // namespace tessellum::quiet_descent
