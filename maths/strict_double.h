// Included first by every unit that computes a count.  The counts of points
// next to a rim or an edge depend on the last bit of every operation, so each
// operation must round to double on its own: no x87 extended intermediates, no
// contraction into fused multiply-adds (the build passes -ffp-contract=off), no
// reassociation.
#pragma once

#include <cfloat>

static_assert(FLT_EVAL_METHOD == 0,
              "formula code must evaluate doubles in double precision (build with -msse2 -mfpmath=sse on i686)");
#if defined(__FAST_MATH__)
#error "formula code must not be built with -ffast-math"
#endif

#include <cmath>

#include <emmintrin.h>

namespace tessellum {

// |v|: the sign bit cleared in the SSE register that holds v, the bits of
// std::fabs.  For a double, i686 GCC compiles std::fabs to the x87 fabs, with a
// store to memory and a load back on either side, which puts two
// store-forwarding round trips on the path of every absolute value; x86-64 GCC
// clears the bit itself, and schedules around it better than around an asm.
inline double AbsoluteValue(double v) {
#if defined(__x86_64__)
  return std::fabs(v);
#else
  const __m128d allButSign = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  asm("andpd %1, %0" : "+x"(v) : "x"(allButSign));
  return v;
#endif
}

}  // namespace tessellum
