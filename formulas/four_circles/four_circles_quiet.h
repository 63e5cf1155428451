// The points at which Four Circles is quiet (see quiet_inputs.h).
#pragma once

#include "quiet_inputs.h"

namespace tessellum {

// |x| < 2^511 and |y| < 2^511: lemma F5.
inline bool FourCirclesIsQuietAt(double x, double y) {
  return MagnitudeBelowPowerOfTwo<511>(x) && MagnitudeBelowPowerOfTwo<511>(y);
}

}  // namespace tessellum
