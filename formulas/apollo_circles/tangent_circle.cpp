#include "tangent_circle.h"

namespace tessellum {

Circle InnerTangentCircle(Circle first, Circle second, Circle third) {
  return InnerTangentCircleOfRadius(first, second, third, InnerTangentRadius(CurvaturesOf(first, second, third)));
}

}  // namespace tessellum
