#include "strict_double.h"

#include <cmath>

#include "formulas.h"

namespace tessellum {

// The unit circle holds four circles of radius k, each touching it from inside
// and its two neighbours; each of those holds four of radius k*k, and so on.
// Only the inner circle in the point's own quadrant can hold it, so the point is
// folded into the first quadrant about each new centre.
//
// The point is kept as the SSE2 pair (x, y), so that one subtraction and one
// absolute value move both coordinates: each lane rounds as the scalar
// operation would.  Two levels are tested per pass, with one comparison of
// pairs (the squared radii of both levels against both squared distances) and
// one check of the limit.
int32_t CalcFourCircles(double pointX, double pointY, int32_t maxIterations) {
  // sqrt(2.0) rounded, minus 1.0: 0x3FDA827999FCEF34 (0.41421356237309515),
  // one unit in the last place above the double nearest to sqrt(2) - 1.  The
  // counts are those of this value.
  const double k = std::sqrt(2.0) - 1.0;

  const __m128d signBits = _mm_set1_pd(-0.0);
  __m128d point = _mm_andnot_pd(signBits, _mm_setr_pd(pointX, pointY));
  const double x = _mm_cvtsd_f64(point);
  const double y = _mm_cvtsd_f64(_mm_unpackhi_pd(point, point));
  // Strictly greater: the unit circle itself, and NaN, go on.
  if (x * x + y * y > 1.0) return maxIterations;
  if (maxIterations <= 0) return maxIterations;

  // The result is the number of levels passed before the first that fails,
  // or maxIterations if that is not less.  At the start of a pass at least one
  // level remains before the limit, so a failure in its second level gives at
  // most maxIterations, the limit itself when the first level reached it;
  // counting the remaining levels down cannot overflow.  The radius e is kept
  // in both lanes, so that it subtracts from both coordinates as it is.
  const __m128d ratio = _mm_set1_pd(k);
  __m128d e = _mm_set1_pd(1.0);
  int32_t remaining = maxIterations;
  for (;;) {
    // Each level: the radius shrinks by k, the point moves to the centre
    // (e, e) of the inner circle in its quadrant and is folded into the first
    // quadrant about it.
    const __m128d first = _mm_mul_pd(e, ratio);
    const __m128d second = _mm_mul_pd(first, ratio);
    e = second;
    const __m128d firstDelta = _mm_sub_pd(point, first);
    point = _mm_andnot_pd(signBits, firstDelta);
    const __m128d secondDelta = _mm_sub_pd(point, second);
    point = _mm_andnot_pd(signBits, secondDelta);
    // A level is passed when e * e >= dx * dx + dy * dy: circles are closed,
    // and a NaN sum fails.  A square has the same bits whatever the sign of
    // the value squared, so the test need not wait for the absolute values.
    const __m128d firstSquares = _mm_mul_pd(firstDelta, firstDelta);
    const __m128d secondSquares = _mm_mul_pd(secondDelta, secondDelta);
    const __m128d distances =
        _mm_add_pd(_mm_unpacklo_pd(firstSquares, secondSquares), _mm_unpackhi_pd(firstSquares, secondSquares));
    const __m128d radii = _mm_unpacklo_pd(first, second);
    const int passed = _mm_movemask_pd(_mm_cmple_pd(distances, _mm_mul_pd(radii, radii)));
    if (passed != 0b11) {
      const int32_t level = maxIterations - remaining;
      return (passed & 0b01) != 0 ? level + 1 : level;
    }
    remaining = remaining - 2;
    if (remaining <= 0) return maxIterations;
  }
}

}  // namespace tessellum
