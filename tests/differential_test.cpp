// The product's formulas, restructured for speed, against the literal
// implementation kept in tests/reference: every count must be identical.  The
// points are grids over whole figures and deep windows, and points on and
// next to the rims and edges that the descents test and the edges of the
// boxes below which a memo's descent is taken up, each also moved by one and
// two units in the last place in either coordinate, where the counts depend
// on the last bits of every operation.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <xmmintrin.h>

#include "apollo_circles/apollo_level.h"
#include "formula_table.h"
#include "sierpinski/sierpinski_memo.h"
#include "special_values.h"
#include "view.h"

namespace tessellum {
namespace {

// The boundaries the descents test at their first levels, as the formulas
// round them: sqrt(3), the height of Sierpinski's start apex; sqrt(0.5), where
// the diagonal meets the unit circle of Four Circles; and its ratio
// k = sqrt(2) - 1, the offset and radius of the first circles.
constexpr double kSqrt3 = 0x1.bb67ae8584caap+0;
constexpr double kSqrtHalf = 0x1.6a09e667f3bcdp-1;
constexpr double kRatio = 0x1.a827999fcef34p-2;

using reference::kDefaultRadii;
using test::kInf;
using test::kNaN;

// The product with a memo carried from call to call, as a host thread's state
// carries it: every count must still be the literal one, whatever the points
// before it were.
SierpinskiMemo sierpinskiMemo{};
int32_t SierpinskiWithMemo(double x, double y, int32_t limit, ApolloRadii) {
  return CalcSierpinski(x, y, limit, &sierpinskiMemo);
}
constexpr reference::Implementation kProductWithMemo = [] {
  reference::Implementation withMemo = reference::kProduct;
  withMemo.name = "product with memo";
  withMemo.routines[SierpinskiTriangle] = SierpinskiWithMemo;
  return withMemo;
}();

// Compares the two implementations point by point and reports the first few
// differences with their exact coordinates.
class Comparison {
 public:
  explicit Comparison(std::string what, std::string actualName = "product", std::string expectedName = "literal")
      : what_(std::move(what)), actualName_(std::move(actualName)), expectedName_(std::move(expectedName)) {}
  ~Comparison() {
    EXPECT_EQ(differences_, 0) << what_ << ": " << differences_ << " of " << points_ << " points differ";
    // Guards against a generator that silently produces nothing.
    EXPECT_GT(points_, 0) << what_;
  }

  // The radii matter to Apollo Circles alone.
  void Compare(int32_t formula, double x, double y, int32_t limit, ApolloRadii radii = kDefaultRadii) {
    Compare(reference::kProduct, formula, x, y, limit, radii);
  }

  // The same for another arrangement of the product's routines, such as one
  // that carries a memo from call to call.
  void Compare(const reference::Implementation& product, int32_t formula, double x, double y, int32_t limit,
               ApolloRadii radii = kDefaultRadii) {
    Compare(
        x, y, limit,
        [&](double px, double py, int32_t l) { return reference::Count(product, formula, px, py, l, radii); },
        [&](double px, double py, int32_t l) {
          return reference::Count(reference::kLiteral, formula, px, py, l, radii);
        });
  }

  template <typename Product, typename Literal>
  void Compare(double x, double y, int32_t limit, Product product, Literal literal) {
    const int32_t expected = literal(x, y, limit);
    Expect(x, y, limit, product(x, y, limit), expected);
  }

  void Expect(double x, double y, int32_t limit, int32_t actual, int32_t expected) {
    ++points_;
    if (actual == expected) return;
    if (++differences_ <= 5) {
      ADD_FAILURE() << what_ << ": (" << Hex(x) << ", " << Hex(y) << ") limit " << limit << ": " << actualName_
                    << " " << actual << ", " << expectedName_ << " " << expected;
    }
  }

  // The point and its neighbours 1 and 2 units in the last place away in x, in
  // y and in both.
  template <typename Each>
  static void Nudged(double x, double y, Each each) {
    for (double nx : Neighbours(x)) {
      for (double ny : Neighbours(y)) each(nx, ny);
    }
  }

 private:
  static std::vector<double> Neighbours(double v) {
    const double down1 = std::nextafter(v, -kInf), up1 = std::nextafter(v, kInf);
    return {std::nextafter(down1, -kInf), down1, v, up1, std::nextafter(up1, kInf)};
  }

  static std::string Hex(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
  }

  std::string what_;
  std::string actualName_;
  std::string expectedName_;
  int64_t points_ = 0;
  int64_t differences_ = 0;
};

// Deterministic on every platform: doubles from the raw 64-bit output.
class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  double Uniform(double low, double high) { return low + (high - low) * (double(engine_() >> 11) * 0x1p-53); }
  int Below(int n) { return int(engine_() % uint64_t(n)); }

 private:
  std::mt19937_64 engine_;
};

// The pixel centres of a render of the view at columns by rows, as the
// renderer computes them.
template <typename Each>
void Grid(double centreX, double centreY, double width, int32_t columns, int32_t rows, Each each) {
  const preview::View view{centreX, centreY, width};
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t column = 0; column < columns; ++column) {
      const preview::PlanePoint point = preview::PixelCentre(view, {columns, rows}, column, row);
      each(point.x, point.y);
    }
  }
}

// Coordinates that no formula handles like an ordinary number.
const double kSpecial[] = {0.0,      -0.0,      kNaN,           kInf, -kInf, 0x1p-1074, -0x1p-1074, 0x1p-1022,
                           1e-300,   -1e-300,   1.0,            -1.0, 2.0,   -2.0,      1e300,      -1e300,
                           0.5,      -0.5,      kSqrt3};

const int32_t kLimits[] = {INT32_MIN, -1, 0, 1, 2, 3, 4, 5, 6, 7, 100};

TEST(Differential, SpecialCoordinatesAndLimits) {
  Comparison four("FourCircles"), sierpinski("Sierpinski"), apollo("ApolloCircles");
  for (double x : kSpecial) {
    for (double y : kSpecial) {
      for (int32_t limit : kLimits) {
        four.Compare(FourCircles, x, y, limit);
        sierpinski.Compare(SierpinskiTriangle, x, y, limit);
        apollo.Compare(ApolloCircles, x, y, limit);
      }
    }
  }
}

