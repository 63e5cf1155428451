// Four Circles.
//
// Method: the unit circle holds four circles of radius k, each touching it
// from inside and its two neighbours; each of those holds four of radius
// k * k, and so on.  Only the inner circle in the point's own quadrant can
// hold it, so each level moves the point to the centre (e, e) of that circle
// and folds it into the first quadrant about it.  The level is the written
// one; the point is kept as an SSE2 pair (x, y), so that one operation moves
// both coordinates (lemma F2), and two levels are tested per pass, with one
// comparison of pairs and one check of the limit (lemma F4).
//
// Lemmas (F1 is numeric, checked by a proof in proofs/four_circles/ named by
// its number, run by the test command with the code's constant; F2 to F4 are
// rules of IEEE 754 arithmetic and of the loop's counting, which the tests
// check):
//
// F1 (the ratio).  k = fl(fl(sqrt(2)) - 1) is 0x3FDA827999FCEF34
//    (0.41421356237309515).  The double nearest to sqrt(2) - 1 is
//    0x3FDA827999FCEF32 (0.41421356237309503), two units in the last place
//    below it: sqrt(2) - 1 = 0.41421356237309504880..., which lies 1.4e-17
//    above ...EF32 and 9.7e-17 below ...EF34.  The counts are those of ...EF34.
//    (Checked: F1_ratio.sollya, with k from four_circles_ratio.h.)
//
// F2 (pairs).  An SSE2 pair operation (mulpd, subpd, addpd, cmplepd) rounds
//    each lane as the scalar operation does, under the same MXCSR, and
//    clearing the sign bit (andnpd with -0.0) is the absolute value.  So a
//    pair computes both coordinates' written operations, bit for bit.
//
// F3 (squares).  fl(d * d) = fl((-d) * (-d)): rounding to nearest is
//    symmetric, so the square of |X - e| is the square of X - e, and a
//    level's test may square the difference before its absolute value.
//
// F4 (two levels per pass).  With maxIterations > 0 and `remaining` levels
//    left before the limit, remaining >= 1 at the start of every pass: the
//    written loop would test the pass's first level.  If it fails, the
//    result is the levels passed, maxIterations - remaining.  If it passes
//    and the second fails, the result is one more, which is maxIterations
//    where the first level reached the limit, as the written loop returns.
//    If both pass, remaining - 2 <= 0 means the limit was reached at one of
//    them.  The second level computed past the limit changes no count.
//    remaining only decreases from maxIterations and stops at -1 or more,
//    so it cannot overflow.
#include "strict_double.h"

#include "formulas.h"
#include "four_circles_ratio.h"

namespace tessellum {

namespace {

// What one level leaves for its test: the radius e of its circles, and the
// squares of the point's differences from their centre, in both lanes.
struct Level {
  __m128d radius;
  __m128d squares;
};

// One level, as written: e <- e * k; X <- |X - e|, Y <- |Y - e| (lemma F2);
// and the squares X * X, Y * Y of its test, taken of the differences (lemma
// F3).  The radius e is kept in both lanes, so that it subtracts from both
// coordinates as it is.
[[gnu::always_inline]] inline Level NextLevel(__m128d& point, __m128d& e, __m128d ratio) {
  const __m128d signBits = _mm_set1_pd(-0.0);
  e = _mm_mul_pd(e, ratio);
  const __m128d delta = _mm_sub_pd(point, e);
  point = _mm_andnot_pd(signBits, delta);
  return Level{e, _mm_mul_pd(delta, delta)};
}

// Each level's test e * e >= X * X + Y * Y for two levels at once: bit 0 is
// set where the first level passes, bit 1 where the second does.  Circles are
// closed, and a NaN sum fails.
[[gnu::always_inline]] inline int PassedLevels(Level first, Level second) {
  const __m128d distances = _mm_add_pd(_mm_unpacklo_pd(first.squares, second.squares),
                                       _mm_unpackhi_pd(first.squares, second.squares));
  const __m128d radii = _mm_unpacklo_pd(first.radius, second.radius);
  return _mm_movemask_pd(_mm_cmple_pd(distances, _mm_mul_pd(radii, radii)));
}

}  // namespace

int32_t CalcFourCircles(double pointX, double pointY, int32_t maxIterations) {
  const double k = FourCirclesRatio();  // lemma F1

  const __m128d signBits = _mm_set1_pd(-0.0);
  __m128d point = _mm_andnot_pd(signBits, _mm_setr_pd(pointX, pointY));
  const double x = _mm_cvtsd_f64(point);
  const double y = _mm_cvtsd_f64(_mm_unpackhi_pd(point, point));
  // Strictly greater: the unit circle itself, and NaN, go on.
  if (x * x + y * y > 1.0) return maxIterations;
  if (maxIterations <= 0) return maxIterations;

  // The result is the number of levels passed before the first that fails,
  // or maxIterations if that is not less, two levels per pass (lemma F4).
  const __m128d ratio = _mm_set1_pd(k);
  __m128d e = _mm_set1_pd(1.0);
  int32_t remaining = maxIterations;
  for (;;) {
    const Level first = NextLevel(point, e, ratio);
    const Level second = NextLevel(point, e, ratio);
    const int passed = PassedLevels(first, second);
    if (passed != 0b11) {
      const int32_t level = maxIterations - remaining;
      return (passed & 0b01) != 0 ? level + 1 : level;
    }
    remaining = remaining - 2;
    if (remaining <= 0) return maxIterations;
  }
}

}  // namespace tessellum
