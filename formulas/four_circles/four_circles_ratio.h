// The ratio of Four Circles' radii from one level to the next.
#pragma once

#include <cmath>

namespace tessellum {

// k = sqrt(2.0) - 1.0 as written, each operation rounded (lemma F1); the
// formula and the proofs' constants both take it from here.
inline double FourCirclesRatio() { return std::sqrt(2.0) - 1.0; }

}  // namespace tessellum