TEST(Differential, FourCirclesGrids) {
  Comparison comparison("FourCircles grids");
  const auto each = [&](double x, double y) { comparison.Compare(FourCircles, x, y, 100); };
  Grid(0.0, 0.0, 2.2, 640, 360, each);
  Grid(0.3350376593343756, 0.538529019102854, 1e-12, 200, 200, each);
  Grid(0.49581213017678333, -0.18269851135761628, 1.2e-7, 200, 200, each);
  Grid(kSqrtHalf, kSqrtHalf, 1e-9, 200, 200, each);
  Grid(0.0, 0.0, 2.2, 100, 60, [&](double x, double y) {
    for (int32_t limit : kLimits) comparison.Compare(FourCircles, x, y, limit);
  });
}

// The circles of a random path through the family: a circle of radius e
// centred at c holds four of radius e k at c + (+-e k, +-e k).  Points on each
// rim at many angles, and the centres.
TEST(Differential, FourCirclesRims) {
  Comparison comparison("FourCircles rims");
  const double k = std::sqrt(2.0) - 1.0;
  Random random(4);
  for (int path = 0; path < 200; ++path) {
    double cx = 0.0, cy = 0.0, e = 1.0;
    const int depth = random.Below(40);
    for (int level = 0; level <= depth; ++level) {
      for (int i = 0; i < 12; ++i) {
        const double angle = random.Uniform(0.0, 6.283185307179586);
        Comparison::Nudged(cx + e * std::cos(angle), cy + e * std::sin(angle),
                           [&](double x, double y) { comparison.Compare(FourCircles, x, y, 100); });
      }
      Comparison::Nudged(cx, cy, [&](double x, double y) { comparison.Compare(FourCircles, x, y, 100); });
      e = e * k;
      cx += random.Below(2) ? e : -e;
      cy += random.Below(2) ? e : -e;
    }
  }
  // Where the unit circle meets the first circles, and the axes.
  for (double v : {kSqrtHalf, 1.0, 2 * kRatio, kRatio}) {
    Comparison::Nudged(v, v, [&](double x, double y) { comparison.Compare(FourCircles, x, y, 100); });
    Comparison::Nudged(v, 0.0, [&](double x, double y) { comparison.Compare(FourCircles, x, y, 100); });
    Comparison::Nudged(-v, v, [&](double x, double y) { comparison.Compare(FourCircles, x, y, 100); });
  }
}

TEST(Differential, SierpinskiGrids) {
  Comparison comparison("Sierpinski grids"), kept("Sierpinski grids with memo");
  const auto each = [&](double x, double y) {
    comparison.Compare(SierpinskiTriangle, x, y, 1000);
    kept.Compare(kProductWithMemo, SierpinskiTriangle, x, y, 1000);
  };
  Grid(0.0, 0.0, 4.4, 640, 360, each);
  Grid(2.0 - 0.5e-9, -kSqrt3 + 0.28125e-9, 1e-9, 200, 200, each);
  Grid(-2.0 + 0.5e-13, -kSqrt3 + 0.28125e-13, 1e-13, 200, 200, each);
  Grid(0.0, kSqrt3 - 0.5e-12, 1e-12, 200, 200, each);
  Grid(0.90777587890625, -0.82496, 2.2e-4, 200, 200, each);
  Grid(0.0, 0.0, 4.4, 100, 60, [&](double x, double y) {
    for (int32_t limit : kLimits) {
      comparison.Compare(SierpinskiTriangle, x, y, limit);
      kept.Compare(kProductWithMemo, SierpinskiTriangle, x, y, limit);
    }
  });
}

struct Call {
  double x;
  double y;
  int32_t limit;
};

// The points of deep windows, and of the whole figure, in row order, reversed
// and shuffled, through one memo: what a point may take up from the one
// before depends on their order.  The limits change from call to call, down
// to limits that the kept counts pass on the way.
TEST(Differential, SierpinskiMemoInAnyOrder) {
  std::vector<Call> calls;
  Random random(5);
  const int32_t limits[] = {1000, 1000, 1000, 100, 40, 30, 20, 7, 3, 1, 0, -2};
  const auto add = [&](double x, double y) { calls.push_back({x, y, limits[random.Below(std::size(limits))]}); };
  Grid(0.0, 0.0, 4.4, 160, 90, add);
  Grid(2.0 - 0.5e-9, -1.7320508075688772 + 0.28125e-9, 1e-9, 120, 120, add);
  Grid(-2.0 + 0.5e-13, -1.7320508075688772 + 0.28125e-13, 1e-13, 120, 120, add);
  Grid(0.90777587890625, -0.82496, 2.2e-4, 120, 120, add);
  Grid(-0.7779167916160077, -1.690781096985764, 1.5e-11, 120, 120, add);

  Comparison rowOrder("Sierpinski memo, row order"), reversed("Sierpinski memo, reversed"),
      shuffled("Sierpinski memo, shuffled");
  for (const Call& call : calls) rowOrder.Compare(kProductWithMemo, SierpinskiTriangle, call.x, call.y, call.limit);
  for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
    reversed.Compare(kProductWithMemo, SierpinskiTriangle, call->x, call->y, call->limit);
  }
  for (size_t i = calls.size() - 1; i > 0; --i) std::swap(calls[i], calls[size_t(random.Below(int(i + 1)))]);
  for (const Call& call : calls) shuffled.Compare(kProductWithMemo, SierpinskiTriangle, call.x, call.y, call.limit);
}

