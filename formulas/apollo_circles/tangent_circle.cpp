#include "strict_double.h"

#include "circle.h"
#include "tangent_circle_parts.h"

namespace tessellum {

Circle InnerTangentCircle(Circle first, Circle second, Circle third) {
  return InnerTangentCircleOfRadius(first, second, third, InnerTangentRadius(CurvaturesOf(first, second, third)));
}

}  // namespace tessellum
