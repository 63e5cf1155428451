// How long one call can take with the largest limit: the slowest inputs known,
// each counted once with maxIterations = INT32_MAX through the product's
// formula routines, timed.  Every formula's work is bounded by the limit; these
// are the inputs that reach it.
//   slowest_calls [limit]
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "formula_table.h"

using namespace tessellum;
using reference::kDefaultRadii;

namespace {

struct Input {
  const char* what;
  int32_t formula;
  double x, y;
  ApolloRadii radii;
};

const Input kInputs[] = {
    // Found by random search among 2e7 points, subnormal to 2 in size.
    {"Four Circles, (0.5, 0.5): the deepest point known", FourCircles, 0.5, 0.5, {}},
    // The halved height reaches zero by level 1077 whatever the point; points
    // next to a base get deepest, as this one, found by the same search.
    {"Sierpinski, a point 1.5e-16 above a base", SierpinskiTriangle, 0.78124999999998879, 1.5427005258404855e-16, {}},
    {"Apollo, default radii, a point 40 gaps deep", ApolloCircles, 0.252123, 0.139077, kDefaultRadii},
    // Where two circles touch, the descent follows the chain of ever smaller
    // circles in the cusp between them, about 0.75 / d gaps at a distance d
    // from the touching point, until the circles shrink to the rounding of
    // their centres, near d = 1e-8: the deepest points known, about 1e8 gaps
    // deep, lie there.
    {"Apollo, default radii, cusp of circles 1 and 2, d = 1e-5", ApolloCircles, -0.018114839553376338,
     -0.37590122314790192, kDefaultRadii},
    {"Apollo, default radii, cusp of circles 1 and 2, d = 1.2e-8", ApolloCircles, -0.018114839553376227,
     -0.37591121055864779, kDefaultRadii},
    // At any scale: radii 1e6 apart, the cusp of the two large circles 1412
    // from the origin, d = 3.2e-4.  Its chain too ends after about 1e8
    // circles, once their radii shrink to the rounding of the centres, which
    // is relative to the large radii rather than to the coordinates.
    {"Apollo, radii 1e6, 1e6, 1, cusp of circles 1 and 2, d = 3.2e-4", ApolloCircles, 0.0, -1412.2164221104301,
     {1e6, 1e6, 1.0}},
    // Radii 5e16 apart: circle 1 lies in the cusp of the two others, and from
    // the sixth gap on every inner circle has, bit for bit, the centre of
    // the one before, its radius vanishing in the sums with the large radii.
    // The circles shrink as Descartes' theorem has them until, 3.1e8 levels
    // down, the point leaves the first smaller gap's triangle and the limit
    // is the count (11 to 13 s under Wine).  The descent sees the chain at its
    // 1024th level and answers the limit there (lemma C17).
    {"Apollo, radii 6.5e-77, 3.6e-60, 3.7e-60, near circle 1: concentric chain", ApolloCircles,
     std::bit_cast<double>(0x301180c911bbacc7ull), std::bit_cast<double>(0x31b3edc8f65d8126ull),
     {std::bit_cast<double>(0x301e251b7a8ec843ull), std::bit_cast<double>(0x3396dce437b6531aull),
      std::bit_cast<double>(0x3397b333e0b8ee48ull)}},
    // Radii far apart in size: the gap's inner circle rounds to the circle it
    // replaces, or its centre flips between neighbouring doubles, and the
    // descent would repeat a gap, or two or three in turn, to the limit; it
    // sees the repetition and answers the limit at once.
    {"Apollo, radii 7.1e-15, 1.0002, 5.0e-91, origin: period 1", ApolloCircles, 0.0, 0.0,
     {7.105427410540561e-15, 1.000243187608259, 4.966907486601839e-91}},
    {"Apollo, radii 0.945, 10, 1e-134: period 2", ApolloCircles, 0.0, -4e-9, {0.945, 10.0, 1e-134}},
    {"Apollo, radii 6.5e-15, 2.0e-68, 2.13: period 2", ApolloCircles, 0.0, -8.8817841970012523e-16,
     {6.5452837511539393e-15, 1.9844303655390421e-68, 2.1288799628819572}},
    {"Apollo, radii 3.2e89, 2.9e90, 4.2e33: period 3", ApolloCircles, 1.8785844675468702e+33, -9.5248794966374797e+80,
     {3.2467415262563273e+89, 2.9468442494259637e+90, 4.1550614484686394e+33}},
};

}  // namespace

int main(int argc, char** argv) {
  const int32_t limit = argc > 1 ? static_cast<int32_t>(std::atol(argv[1])) : INT32_MAX;
  for (const Input& input : kInputs) {
    const auto start = std::chrono::steady_clock::now();
    const int32_t count = reference::Count(reference::kProduct, input.formula, input.x, input.y, limit, input.radii);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%-60s limit %d: count %d in %.3f s\n", input.what, limit, count, elapsed.count());
    std::fflush(stdout);
  }
  return 0;
}