// The triangles of random paths through the figure, with the arithmetic of the
// descent: points on their left and right edges and their bases, at the apex
// and level with it, and at x = apex x + m w / 4 for m = -2 ... 2.
//
// Each point is also counted through a memo right after a point deep inside
// the same triangle, 12 levels down its chain of top halves: the memo then
// holds a path through the triangle whose edge the point is on or next to;
// and right after the centre of the triangle's hole, which leaves the memo
// with that triangle as its deepest, whose hole the point is then tested
// against first.  The points include the hole's three edges.
TEST(Differential, SierpinskiEdges) {
  Comparison comparison("Sierpinski edges"), kept("Sierpinski edges after a deep point"),
      afterHole("Sierpinski edges after the hole's centre");
  double deepX = 0.0, deepY = 0.0, holeX = 0.0, holeY = 0.0;
  const auto after = [&](double firstX, double firstY) {
    return [&, firstX, firstY](double px, double py, int32_t limit) {
      CalcSierpinski(firstX, firstY, 1000, &sierpinskiMemo);
      return CalcSierpinski(px, py, limit, &sierpinskiMemo);
    };
  };
  const auto compare = [&](double x, double y) {
    comparison.Compare(SierpinskiTriangle, x, y, 1000);
    kept.Compare(x, y, 1000, after(deepX, deepY), reference::CalcSierpinski);
    afterHole.Compare(x, y, 1000, after(holeX, holeY), reference::CalcSierpinski);
  };
  Random random(2);
  for (int path = 0; path < 120; ++path) {
    double apexX = 0.0, apexY = std::sqrt(3.0), width = 4.0, height = std::sqrt(12.0);
    const int depth = random.Below(45);
    for (int level = 0; level <= depth; ++level) {
      deepX = apexX;
      deepY = apexY - height * 0x1p-12;
      holeX = apexX;
      holeY = apexY - height * (2.0 / 3.0);
      for (int i = 0; i < 4; ++i) {
        const double t = random.Uniform(0.0, 1.0);
        Comparison::Nudged(apexX - t * (width * 0.5), apexY - t * height, compare);
        Comparison::Nudged(apexX + t * (width * 0.5), apexY - t * height, compare);
        Comparison::Nudged(apexX + (t - 0.5) * width, apexY - height, compare);
        Comparison::Nudged(apexX + (t - 0.5) * width, apexY, compare);
        // The hole: the lower halves' inner edges and the top half's base.
        Comparison::Nudged(apexX - (1.0 - t) * (width * 0.25), apexY - (1.0 + t) * (height * 0.5), compare);
        Comparison::Nudged(apexX + (1.0 - t) * (width * 0.25), apexY - (1.0 + t) * (height * 0.5), compare);
        Comparison::Nudged(apexX + (t - 0.5) * (width * 0.5), apexY - height * 0.5, compare);
      }
      for (int m = -2; m <= 2; ++m) {
        const double x = apexX + m * (width * 0.25);
        Comparison::Nudged(x, apexY, compare);
        Comparison::Nudged(x, apexY - height * 0.5, compare);
        Comparison::Nudged(x, apexY - height * random.Uniform(0.0, 1.0), compare);
      }
      const double halfHeight = height * 0.5;
      switch (random.Below(3)) {
        case 0:
          break;
        case 1:
          apexX = apexX - width * 0.25;
          apexY = apexY - halfHeight;
          break;
        default:
          apexX = apexX + width * 0.25;
          apexY = apexY - halfHeight;
          break;
      }
      width = width * 0.5;
      height = halfHeight;
    }
  }
}

// Points that stay in top halves down to subnormal heights, where halving is
// no longer exact: below the apexes at height 0 of the two lower halves of the
// start triangle, and near the apex of the start triangle.
TEST(Differential, SierpinskiSubnormalHeights) {
  Comparison comparison("Sierpinski subnormal heights");
  for (double apexX : {-1.0, 1.0}) {
    for (double dy : {-1e-300, -1e-305, -0x1p-1022, -0x1p-1030, -0x1p-1050, -0x1p-1074, -1e-200}) {
      for (double dx : {0.0, 1e-320, -1e-310, 5e-301, -4e-300, 1e-200, 0x1p-1074}) {
        Comparison::Nudged(apexX + dx, dy, [&](double x, double y) {
          for (int32_t limit : {3000, 1100, 1076}) comparison.Compare(SierpinskiTriangle, x, y, limit);
        });
        comparison.Compare(SierpinskiTriangle, dx, dy, 3000);
      }
    }
  }
}

// Views as deep as doubles resolve: grids one unit in the last place apart
// about triangles 48 levels down random paths and about the start
// triangle's lower-right corner.  From level 50 on, the rounding of the
// apexes reaches the halves' widths, and the two lower halves' apexes come
// within a few units of each other, where the far-right shortcut's bound
// (lemma S7) and the written order of the halves decide.
TEST(Differential, SierpinskiAtTheLimitOfDoubles) {
  Comparison comparison("Sierpinski at the limit of doubles");
  const auto grid = [&](double centreX, double centreY) {
    const double ulp = std::nextafter(std::fabs(centreX), kInf) - std::fabs(centreX);
    Grid(centreX, centreY, 48 * ulp, 48, 48,
         [&](double x, double y) { comparison.Compare(SierpinskiTriangle, x, y, 5000); });
  };
  grid(2.0 - 0x1p-48, -kSqrt3 + 0x1p-49);
  Random random(11);
  for (int path = 0; path < 24; ++path) {
    double apexX = 0.0, apexY = kSqrt3, width = 4.0, height = std::sqrt(12.0);
    for (int level = 0; level < 48; ++level) {
      const int step = random.Below(3);
      if (step != 0) {
        apexX = step == 1 ? apexX - width * 0.25 : apexX + width * 0.25;
        apexY = apexY - height * 0.5;
      }
      width = width * 0.5;
      height = height * 0.5;
    }
    grid(apexX, apexY - height * 0.5);
  }
}

const ApolloRadii kApolloRadii[] = {
    kDefaultRadii, {1.0, 1.0, 1.0}, {0.5, 0.3, 0.2}, {2.0, 0.01, 1.0}, {1e3, 1.0, 0.5},
};

TEST(Differential, ApolloGrids) {
  Comparison comparison("ApolloCircles grids");
  for (const ApolloRadii& radii : kApolloRadii) {
    Grid(-0.34, -0.24, 3.3, 320, 180, [&](double x, double y) { comparison.Compare(ApolloCircles, x, y, 250, radii); });
  }
  const ApolloRadii radii = kApolloRadii[0];
  const auto each = [&](double x, double y) { comparison.Compare(ApolloCircles, x, y, 250, radii); };
  Grid(-0.036985331645101975, 0.09195348009873582, 1e-6, 200, 200, each);
  Grid(0.035483739253714154, -0.11074522813182643, 3e-5, 200, 200, each);
  Grid(-0.34, -0.24, 3.3, 100, 60, [&](double x, double y) {
    for (int32_t limit : kLimits) comparison.Compare(ApolloCircles, x, y, limit, radii);
  });
}

