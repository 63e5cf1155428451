#include "strict_double.h"

#include "circle.h"
#include "tangent_circle_parts.h"

namespace tessellum {

// Its two parts in turn: the bits of the one expression (lemma T1).
Circle InnerTangentCircle(Circle first, Circle second, Circle third) {
  return InnerTangentCircleOfRadius(first, second, third, InnerTangentRadius(CurvaturesOf(first, second, third)));
}

}  // namespace tessellum
