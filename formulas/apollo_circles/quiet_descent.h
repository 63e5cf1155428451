// The bounds within which a level of Apollo Circles' descent is quiet: its
// arithmetic raises none of the invalid-operation, division-by-zero and
// overflow exceptions (apollo_circles.cpp proves it, at QuietDescent).  A
// descent that checks them runs in a host thread that unmasks those three,
// as current Delphi runtimes do, with nothing switched, and gives up before
// the first operation that the bounds do not cover.
//
// Each test is an ordered comparison, which itself raises invalid for a NaN:
// it is asked only of values that the proof shows finite.
#pragma once

#include "strict_double.h"

#include <cstdint>

#include <emmintrin.h>

namespace tessellum::quiet_descent {

// |x| and |y| of every centre, tangency point and point a quiet level reads.
inline constexpr double kCoordinateBound = 0x1p64;
// The radii of its circles, its inner circle's among them.
inline constexpr double kSmallestRadius = 0x1p-400;
inline constexpr double kLargestRadius = 0x1p62;
// The divisors that the radii do not bound from below: the determinant and
// the difference of the inner circle's centre, and the distance of two
// centres in a tangency point.
inline constexpr double kSmallestDivisor = 0x1p-800;

// What a descent does where a value it computes leaves the bounds, or a
// divisor falls below its bound: the check's Leave() answers whether to give
// up there, before the operation that the bounds no longer cover.
//  - Unchecked: checks nothing.
//  - GiveUp: gives up, in a thread where the operation might trap.
//  - Note: notes it in *inBounds (sets it to 0) and computes on, in a thread
//    where nothing traps, for a memo whose kept values a later GiveUp
//    descent may read only while they are all within the bounds.
struct Unchecked {
  static constexpr bool kChecks = false;
  bool Leave() const { return false; }
};

struct GiveUp {
  static constexpr bool kChecks = true;
  bool Leave() const { return true; }
};

struct Note {
  static constexpr bool kChecks = true;
  uint32_t* inBounds;
  bool Leave() const {
    *inBounds = 0;
    return false;
  }
};

inline bool IsCoordinate(double v) { return AbsoluteValue(v) < kCoordinateBound; }

inline bool IsRadius(double r) { return r >= kSmallestRadius && r <= kLargestRadius; }

inline bool IsDivisor(double v) { return AbsoluteValue(v) >= kSmallestDivisor; }

// Both lanes: IsDivisor of each distance, and IsCoordinate of each x and y.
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