// The circles of random paths through the packing, with the literal
// implementation's own geometry: points on every circle's rim, the tangency
// points that are the corners of the gap triangles, and points on their
// edges.
TEST(Differential, ApolloRimsAndTangencyPoints) {
  Comparison comparison("ApolloCircles rims");
  Random random(3);
  for (const ApolloRadii& radii : kApolloRadii) {
    const auto compare = [&](double x, double y) { comparison.Compare(ApolloCircles, x, y, 250, radii); };
    const auto compareAt = [&](reference::Point p) { Comparison::Nudged(p.x, p.y, compare); };
    const reference::StartingGap start = reference::MovedStartingCircles(radii);
    for (int path = 0; path < 60; ++path) {
      Circle a = start.circle1, b = start.circle2, c = start.circle3;
      const int depth = random.Below(16);
      for (int level = 0; level <= depth; ++level) {
        const Circle d = reference::InnerTangentCircle(a, b, c);
        for (int i = 0; i < 3; ++i) {
          const double angle = random.Uniform(0.0, 6.283185307179586);
          Comparison::Nudged(d.x + d.radius * std::cos(angle), d.y + d.radius * std::sin(angle), compare);
        }
        const reference::Point tAD = reference::TangencyPoint(a, d), tBD = reference::TangencyPoint(b, d),
                               tCD = reference::TangencyPoint(c, d), tAB = reference::TangencyPoint(a, b),
                               tAC = reference::TangencyPoint(a, c), tBC = reference::TangencyPoint(b, c);
        for (const reference::Point& corner : {tAD, tBD, tCD, tAB, tAC, tBC}) compareAt(corner);
        // The midpoints of the edges of the three smaller gaps' triangles,
        // which the nudges move to either side of the edge.
        const reference::Point edges[][2] = {{tAD, tBD}, {tAD, tAB}, {tBD, tAB}, {tAD, tCD}, {tAD, tAC},
                                             {tCD, tAC}, {tBD, tCD}, {tBD, tBC}, {tCD, tBC}};
        for (const auto& [from, to] : edges) compareAt({0.5 * (from.x + to.x), 0.5 * (from.y + to.y)});
        reference::EnterSmallerGap(a, b, c, d, random.Below(3));
      }
    }
    for (const Circle& circle : {start.circle1, start.circle2, start.circle3}) {
      for (int i = 0; i < 16; ++i) {
        const double angle = random.Uniform(0.0, 6.283185307179586);
        Comparison::Nudged(circle.x + circle.radius * std::cos(angle), circle.y + circle.radius * std::sin(angle),
                           compare);
      }
    }
  }
}

// Radii that make the packing degenerate: NaN or infinite circles, zero radii,
// and radii so far apart that a gap's inner circle rounds to a circle of the
// gap (the descent then repeats one gap, which the product cuts short).
TEST(Differential, ApolloDegenerateRadii) {
  Comparison comparison("ApolloCircles degenerate radii");
  const ApolloRadii degenerate[] = {
      {0.945, 0.625, 0.0}, {0.945, 0.0, 0.375}, {0.0, 0.625, 0.375}, {-0.945, 0.625, 0.375},
      {0.945, -0.625, 0.375}, {1e9, 1.0, 1.0}, {1.0, 1e-9, 1e-9}, {1e12, 1.0, 1e-12},
      {kNaN, 0.625, 0.375}, {0.945, kInf, 0.375}, {0x1p-1074, 0.625, 0.375},
      {7.105427410540561e-15, 1.000243187608259, 4.966907486601839e-91},
  };
  for (const ApolloRadii& radii : degenerate) {
    Grid(0.0, 0.0, 4.0, 40, 24, [&](double x, double y) {
      for (int32_t limit : {4, 7, 100}) comparison.Compare(ApolloCircles, x, y, limit, radii);
    });
    for (double x : kSpecial) {
      for (double y : kSpecial) comparison.Compare(ApolloCircles, x, y, 100, radii);
    }
  }
}

// Radii so far apart that a gap's inner circle rounds to the circle it
// replaces, or its centre flips between neighbouring doubles: from some level
// on the descent enters again, bit for bit, gaps it entered before, and the
// literal descent would repeat them until the count reached the limit, for
// minutes at the largest one.  The product must see the repetition and give
// the literal's answer, the limit, at once; at limits the literal reaches
// quickly, before, during and after the first repetition, the counts must be
// the literal's.  The cycles depend on the last bits of the starting circles:
// should a case stop repeating, bench/cycling_radii finds others.
TEST(Differential, ApolloDescentsThatRepeatAGap) {
  struct Case {
    ApolloRadii radii;
    double x, y;
    int64_t period;
  };
  const Case cases[] = {
      {{0.945, 10.0, 1e-134}, 0.0, -4e-9, 2},
      {{6.5452837511539393e-15, 1.9844303655390421e-68, 2.1288799628819572}, 0.0, -8.8817841970012523e-16, 2},
      {{3.2467415262563273e+89, 2.9468442494259637e+90, 4.1550614484686394e+33}, 1.8785844675468702e+33,
       -9.5248794966374797e+80, 3},
  };
  Comparison comparison("ApolloCircles descents that repeat a gap");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.radii.radius1 << " " << c.radii.radius2 << " " << c.radii.radius3);
    const reference::DescentCycle cycle = reference::FindDescentCycle(c.x, c.y, c.radii, 100000);
    ASSERT_EQ(cycle.period, c.period) << "the literal descent repeats with another period, or not at all";
    const int64_t firstRepeat = cycle.start + cycle.period;
    for (int64_t limit = 1; limit < firstRepeat + 4 * cycle.period + 8; ++limit) {
      comparison.Compare(ApolloCircles, c.x, c.y, int32_t(limit), c.radii);
    }
    for (int32_t limit : {1000, 100000}) comparison.Compare(ApolloCircles, c.x, c.y, limit, c.radii);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CalcApolloCircles(c.x, c.y, INT32_MAX, c.radii, nullptr), INT32_MAX);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed.count(), 1.0) << "seconds for the largest limit";
  }
}

