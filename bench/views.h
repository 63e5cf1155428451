// The views that the benchmarks sweep: for each formula the whole figure and
// two deep zooms, one near a limit point of the figure and one around a small
// circle or triangle, each as the pixel centres of a 1920 by 1080 render
// (apps/view.h), the points tessellum-render computes for the same view.  The
// native benchmark, the one that times the DLL under Wine and core_scaling use
// the same views.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "view.h"

namespace tessellum::bench {

inline constexpr preview::ImageSize kSize{1920, 1080};

struct View {
  const char* name;
  int32_t formula;  // the FormulaType number
  preview::View plane;
  int32_t maxIterations;
};

// Apollo Circles is swept with the default radii of a new parameter block.
inline constexpr View kViews[] = {
    {"FourCircles/whole", 0, {0.0, 0.0, 2.2}, 100},
    // The limit of the circles entered through the quadrants (+,+), (-,+),
    // (+,-), (+,+), (-,-), again and again.
    {"FourCircles/limit_point", 0, {0.3350376593343756, 0.538529019102854, 1e-12}, 100},
    // A circle of radius 2.2e-8, twenty levels deep.
    {"FourCircles/small_circle", 0, {0.49581213017678333, -0.18269851135761628, 1.2e-7}, 100},
    {"Sierpinski/whole", 1, {0.0, 0.0, 4.4}, 1000},
    // Inside the start triangle, at its lower-right corner, where every level
    // steps into the lower-right half and adds 3.
    {"Sierpinski/corner", 1, {2.0 - 0.5e-9, -1.7320508075688772 + 0.28125e-9, 1e-9}, 1000},
    // A triangle of width 1.5e-11, 38 levels deep, whose path takes the top
    // half 14 times, the lower-left 8 times and the lower-right 16 times,
    // in no regular order.
    {"Sierpinski/mixed", 1, {-0.7779167916160077, -1.690781096985764, 1.5e-11}, 1000},
    // A triangle of width 1.2e-4, fifteen levels deep.
    {"Sierpinski/small_triangle", 1, {0.90777587890625, -0.82496, 2.2e-4}, 1000},
    // Three points whose paths take the three halves about equally often, in
    // no regular order, each in a view 1e-12, 1e-13 and 1e-15 high: about
    // 40, 43 and 50 levels deep, past the levels a margin could take up.
    {"Sierpinski/deep_1e-12", 1, {-0.34159791269950301, 0.47616836776132898, 1e-12 * 16 / 9}, 1000},
    {"Sierpinski/deep_1e-13", 1, {-0.27762415412291264, 1.126773925686458, 1e-13 * 16 / 9}, 1000},
    {"Sierpinski/deep_1e-15", 1, {-0.29964595694560503, 0.081329310547538489, 1e-15 * 16 / 9}, 1000},
    {"Apollo/whole", 2, {-0.34, -0.24, 3.3}, 250},
    // Towards the limit of the gaps entered through the second, third and
    // first smaller gap, again and again: centred on the circle of radius
    // 3.2e-9 that eighteen such gaps lead to.
    {"Apollo/limit_point", 2, {-0.036985331645101975, 0.09195348009873582, 1e-6}, 250},
    // A circle of radius 6.9e-6, ten gaps deep.
    {"Apollo/small_circle", 2, {0.035483739253714154, -0.11074522813182643, 3e-5}, 250},
    // The cusp where starting circles 1 and 2 touch, which the chain of ever
    // smaller circles between them fills: views 1e-9 and 1e-10 high about
    // points of the chain 0.01 and 0.001 from the touching point, 75 and 750
    // levels deep, with the limit of 1000 that deep views are drawn with.
    {"Apollo/cusp_75", 2, {-0.018114839553376338, -0.36591122314790192, 1e-9 * 16 / 9}, 1000},
    {"Apollo/cusp_750", 2, {-0.018114839553376338, -0.37491122314790193, 1e-10 * 16 / 9}, 1000},
    // The cusp of circles 1 and 3, whose chain runs at a slant, 1e-4 from
    // the touching point: every point reaches the limit.
    {"Apollo/cusp_limit", 2, {-0.2317982410450474, 0.22258776828500557, 1e-11 * 16 / 9}, 1000},
    // 1e-5 from where circles 1 and 2 touch, 1e-9 high: the view holds the
    // sliver between the two circles, whose points reach the limit, and the
    // circles' rims beside it.
    {"Apollo/cusp_sliver", 2, {-0.018114839553376338, -0.37590122314790192, 1e-9 * 16 / 9}, 1000},
    // 1e-4 from where circles 1 and 2 touch, 1e-11 high inside the chain's
    // circle 7,525 levels deep, and 1e-10 high about its rim, beside limit
    // points, with a limit of 10000: deeper than the window of kept levels.
    {"Apollo/cusp_7500", 2, {-0.018114839553376338, -0.37581122314790193, 1e-11 * 16 / 9}, 10000},
    {"Apollo/cusp_7500_rim", 2, {-0.018114839553376338, -0.37581121969135775, 1e-10 * 16 / 9}, 10000},
};

// Calls each(x, y) for every `stride`-th pixel centre of every `stride`-th
// row, rows from the top.  The view is copied, so that the compiler sees it
// unchanged by each() and computes the half pixel once.
template <typename Each>
void ForEachPoint(const View& view, int32_t stride, Each each) {
  const preview::View plane = view.plane;
  for (int32_t row = 0; row < kSize.height; row += stride) {
    for (int32_t column = 0; column < kSize.width; column += stride) {
      const preview::PlanePoint point = preview::PixelCentre(plane, kSize, column, row);
      each(point.x, point.y);
    }
  }
}

using Point = preview::PlanePoint;

// The orders in which a host may visit a view's pixels: row after row from
// the top, each left to right; column after column from the left, each top to
// bottom; in tiles of kTile x kTile pixels, the tiles and the rows inside
// each in row order; row after row, alternately left to right and right to
// left; a coarse pass over every kCoarse-th pixel of every kCoarse-th row,
// as a preview is drawn, then the other pixels in row order; and all pixels
// in one random order, where neighbours in time share only the levels above
// the view.
enum class VisitOrder { kRows, kColumns, kTiles, kSerpentine, kInterlaced, kShuffled };

inline constexpr struct {
  const char* name;
  VisitOrder order;
} kVisitOrders[] = {
    {"rows", VisitOrder::kRows},           {"columns", VisitOrder::kColumns},
    {"tiles", VisitOrder::kTiles},         {"serpentine", VisitOrder::kSerpentine},
    {"interlaced", VisitOrder::kInterlaced}, {"shuffled", VisitOrder::kShuffled},
};

inline constexpr int32_t kTile = 64;
inline constexpr int32_t kCoarse = 8;

// The centres of every `stride`-th pixel of every `stride`-th row of a view,
// the same points in every order.  Both builds shuffle with the same standard
// library, so in the same order.
inline std::vector<Point> ViewPoints(const View& view, int32_t stride, VisitOrder order) {
  const int32_t width = kSize.width;
  const int32_t height = kSize.height;
  std::vector<Point> points;
  const auto visit = [&](int32_t column, int32_t row) {
    points.push_back(preview::PixelCentre(view.plane, kSize, column, row));
  };
  // The first sampled row or column from `pixel` on.
  const auto firstFrom = [&](int32_t pixel) { return (pixel + stride - 1) / stride * stride; };
  const int32_t lastColumn = (width - 1) / stride * stride;
  switch (order) {
    case VisitOrder::kRows:
    case VisitOrder::kShuffled:
      for (int32_t row = 0; row < height; row += stride) {
        for (int32_t column = 0; column < width; column += stride) visit(column, row);
      }
      break;
    case VisitOrder::kColumns:
      for (int32_t column = 0; column < width; column += stride) {
        for (int32_t row = 0; row < height; row += stride) visit(column, row);
      }
      break;
    case VisitOrder::kTiles:
      for (int32_t top = 0; top < height; top += kTile) {
        for (int32_t left = 0; left < width; left += kTile) {
          for (int32_t row = firstFrom(top); row < std::min(top + kTile, height); row += stride) {
            for (int32_t column = firstFrom(left); column < std::min(left + kTile, width); column += stride) {
              visit(column, row);
            }
          }
        }
      }
      break;
    case VisitOrder::kSerpentine:
      for (int32_t row = 0; row < height; row += stride) {
        const bool leftToRight = row / stride % 2 == 0;
        for (int32_t k = 0; k <= lastColumn; k += stride) visit(leftToRight ? k : lastColumn - k, row);
      }
      break;
    case VisitOrder::kInterlaced:
      for (const bool coarse : {true, false}) {
        for (int32_t row = 0; row < height; row += stride) {
          for (int32_t column = 0; column < width; column += stride) {
            if ((row % kCoarse == 0 && column % kCoarse == 0) == coarse) visit(column, row);
          }
        }
      }
      break;
  }
  if (order == VisitOrder::kShuffled) std::shuffle(points.begin(), points.end(), std::mt19937_64(7));
  return points;
}

}  // namespace tessellum::bench
