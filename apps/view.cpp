#include "view.h"

namespace tessellum::preview {

PlanePoint PixelCentre(const View& view, ImageSize size, int32_t column, int32_t row) {
  const double halfPixel = view.width / (2.0 * size.width);
  // The steps are counted in integers, so that they are exact before they
  // become doubles, whatever the size.
  const int64_t columnSteps = 2 * int64_t{column} + 1 - size.width;
  const int64_t rowSteps = int64_t{size.height} - 1 - 2 * int64_t{row};
  return PlanePoint{view.centreX + static_cast<double>(columnSteps) * halfPixel,
                    view.centreY + static_cast<double>(rowSteps) * halfPixel};
}

}  // namespace tessellum::preview