// Radii 5e16 apart, circle 1 in the cusp of the two others: from the sixth
// gap on, each gap's newest circle has, bit for bit, the centre of the one
// before, and the literal descent follows that chain for 3.1e8 levels to the
// limit, 10 s and more.  The product must see where the chain begins and give
// the literal's counts: for that point at every limit up to past the chain's
// start and at limits deep into the chain, for points about it, some counting
// the limit and some not, with a memo and without, and the limit at once at
// the largest.  Should the literal descent stop making the chain, the case no
// longer tests it: the first check says so.
TEST(Differential, ApolloConcentricChain) {
  const ApolloRadii radii{std::bit_cast<double>(0x301e251b7a8ec843ull), std::bit_cast<double>(0x3396dce437b6531aull),
                          std::bit_cast<double>(0x3397b333e0b8ee48ull)};
  const double x = std::bit_cast<double>(0x301180c911bbacc7ull);
  const double y = std::bit_cast<double>(0x31b3edc8f65d8126ull);

  int32_t gaps = 0, sameCentres = 0;
  Circle before{};
  reference::CalcApolloCirclesWatched(x, y, 1000, radii, [&](Circle, Circle, Circle c) {
    if (++gaps > 5 && std::bit_cast<uint64_t>(c.x) == std::bit_cast<uint64_t>(before.x) &&
        std::bit_cast<uint64_t>(c.y) == std::bit_cast<uint64_t>(before.y) && c.radius < before.radius) {
      ++sameCentres;
    }
    before = c;
  });
  ASSERT_EQ(sameCentres, gaps - 5) << "the literal descent no longer keeps one centre";

  Comparison comparison("ApolloCircles concentric chain");
  Comparison withMemo("ApolloCircles concentric chain, with a memo");
  for (int32_t limit = -1; limit < 40; ++limit) comparison.Compare(ApolloCircles, x, y, limit, radii);
  for (int32_t limit : {1000, 1000000}) comparison.Compare(ApolloCircles, x, y, limit, radii);
  const auto memo = std::make_unique<ApolloMemo>();
  int32_t limits = 0, others = 0;
  for (int32_t limit : {1000, 100000}) {
    Grid(x, y, 1e-75, 9, 9, [&](double px, double py) {
      const int32_t literal = reference::CalcApolloCircles(px, py, limit, radii);
      comparison.Expect(px, py, limit, CalcApolloCircles(px, py, limit, radii, nullptr), literal);
      withMemo.Expect(px, py, limit, CalcApolloCircles(px, py, limit, radii, memo.get()), literal);
      ++(literal == limit ? limits : others);
    });
  }
  EXPECT_GT(limits, 0) << "no point of the window counts the limit";
  EXPECT_GT(others, 0) << "every point of the window counts the limit";

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CalcApolloCircles(x, y, INT32_MAX, radii, nullptr), INT32_MAX);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed.count(), 1.0) << "seconds for the largest limit";
}

// The level at which the product takes the descent of the point up below the
// deepest kept box that holds it (lemma C18), or 0 where it descends from the
// top: the path of a count with the memo, whose configuration must be the
// radii's, the point in none of the starting circles and the limit one at
// which a descent begins.  What lets a test show that its points go that way.
int32_t TakeUpLevel(const ApolloMemo& memo, ApolloRadii radii, double x, double y, int32_t limit) {
  const apollo::Point p{x, y};
  const bool sameRadii = memo.startKnown != 0 && memo.radiusBits[0] == std::bit_cast<uint64_t>(radii.radius1) &&
                         memo.radiusBits[1] == std::bit_cast<uint64_t>(radii.radius2) &&
                         memo.radiusBits[2] == std::bit_cast<uint64_t>(radii.radius3);
  if (!sameRadii || limit <= 3 || memo.path.kept == 0 || apollo::IsInside(memo.start.a, p) ||
      apollo::IsInside(memo.start.b, p) || apollo::IsInside(memo.start.c, p)) {
    return 0;
  }
  return memo.path.TakeUpLevel(p);
}

// One memo handed every point of a sequence, as one thread of the module
// hands its own: each count against the literal implementation's and against
// the product's without a memo.  What the memo keeps from the points before
// must never show in a count, whatever they were.  The sequence counts the
// points whose descent was taken up below a kept box, the levels they
// skipped, and those whose limit the kept depth there had passed.
class MemoSequence {
 public:
  explicit MemoSequence(const std::string& what)
      : literal_(what), bare_(what, "with a memo", "without"), memo_(std::make_unique<ApolloMemo>()) {}

  // The level at which the point's descent was taken up below a kept box, 0
  // where it descended from the top.
  int32_t Compare(ApolloRadii radii, double x, double y, int32_t limit) {
    const int32_t takeUp = TakeUpLevel(*memo_, radii, x, y, limit);
    ++calls_;
    if (takeUp > 0) {
      ++takenUp_;
      skippedLevels_ += takeUp;
      if (limit < memo_->path.KeptRecord(takeUp).depth) ++takenUpPastLimit_;
      if (takeUp < memo_->path.base) ++atCheckpoints_;
    }
    const int32_t kept = CalcApolloCircles(x, y, limit, radii, memo_.get());
    literal_.Expect(x, y, limit, kept, reference::CalcApolloCircles(x, y, limit, radii));
    bare_.Expect(x, y, limit, kept, CalcApolloCircles(x, y, limit, radii, nullptr));
    return takeUp;
  }

  ApolloMemo& memo() { return *memo_; }
  int64_t calls() const { return calls_; }
  int64_t takenUp() const { return takenUp_; }
  int64_t skippedLevels() const { return skippedLevels_; }
  int64_t takenUpPastLimit() const { return takenUpPastLimit_; }
  int64_t atCheckpoints() const { return atCheckpoints_; }

 private:
  Comparison literal_;
  Comparison bare_;
  std::unique_ptr<ApolloMemo> memo_;
  int64_t calls_ = 0;
  int64_t takenUp_ = 0;
  int64_t skippedLevels_ = 0;
  int64_t takenUpPastLimit_ = 0;
  int64_t atCheckpoints_ = 0;
};

struct PlanePoint {
  double x;
  double y;
};

std::vector<PlanePoint> GridPoints(double centreX, double centreY, double width, int columns, int rows) {
  std::vector<PlanePoint> points;
  Grid(centreX, centreY, width, columns, rows, [&](double x, double y) { points.push_back({x, y}); });
  return points;
}

// The orders in which a host may visit the pixels of a view of columns by
// rows, as indexes into its points in row order: rows, reversed, columns,
// tiles (a partial one at the right and bottom edges), rows alternating in
// direction, the interlaced passes of every 8th row and column first, and
// shuffled.  Which boxes a point finds depends on the point before.
struct VisitOrder {
  const char* name;
  std::vector<int32_t> indexes;
  bool neighbours;  // whether each point but a few comes next to the one before
};

// The interlaced pass of the line v: 0 for every 8th line, then 1 for those
// halfway between, 2 and 3 for the quarters, 4 to 7 for the rest.
int32_t InterlacedPass(int32_t v) { return (v & 1) << 2 | (v & 2) | (v >> 2 & 1); }

