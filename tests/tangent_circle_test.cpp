// The circle in the gap between three touching circles, called directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "apollo_circles/tangent_circle.h"

namespace tessellum {
namespace {

// Distance in units in the last place between two finite doubles of one sign.
int64_t UlpDistance(double a, double b) {
  int64_t ia, ib;
  std::memcpy(&ia, &a, sizeof ia);
  std::memcpy(&ib, &b, sizeof ib);
  return ia > ib ? ia - ib : ib - ia;
}

const double kSqrt3 = std::sqrt(3.0);
// The doubles nearest to 1/sqrt(3) and 2/sqrt(3) - 1.
constexpr double kInverseSqrt3 = 0.5773502691896257;
constexpr double kInnerRadius = 0.15470053837925152;

TEST(InnerTangentCircle, ThreeUnitCirclesInATriangle) {
  const Circle c = InnerTangentCircle({0.0, 0.0, 1.0}, {2.0, 0.0, 1.0}, {1.0, kSqrt3, 1.0});
  // a2 = (d1 - d2) - 0 + 4 - 0 + 0 = 4 exactly and x2 - x1 = 2, so x is the
  // exact quotient (4 - 2*(y*0)) / 4.
  EXPECT_EQ(c.x, 1.0);
  EXPECT_LE(UlpDistance(c.y, kInverseSqrt3), 4);
  EXPECT_LE(UlpDistance(c.radius, kInnerRadius), 4);
}

TEST(InnerTangentCircle, EqualXOfTheFirstTwoTakesXFromTheThird) {
  const Circle c = InnerTangentCircle({0.0, 0.0, 1.0}, {0.0, 2.0, 1.0}, {kSqrt3, 1.0, 1.0});
  // y solves 4y = a2 with a2 = 4 exactly: exactly 1.  x then comes from circle
  // 3's equation, since circle 2's has no x term.
  EXPECT_EQ(c.y, 1.0);
  EXPECT_LE(UlpDistance(c.x, kInverseSqrt3), 4);
  EXPECT_LE(UlpDistance(c.radius, kInnerRadius), 4);
}

TEST(InnerTangentCircle, CollinearCentres) {
  const Circle triangle = InnerTangentCircle({0.0, 0.0, 1.0}, {2.0, 0.0, 1.0}, {1.0, kSqrt3, 1.0});
  const Circle c = InnerTangentCircle({0.0, 0.0, 1.0}, {2.0, 0.0, 1.0}, {4.0, 0.0, 1.0});
  // The radius depends on the radii alone: the same operations, the same bits.
  EXPECT_EQ(c.radius, triangle.radius);
  EXPECT_EQ(c.y, -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(c.x));
}

TEST(InnerTangentCircle, OrderChangesOnlyTheRounding) {
  const Circle a{-0.3, 0.1, 0.945}, b{1.27, 0.1, 0.625}, c{0.4, 1.2, 0.375};
  const Circle abc = InnerTangentCircle(a, b, c);
  const Circle bac = InnerTangentCircle(b, a, c);
  EXPECT_LE(UlpDistance(abc.radius, bac.radius), 4);
  EXPECT_NEAR(abc.x, bac.x, 1e-14);
  EXPECT_NEAR(abc.y, bac.y, 1e-14);
}

TEST(InnerTangentCircle, ZeroRadiusGivesAZeroRadius) {
  const Circle c = InnerTangentCircle({0.0, 0.0, 1.0}, {2.0, 0.0, 1.0}, {1.0, 1.0, 0.0});
  EXPECT_EQ(c.radius, 0.0);
}

TEST(InnerTangentCircle, NegativeRadiiUnderTheRootGiveNaN) {
  // 1/(r3 r1) + 1/(r2 r1) + 1/(r3 r2) = -2 + 1 - 2 < 0.
  const Circle c = InnerTangentCircle({0.0, 0.0, 1.0}, {2.0, 0.0, 1.0}, {1.0, 1.0, -0.5});
  EXPECT_TRUE(std::isnan(c.radius));
  EXPECT_TRUE(std::isnan(c.x));
  EXPECT_TRUE(std::isnan(c.y));
}

}  // namespace
}  // namespace tessellum
