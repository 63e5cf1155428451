// Lemma K2 (take_up/certified_square.h) and Apollo Circles' bounds over a
// box (lemma C18 (1) and (4), apollo_circles/apollo_box_bounds.h), the
// code's own templates instantiated on small formats:
//  - each step K2 names is monotone, on every pair of neighbouring values
//    and every other operand (which gives every pair, by transitivity), and
//    symmetric, on every pair;
//  - Times bounds fl(v f) for every v of every range and every f;
//  - over boxes of a small format, every point of each box: the ranges that
//    SidesOverBox takes from the box's corners hold each side's test at the
//    point, HoldsThroughout, FailsThroughout, OutsideThroughout and
//    InsideThroughout answer for every point as they answer for the box, and
//    for every box inside it (which CertifiedSquare's bisection assumes).
// The boxes are drawn at random about triangles and circles drawn at random,
// the points of each box all taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <initializer_list>
#include <vector>

#include "apollo_circles/apollo_box_bounds.h"
#include "small_formats.h"
#include "take_up/certified_square.h"

namespace {

namespace apollo = tessellum::apollo;
namespace take_up = tessellum::take_up;
using namespace tessellum::small_format;

template <typename Number>
class MonotoneStepsTest : public testing::Test {};
TYPED_TEST_SUITE(MonotoneStepsTest, SmallFormats);

TYPED_TEST(MonotoneStepsTest, EachStepIsMonotoneInEachOperand) {
  using Number = TypeParam;
  const std::vector<Number> values = Number::Finite();
  Failures failures;
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    const Number low = values[i];
    const Number high = values[i + 1];
    for (Number c : values) {
      const std::initializer_list<double> at{low.value(), high.value(), c.value()};
      failures.Check(low + c <= high + c, "fl(v + c) low, high, c", at);
      failures.Check(low - c <= high - c, "fl(v - c) low, high, c", at);
      failures.Check(c - low >= c - high, "fl(c - v) low, high, c", at);
      failures.Check(c >= 0.0 ? low * c <= high * c : low * c >= high * c, "fl(v c) low, high, c", at);
    }
  }
  EXPECT_EQ(failures.count(), 0) << failures.first();
}

// Rounding to nearest even is symmetric: negating an operand negates the
// result (zeros compared as equal, their signs aside).
TYPED_TEST(MonotoneStepsTest, EachStepIsSymmetric) {
  using Number = TypeParam;
  const std::vector<Number> values = Number::Finite();
  Failures failures;
  for (Number a : values) {
    for (Number b : values) {
      failures.Check((-a) + (-b) == -(a + b) && (-a) * b == -(a * b), "fl(-a + -b) or fl(-a b) a, b",
                     {a.value(), b.value()});
    }
  }
  EXPECT_EQ(failures.count(), 0) << failures.first();
}

// Every range [values[i], values[j]] and every factor: the least and the
// greatest product over the range, kept as j grows, lie within Times'.
TEST(TimesTest, BoundsTheProductOverEveryRange) {
  using Number = Precision5;
  const std::vector<Number> values = Number::Finite();
  Failures failures;
  for (Number f : values) {
    for (size_t i = 0; i < values.size(); ++i) {
      Number least = values[i] * f;
      Number most = least;
      for (size_t j = i; j < values.size(); ++j) {
        const Number product = values[j] * f;
        least = product < least ? product : least;
        most = product > most ? product : most;
        const take_up::BasicRange<Number> range = take_up::Times(take_up::BasicRange<Number>{values[i], values[j]}, f);
        failures.Check(range.low <= least && most <= range.high, "Times low, high, f",
                       {values[i].value(), values[j].value(), f.value()});
      }
    }
  }
  EXPECT_EQ(failures.count(), 0) << failures.first();
}

// The boxes' bounds on Precision5, coordinates in [-4, 4]: every test's
// value stays below the format's 2^8 (the finite values that lemma C18 (3)
// gives the doubles), and a box a few values wide straddles the triangles'
// edges and the circles' rims often.
class BoxBoundsTest : public testing::Test {
 protected:
  using Number = Precision5;
  using Point = apollo::BasicPoint<Number>;
  using Box = take_up::BasicBox<Number>;

  BoxBoundsTest() {
    for (Number v : Number::Finite()) {
      if (v >= -4.0 && v <= 4.0) coordinates_.push_back(v);
    }
  }

  Number AnyCoordinate() { return coordinates_[Index(coordinates_.size())]; }
  size_t Index(size_t size) { return std::uniform_int_distribution<size_t>(0, size - 1)(random_); }