std::vector<VisitOrder> VisitOrders(int32_t columns, int32_t rows, Random& random) {
  constexpr int32_t kTile = 16;
  const auto at = [columns](int32_t column, int32_t row) { return row * columns + column; };
  std::vector<int32_t> byRows, byColumns, tiles, serpentine;
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t column = 0; column < columns; ++column) {
      byRows.push_back(at(column, row));
      serpentine.push_back(at(row % 2 == 0 ? column : columns - 1 - column, row));
    }
  }
  for (int32_t column = 0; column < columns; ++column) {
    for (int32_t row = 0; row < rows; ++row) byColumns.push_back(at(column, row));
  }
  for (int32_t top = 0; top < rows; top += kTile) {
    for (int32_t left = 0; left < columns; left += kTile) {
      for (int32_t row = top; row < std::min(top + kTile, rows); ++row) {
        for (int32_t column = left; column < std::min(left + kTile, columns); ++column) {
          tiles.push_back(at(column, row));
        }
      }
    }
  }
  std::vector<int32_t> interlaced = byRows;
  const auto pass = [columns](int32_t i) {
    return std::pair(InterlacedPass(i / columns % 8), InterlacedPass(i % columns % 8));
  };
  std::stable_sort(interlaced.begin(), interlaced.end(), [&](int32_t i, int32_t j) { return pass(i) < pass(j); });
  std::vector<int32_t> shuffled = byRows;
  for (size_t i = shuffled.size() - 1; i > 0; --i) std::swap(shuffled[i], shuffled[random.Below(int(i + 1))]);
  return {{"rows", byRows, true},
          {"reversed", std::vector<int32_t>(byRows.rbegin(), byRows.rend()), true},
          {"columns", byColumns, true},
          {"tiles", tiles, true},
          {"serpentine", serpentine, true},
          {"interlaced", interlaced, false},
          {"shuffled", shuffled, false}};
}

// The deep windows and the whole figure, each visit order through one memo,
// at one limit and with the limit changing from point to point, which the
// kept levels must not carry over: a point taken up below a kept box whose
// depth there has passed its limit counts the limit.  In the orders in which
// each point but a few comes next to the one before, the points of the deep
// windows skip the tests of more than 5 levels each, on average.
TEST(DifferentialMemo, ApolloOrders) {
  struct Window {
    PlanePoint centre;
    double width;
    int32_t columns;
    int32_t rows;
    bool deep;
  };
  const Window windows[] = {
      {{-0.036985331645101975, 0.09195348009873582}, 1e-6, 160, 90, true},
      {{0.035483739253714154, -0.11074522813182643}, 3e-5, 160, 90, true},
      {{-0.036985331645101975, 0.09195348009873582}, 1e-9, 120, 68, true},
      {{-0.34, -0.24}, 3.3, 160, 90, false},
  };
  const ApolloRadii radii = kApolloRadii[0];
  const int32_t changingLimits[] = {250, 7, 3, 40, 4, 1000, 5, 6, 12, -1, 100};
  Random random(5);
  for (const Window& window : windows) {
    const std::vector<PlanePoint> points =
        GridPoints(window.centre.x, window.centre.y, window.width, window.columns, window.rows);
    for (const VisitOrder& order : VisitOrders(window.columns, window.rows, random)) {
      SCOPED_TRACE(testing::Message() << order.name << ", a window " << window.width << " wide");
      MemoSequence atOneLimit(std::string("ApolloCircles memo, ") + order.name);
      MemoSequence changing(std::string("ApolloCircles memo, limits changing, ") + order.name);
      for (size_t i = 0; i < order.indexes.size(); ++i) {
        const PlanePoint p = points[size_t(order.indexes[i])];
        atOneLimit.Compare(radii, p.x, p.y, 250);
        changing.Compare(radii, p.x, p.y, changingLimits[i % std::size(changingLimits)]);
      }
      if (window.deep && order.neighbours) {
        EXPECT_GT(atOneLimit.skippedLevels(), 5 * atOneLimit.calls());
      }
      if (window.deep) {
        EXPECT_GT(changing.takenUpPastLimit(), 0);
      }
    }
  }
  // The other radii sets, over the whole figure in row order.
  for (const ApolloRadii& other : kApolloRadii) {
    MemoSequence sequence("ApolloCircles memo, radii sets");
    for (const PlanePoint& p : GridPoints(-0.34, -0.24, 3.3, 120, 68)) sequence.Compare(other, p.x, p.y, 250);
  }
}

// The rims and tangency points of random paths, each nudged point called right
// after a point deep inside the circle it lies on, and again right after the
// centre of the next circle of the path, below the point's level: the memo
// then holds a descent that shares the point's levels down to its own, and
// the point parts from it exactly where its last bits decide.  Then, after
// that centre, the nudged points one after the other, as a view's pixels
// come: each finds the boxes its neighbour built about itself, and takes up
// its descent below them, many at the level of the circle or gap it lies on.
TEST(DifferentialMemo, ApolloRimsAfterDeepPoints) {
  MemoSequence sequence("ApolloCircles memo, rims after deep points");
  int64_t nudged = 0, takenUp = 0, atOwnLevel = 0;
  Random random(6);
  for (const ApolloRadii& radii : kApolloRadii) {
    const reference::StartingGap start = reference::MovedStartingCircles(radii);
    for (int path = 0; path < 12; ++path) {
      Circle a = start.circle1, b = start.circle2, c = start.circle3;
      const int depth = random.Below(20);
      for (int level = 0; level <= depth; ++level) {
        const Circle d = reference::InnerTangentCircle(a, b, c);
        const Circle next[3][3] = {{a, b, d}, {a, c, d}, {b, c, d}};
        const int step = random.Below(3);
        const Circle deeper = reference::InnerTangentCircle(next[step][0], next[step][1], next[step][2]);
        const auto compare = [&](double x, double y) {
          const int32_t takeUp = sequence.Compare(radii, x, y, 250);
          ++nudged;
          takenUp += takeUp > 0;
          atOwnLevel += takeUp > 0 && takeUp == level;
        };
        const auto compareAfter = [&](Circle primer, reference::Point p) {
          Comparison::Nudged(p.x, p.y, [&](double x, double y) {
            sequence.Compare(radii, primer.x, primer.y, 250);
            compare(x, y);
            sequence.Compare(radii, deeper.x, deeper.y, 250);
            compare(x, y);
          });
          sequence.Compare(radii, deeper.x, deeper.y, 250);
          Comparison::Nudged(p.x, p.y, compare);
        };
        for (int i = 0; i < 3; ++i) {
          const double angle = random.Uniform(0.0, 6.283185307179586);
          compareAfter(d, {d.x + d.radius * std::cos(angle), d.y + d.radius * std::sin(angle)});
        }
        const reference::Point tAD = reference::TangencyPoint(a, d), tBD = reference::TangencyPoint(b, d),
                               tCD = reference::TangencyPoint(c, d), tAB = reference::TangencyPoint(a, b),
                               tAC = reference::TangencyPoint(a, c), tBC = reference::TangencyPoint(b, c);
        for (const reference::Point& onD : {tAD, tBD, tCD}) compareAfter(d, onD);
        compareAfter(b, tAB);
        compareAfter(c, tAC);
        compareAfter(c, tBC);
        const reference::Point edges[][2] = {{tAD, tBD}, {tAD, tAB}, {tBD, tAB}, {tAD, tCD}, {tAD, tAC},
                                             {tCD, tAC}, {tBD, tCD}, {tBD, tBC}, {tCD, tBC}};
        for (const auto& [from, to] : edges) compareAfter(d, {0.5 * (from.x + to.x), 0.5 * (from.y + to.y)});
        a = next[step][0];
        b = next[step][1];
        c = next[step][2];
      }
    }
  }
  // Guards against sequences whose nudged points descend from the top, or
  // take up only far above their own levels.
  EXPECT_GT(takenUp, nudged / 4);
  EXPECT_GT(atOwnLevel, nudged / 20);
}

