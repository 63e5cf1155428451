#include "figures.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tessellum::preview {

namespace {

struct Box {
  double left, bottom, right, top;
};

struct Centre {
  double x, y;
};

// The three starting circles as Apollo Circles places them: circle 1 at the
// origin, circle 2 on the positive x axis touching it, circle 3 above,
// touching both; then all three moved so that the circle that touches all
// three inside their gap is centred at the origin.  The box holds the three
// circles, and with them the gap between them, where the packing lies.  A
// frame needs no more than a double's ordinary rounding here.
std::optional<Box> ApolloStartingCircles(const std::array<double, 3>& radii) {
  const double r1 = radii[0], r2 = radii[1], r3 = radii[2];
  const double s12 = r1 + r2, s13 = r1 + r3, s23 = r2 + r3;
  const double cosine = (s12 * s12 + s13 * s13 - s23 * s23) / (2.0 * s12 * s13);
  if (!(cosine >= -1.0 && cosine <= 1.0)) return std::nullopt;
  const double sine = std::sqrt(1.0 - cosine * cosine);
  Centre centres[3] = {{0.0, 0.0}, {s12, 0.0}, {s13 * cosine, s13 * sine}};

  // The inner circle's radius by Descartes' theorem, and its centre where its
  // distances to the three centres are the sums of the radii: two of those
  // equations less the first are linear in the centre.
  const double k1 = 1.0 / r1, k2 = 1.0 / r2, k3 = 1.0 / r3;
  const double r4 = 1.0 / (k1 + k2 + k3 + 2.0 * std::sqrt(k1 * k2 + k2 * k3 + k3 * k1));
  const auto row = [&](int i) {
    const double d1 = r1 + r4, di = radii[i] + r4;
    const Centre& c = centres[i];
    return std::array<double, 3>{2.0 * c.x, 2.0 * c.y, d1 * d1 - di * di + c.x * c.x + c.y * c.y};
  };
  const std::array<double, 3> a = row(1), b = row(2);
  const double determinant = a[0] * b[1] - a[1] * b[0];
  if (determinant == 0.0) return std::nullopt;
  const Centre inner{(a[2] * b[1] - a[1] * b[2]) / determinant, (a[0] * b[2] - a[2] * b[0]) / determinant};

  Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (int i = 0; i < 3; ++i) {
    const double x = centres[i].x - inner.x, y = centres[i].y - inner.y;
    box = Box{std::min(box.left, x - radii[i]), std::min(box.bottom, y - radii[i]), std::max(box.right, x + radii[i]),
              std::max(box.top, y + radii[i])};
  }
  if (!std::isfinite(box.right - box.left) || !std::isfinite(box.top - box.bottom)) return std::nullopt;
  return box;
}

}  // namespace

std::optional<View> WholeFigureView(int32_t formula, ImageSize size, const std::array<double, 3>& apolloRadii) {
  std::optional<Box> box;
  switch (formula) {
    case 0: box = Box{-1.0, -1.0, 1.0, 1.0}; break;
    // Apex (0, sqrt 3), base corners (+-2, -sqrt 3).
    case 1: box = Box{-2.0, -1.7320508075688772, 2.0, 1.7320508075688772}; break;
    case 2: box = ApolloStartingCircles(apolloRadii); break;
    default: break;
  }
  if (!box) return std::nullopt;
  constexpr double kMargin = 1.05;
  const double aspect = static_cast<double>(size.width) / size.height;
  const double width = std::max(box->right - box->left, (box->top - box->bottom) * aspect) * kMargin;
  if (!(width > 0.0) || !std::isfinite(width)) return std::nullopt;
  return View{(box->left + box->right) / 2, (box->bottom + box->top) / 2, width};
}

double DefaultColourSpeed(int32_t formula) {
  static constexpr double kSpeeds[] = {0.8, 1.0, 0.5};
  if (formula < 0 || formula >= static_cast<int32_t>(std::size(kSpeeds))) return 1.0;
  return kSpeeds[formula];
}

}  // namespace tessellum::preview
