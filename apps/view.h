// Which point of the plane each pixel shows.  The renderer, its tests, the
// benchmarks' sweeps, the differential test's grids and any tool that reads a
// counts file share this one mapping, so that a count can be traced back to
// the exact point it was computed for.
#pragma once

#include <cstdint>

namespace tessellum::preview {

struct ImageSize {
  int32_t width;   // pixels per row
  int32_t height;  // rows
};

// A rectangle of the plane: its centre and its width.  Pixels are square, so
// the height shown is width * rows / columns.
struct View {
  double centreX;
  double centreY;
  double width;
};

struct PlanePoint {
  double x;
  double y;
};

// The centre of pixel (column, row) of the image, row 0 at the top, y growing
// upwards:
//   h = width / (2 * columns)
//   x = centreX + (2 * column + 1 - columns) * h
//   y = centreY + (rows - 1 - 2 * row) * h
// each operation rounded to double in this order.  The integer factors are
// exact, so pixels mirrored about the centre get offsets of equal magnitude,
// and the result does not depend on the machine or on the order of pixels.
// Inline, so that a sweep computes the half pixel once, outside its loops.
inline PlanePoint PixelCentre(const View& view, ImageSize size, int32_t column, int32_t row) {
  const double halfPixel = view.width / (2.0 * size.width);
  // The pixels to the left less those to the right, and those below less
  // those above: exact 32-bit integers for any pixel of any image, which
  // 32-bit x86 converts to doubles with one SSE2 instruction.
  const int32_t columnSteps = column - (size.width - 1 - column);
  const int32_t rowSteps = (size.height - 1 - row) - row;
  return PlanePoint{view.centreX + static_cast<double>(columnSteps) * halfPixel,
                    view.centreY + static_cast<double>(rowSteps) * halfPixel};
}

// How many different points the columns of an image show along x, and its
// rows along y: fewer than the columns or rows where the view is finer than
// doubles resolve there, and neighbouring pixels show one point.  The centres
// grow with the column and fall with the row (the rounding of each step keeps
// their order), so equal ones are neighbours.
struct DistinctCentres {
  int32_t columns;
  int32_t rows;
};

inline DistinctCentres DistinctPixelCentres(const View& view, ImageSize size) {
  DistinctCentres distinct{1, 1};
  for (int32_t column = 1; column < size.width; ++column) {
    if (PixelCentre(view, size, column, 0).x != PixelCentre(view, size, column - 1, 0).x) ++distinct.columns;
  }
  for (int32_t row = 1; row < size.height; ++row) {
    if (PixelCentre(view, size, 0, row).y != PixelCentre(view, size, 0, row - 1).y) ++distinct.rows;
  }
  return distinct;
}

}  // namespace tessellum::preview