// The boundaries of the kept boxes (lemma C18), once deep points have built
// them: the corners and the middles of the sides of each box, each nudged by
// up to two doubles either way in x and in y, each counted with the memo as
// the boxes left it.  A point just inside a box takes its descent up below
// the box's level, one just outside walks that level or takes up above it.
// Each at the limit of a view, and at the depth of the level below the box
// and one less, where a point inside counts the limit at once.  The boxes
// come of row-order sweeps over deep windows, stopped at points spread over
// the sweep, and of points about the deepest circle of random paths, each
// called after the one before as a neighbour in a view would be.
TEST(DifferentialMemo, ApolloKeptBoxEdges) {
  MemoSequence probes("ApolloCircles memo, kept box edges");
  int32_t deepest = 0;
  const auto probeBoxes = [&](MemoSequence& built, ApolloRadii radii) {
    const auto kept = std::make_unique<ApolloMemo>(built.memo());
    deepest = std::max(deepest, kept->path.boxed);
    for (int32_t i = kept->path.base; i < kept->path.boxed; ++i) {
      const take_up::Box& box = kept->path.BoxOf(i);
      const double middleX = 0.5 * (box.xLow + box.xHigh), middleY = 0.5 * (box.yLow + box.yHigh);
      const PlanePoint onEdges[] = {{box.xLow, box.yLow},  {box.xLow, box.yHigh}, {box.xHigh, box.yLow},
                                    {box.xHigh, box.yHigh}, {box.xLow, middleY},    {box.xHigh, middleY},
                                    {middleX, box.yLow},    {middleX, box.yHigh}};
      const int32_t below = kept->path.At(i + 1).depth;
      for (const PlanePoint& p : onEdges) {
        Comparison::Nudged(p.x, p.y, [&](double x, double y) {
          for (int32_t limit : {250, below, below - 1}) {
            probes.memo() = *kept;
            probes.Compare(radii, x, y, limit);
          }
        });
      }
    }
  };

  const ApolloRadii radii = kApolloRadii[0];
  // Each sweep's points skip, on average, the tests of more than
  // leastSkipped levels each: the boxes reach down most of the levels that
  // neighbours share.
  const struct {
    PlanePoint centre;
    double width;
    int32_t leastSkipped;
  } windows[] = {{{-0.036985331645101975, 0.09195348009873582}, 1e-6, 8},
                 {{0.035483739253714154, -0.11074522813182643}, 3e-5, 4},
                 {{-0.036985331645101975, 0.09195348009873582}, 1e-9, 12}};
  for (const auto& window : windows) {
    const std::vector<PlanePoint> points = GridPoints(window.centre.x, window.centre.y, window.width, 96, 54);
    MemoSequence sweep("ApolloCircles memo, a sweep before the box edges");
    for (size_t i = 0; i < points.size(); ++i) {
      sweep.Compare(radii, points[i].x, points[i].y, 250);
      if ((i + 1) % (points.size() / 4) == 0) probeBoxes(sweep, radii);
    }
    EXPECT_GT(sweep.skippedLevels(), window.leastSkipped * sweep.calls())
        << "a sweep of a window " << window.width << " wide";
  }

  Random random(8);
  for (const ApolloRadii& pathRadii : kApolloRadii) {
    const reference::StartingGap start = reference::MovedStartingCircles(pathRadii);
    for (int path = 0; path < 4; ++path) {
      Circle a = start.circle1, b = start.circle2, c = start.circle3;
      const int depth = 8 + random.Below(16);
      for (int level = 0; level < depth; ++level) {
        reference::EnterSmallerGap(a, b, c, reference::InnerTangentCircle(a, b, c), random.Below(3));
      }
      const Circle d = reference::InnerTangentCircle(a, b, c);
      MemoSequence about("ApolloCircles memo, about a deep circle before the box edges");
      for (int row = -1; row <= 1; ++row) {
        for (int column = -1; column <= 1; ++column) {
          about.Compare(pathRadii, d.x + column * 0.25 * d.radius, d.y + row * 0.25 * d.radius, 250);
        }
      }
      probeBoxes(about, pathRadii);
    }
  }
  // Guards against boxes that hold none of the points just inside them.
  EXPECT_GT(deepest, 15);
  EXPECT_GT(probes.takenUp(), probes.calls() / 2);
  EXPECT_GT(probes.takenUpPastLimit(), probes.calls() / 8);
}

// Two parameter blocks with different radii alternating in one thread, and a
// block whose radii are rewritten between calls, by one unit in the last
// place, which moves every circle by a rounding amount and changes the counts
// of points on the rims, where these points lie.
TEST(DifferentialMemo, ApolloRadiiChanging) {
  const ApolloRadii pairs[][2] = {
      {kApolloRadii[0], kApolloRadii[2]},
      {kApolloRadii[0], {0.945, 0.625, 0.0}},
      {{0.945, 0.625, 0.0}, {0.945, 0.625, -0.0}},
      {kApolloRadii[3], {kNaN, 0.625, 0.375}},
      {kApolloRadii[4], {1e12, 1.0, 1e-12}},
  };
  for (const auto& pair : pairs) {
    MemoSequence sequence("ApolloCircles memo, two blocks alternating");
    int i = 0;
    Grid(-0.34, -0.24, 3.3, 80, 45, [&](double x, double y) { sequence.Compare(pair[i++ % 2], x, y, 250); });
    Grid(0.035483739253714154, -0.11074522813182643, 3e-5, 60, 34,
         [&](double x, double y) { sequence.Compare(pair[i++ % 2], x, y, 250); });
  }

  MemoSequence rewritten("ApolloCircles memo, radii rewritten");
  const ApolloRadii original = kApolloRadii[0];
  // Each radius alone one unit in the last place away, and back in between.
  const ApolloRadii rewrites[] = {
      original, {std::nextafter(original.radius1, kInf), original.radius2, original.radius3},
      original, {original.radius1, std::nextafter(original.radius2, 0.0), original.radius3},
      original, {original.radius1, original.radius2, std::nextafter(original.radius3, kInf)},
  };
  int call = 0;
  const auto compare = [&](double x, double y) {
    rewritten.Compare(rewrites[call++ / 3 % std::size(rewrites)], x, y, 250);
  };
  const reference::StartingGap start = reference::MovedStartingCircles(original);
  Random random(7);
  Circle a = start.circle1, b = start.circle2, c = start.circle3;
  for (int level = 0; level < 12; ++level) {
    const Circle d = reference::InnerTangentCircle(a, b, c);
    for (const reference::Point& p : {reference::TangencyPoint(a, d), reference::TangencyPoint(b, d),
                                      reference::TangencyPoint(c, d), reference::TangencyPoint(a, b)}) {
      Comparison::Nudged(p.x, p.y, [&](double x, double y) {
        compare(d.x, d.y);
        compare(x, y);
      });
    }
    const Circle next[3][3] = {{a, b, d}, {a, c, d}, {b, c, d}};
    const int step = random.Below(3);
    a = next[step][0];
    b = next[step][1];
    c = next[step][2];
  }
}

