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