  // A box whose sides take 1 to 6 neighbouring coordinates.
  Box AnyBox() {
    const size_t x = Index(coordinates_.size() - 6);
    const size_t y = Index(coordinates_.size() - 6);
    return Box{coordinates_[x], coordinates_[x + Index(6)], coordinates_[y], coordinates_[y + Index(6)]};
  }

  // The box with one side moved inward by one coordinate, or the box itself
  // where it is one coordinate wide across that side.
  Box Inner(const Box& box) {
    Box inner = box;
    Number* low = &inner.xLow;
    Number* high = &inner.xHigh;
    if (Index(2) == 1) {
      low = &inner.yLow;
      high = &inner.yHigh;
    }
    if (*low == *high) return box;
    if (Index(2) == 1) {
      *low = coordinates_[IndexOf(*low) + 1];
    } else {
      *high = coordinates_[IndexOf(*high) - 1];
    }
    return inner;
  }

  template <typename Check>
  void ForEachPoint(const Box& box, Check check) {
    for (size_t x = IndexOf(box.xLow); x <= IndexOf(box.xHigh); ++x) {
      for (size_t y = IndexOf(box.yLow); y <= IndexOf(box.yHigh); ++y) check(Point{coordinates_[x], coordinates_[y]});
    }
  }

  size_t IndexOf(Number v) const {
    return static_cast<size_t>(std::lower_bound(coordinates_.begin(), coordinates_.end(), v) - coordinates_.begin());
  }

  std::vector<Number> coordinates_;
  std::mt19937_64 random_{29};
};

bool Within(take_up::BasicRange<Precision5> range, Precision5 v) { return range.low <= v && v <= range.high; }

TEST_F(BoxBoundsTest, TrianglesSidesHoldOrFailThroughoutAsAtEveryPoint) {
  int64_t wrong = 0;
  int64_t holding = 0;
  int64_t failing = 0;
  int64_t straddling = 0;
  for (int triangles = 0; triangles < 2000; ++triangles) {
    const auto t = apollo::GapTriangleOf(Point{AnyCoordinate(), AnyCoordinate()}, Point{AnyCoordinate(), AnyCoordinate()},
                                         Point{AnyCoordinate(), AnyCoordinate()});
    for (int boxes = 0; boxes < 40; ++boxes) {
      const Box box = AnyBox();
      const Box inner = Inner(box);
      const apollo::SidesOver<Number> sides = apollo::SidesOverBox(t, box);
      const bool holds = apollo::HoldsThroughout(t, box);
      const bool fails = apollo::FailsThroughout(t, box);
      holding += holds;
      failing += fails;
      straddling += !holds && !fails;
      wrong += (holds && !apollo::HoldsThroughout(t, inner)) + (fails && !apollo::FailsThroughout(t, inner));
      ForEachPoint(box, [&](Point q) {
        const Number cu = apollo::CrossU(t, q);
        const Number cw = apollo::CrossW(t, q);
        const bool inside = apollo::HoldsBySides(cu, t.cv, cw);
        wrong += !Within(sides.first, cu * t.cv) + !Within(sides.second, cw * t.cv) +
                 !Within(sides.third, ((t.cv - cu) + cw) * t.cv) + (holds && !inside) + (fails && inside);
      });
    }
  }
  EXPECT_EQ(wrong, 0);
  // Each answer comes up often enough for a wrong one to be seen.
  EXPECT_GT(holding, 2000);
  EXPECT_GT(failing, 2000);
  EXPECT_GT(straddling, 2000);
}

TEST_F(BoxBoundsTest, CirclesOutsideOrInsideThroughoutAsAtEveryPoint) {
  int64_t wrong = 0;
  int64_t outside = 0;
  int64_t inside = 0;
  for (int circles = 0; circles < 2000; ++circles) {
    const tessellum::BasicCircle<Number> circle{AnyCoordinate(), AnyCoordinate(), AbsoluteValue(AnyCoordinate())};
    for (int boxes = 0; boxes < 40; ++boxes) {
      const Box box = AnyBox();
      const Box inner = Inner(box);
      const bool allOutside = apollo::OutsideThroughout(circle, box);
      const bool allInside = apollo::InsideThroughout(circle, box);
      outside += allOutside;
      inside += allInside;
      wrong += (allOutside && !apollo::OutsideThroughout(circle, inner)) +
               (allInside && !apollo::InsideThroughout(circle, inner));
      ForEachPoint(box, [&](Point q) {
        const bool in = apollo::IsInside(circle, q);
        wrong += (allOutside && in) + (allInside && !in);
      });
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(outside, 2000);
  EXPECT_GT(inside, 2000);
}

}  // namespace