// Descents deeper than the window of kept levels: along the common tangent
// of starting circles 1 and 2 into the cusp between them, where every level
// enters the gap (a, b, d) and the circles shrink only as the square of the
// level, towards their tangency point and back.
TEST(DifferentialMemo, ApolloDeeperThanKept) {
  const ApolloRadii radii = kApolloRadii[0];
  const reference::StartingGap start = reference::MovedStartingCircles(radii);
  const Circle one = start.circle1, two = start.circle2;
  const reference::Point cusp = reference::TangencyPoint(one, two);
  // Perpendicular to the line of centres, towards the first inner circle at
  // the origin.
  double ux = one.y - two.y, uy = two.x - one.x;
  if (ux * -cusp.x + uy * -cusp.y < 0.0) ux = -ux, uy = -uy;
  const double length = std::sqrt(ux * ux + uy * uy);
  std::vector<PlanePoint> line;
  for (int i = 0; i < 200; ++i) {
    const double t = std::pow(10.0, -2.0 - 2.0 * i / 199.0) / length;
    line.push_back({cusp.x + t * ux, cusp.y + t * uy});
  }
  int32_t deepest = 0;
  constexpr int32_t kLimit = 3 * apollo::KeptPath::kLevels + 3;
  MemoSequence sequence("ApolloCircles memo, deeper than kept");
  for (int pass = 0; pass < 2; ++pass) {
    for (const PlanePoint& p : line) {
      deepest = std::max(deepest, reference::CalcApolloCircles(p.x, p.y, kLimit, radii));
      sequence.Compare(radii, p.x, p.y, kLimit);
    }
    std::reverse(line.begin(), line.end());
  }
  // Guards against a line that never leaves the kept levels.
  EXPECT_GT(deepest, 3 + 2 * apollo::KeptPath::kLevels);
}

// Descents thousands of levels deep, of which the path keeps some in its
// window and checkpoints above: a view 1e-10 wide, 1e-4 from where starting
// circles 1 and 2 touch, about the rim of the chain's circle 7,525 levels
// down and the limit points beside it, in every order.  After each sweep,
// points of a view 0.001 from the touching point, which share only the
// chain's first 750 levels and no box, between points of the sweep.  Then
// the edges of the window's first and last boxes and of every eighth
// checkpoint's, each nudged by up to two doubles, counted with the memo as
// the first sweep left it: a point just inside a checkpoint's box and
// outside the window's takes up at the checkpoint.
TEST(DifferentialMemo, ApolloDeeperThanTheWindow) {
  const ApolloRadii radii = kApolloRadii[0];
  constexpr int32_t kLimit = 10000;
  const std::vector<PlanePoint> deep = GridPoints(-0.018114839553376338, -0.37581121969135775, 1e-10, 32, 18);
  const std::vector<PlanePoint> shallow = GridPoints(-0.018114839553376338, -0.37491122314790193, 1e-10, 5, 2);
  Random random(11);
  int32_t deepestBase = 0, widestStride = 0;
  std::unique_ptr<ApolloMemo> swept;
  for (const VisitOrder& order : VisitOrders(32, 18, random)) {
    SCOPED_TRACE(order.name);
    MemoSequence sequence(std::string("ApolloCircles memo, deeper than the window, ") + order.name);
    for (int32_t index : order.indexes) {
      const PlanePoint p = deep[size_t(index)];
      sequence.Compare(radii, p.x, p.y, kLimit);
      deepestBase = std::max(deepestBase, sequence.memo().path.base);
      widestStride = std::max(widestStride, sequence.memo().path.checkpointStride);
    }
    if (!swept) swept = std::make_unique<ApolloMemo>(sequence.memo());
    for (size_t i = 0; i < 60; ++i) {
      const PlanePoint p = i % 6 == 0 ? shallow[i / 6] : deep[size_t(order.indexes[i])];
      sequence.Compare(radii, p.x, p.y, kLimit);
    }
  }

  MemoSequence probes("ApolloCircles memo, the edges of deep boxes");
  const take_up::KeptPath<apollo::PathLevels>& path = swept->path;
  std::vector<take_up::Box> edged;
  for (int32_t i : {path.base, path.base + 1, path.boxed - 2, path.boxed - 1}) {
    if (path.base <= i && i < path.boxed) edged.push_back(path.BoxOf(i));
  }
  for (int32_t i = 0; i < path.checkpointCount; i += 8) edged.push_back(path.checkpoints[i].arrival);
  for (const take_up::Box& box : edged) {
    const double middleX = 0.5 * (box.xLow + box.xHigh), middleY = 0.5 * (box.yLow + box.yHigh);
    for (const PlanePoint& p : {PlanePoint{box.xLow, middleY}, PlanePoint{box.xHigh, middleY},
                                PlanePoint{middleX, box.yLow}, PlanePoint{middleX, box.yHigh}}) {
      Comparison::Nudged(p.x, p.y, [&](double x, double y) {
        probes.memo() = *swept;
        probes.Compare(radii, x, y, kLimit);
      });
    }
  }
  // Guards against a fixture that never slides the window past thousands of
  // levels, never thins the checkpoints, never takes up at one, or has no
  // deep boxes to probe.
  EXPECT_GT(deepestBase, 5 * apollo::KeptPath::kLevels);
  EXPECT_GT(widestStride, apollo::KeptPath::kFirstCheckpointStride);
  EXPECT_GE(edged.size(), 6u);
  EXPECT_GT(probes.atCheckpoints(), 0);
}
}  // namespace
}  // namespace tessellum
