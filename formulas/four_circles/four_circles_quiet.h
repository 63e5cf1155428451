// The points at which Four Circles is quiet (see quiet_inputs.h).
#pragma once

#include "quiet_inputs.h"

namespace tessellum {

// The exponent of lemma F5's domain, 2^511.
constexpr int kFourCirclesQuietExponent = 511;

// |x| < 2^511 and |y| < 2^511: lemma F5.
inline bool FourCirclesIsQuietAt(double x, double y) {
  return PointBelowPowerOfTwo<kFourCirclesQuietExponent>(x, y);
}

}  // namespace tessellum
