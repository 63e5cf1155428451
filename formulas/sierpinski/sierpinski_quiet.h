// The points at which Sierpinski's Triangle is quiet (see quiet_inputs.h).
#pragma once

#include "quiet_inputs.h"

namespace tessellum {

// The exponent of lemma S11's domain, 2^1000.
constexpr int kSierpinskiQuietExponent = 1000;

// |x| < 2^1000 and |y| < 2^1000: lemma S11, with or without a memo.
inline bool SierpinskiIsQuietAt(double x, double y) {
  return PointBelowPowerOfTwo<kSierpinskiQuietExponent>(x, y);
}

}  // namespace tessellum
