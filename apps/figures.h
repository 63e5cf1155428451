// What each formula of this module shows by default: the frame of its whole
// figure and the colour speed that suits its counts.  The gallery's views of
// the whole figures are these defaults.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "view.h"

namespace tessellum::preview {

// A view that shows the whole figure of `formula` with a 5% margin, at the
// image's aspect ratio: the unit disk of Four Circles, the start triangle of
// Sierpinski's Triangle, and for Apollo Circles its three starting circles of
// radii `apolloRadii`, placed as the formula places them, with the packing in
// the gap between them.  Nullopt for a formula this module does not know, or
// radii that make no gap.
std::optional<View> WholeFigureView(int32_t formula, ImageSize size, const std::array<double, 3>& apolloRadii);

// Gradient stops per count for `formula`: its counts grow at different rates
// (Four Circles by one a nesting, Apollo Circles by one a gap on each of
// several branches), and a picture reads best when neighbouring depths get
// neighbouring colours.
double DefaultColourSpeed(int32_t formula);

}  // namespace tessellum::preview
