// The points at which Sierpinski's Triangle is quiet (see quiet_inputs.h).
#pragma once

#include "quiet_inputs.h"

namespace tessellum {

// |x| < 2^1000 and |y| < 2^1000: lemma S11, with or without a memo.
inline bool SierpinskiIsQuietAt(double x, double y) {
  return MagnitudeBelowPowerOfTwo<1000>(x) && MagnitudeBelowPowerOfTwo<1000>(y);
}

}  // namespace tessellum
