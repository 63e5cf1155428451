// The counts of the three formulas, through CalcPointFloat as the host calls
// it.  Each expected value is exact for the arithmetic the formulas prescribe,
// Apollo Circles' with the module's own correctly rounded sine and arc-cosine
// (maths/correctly_rounded.h), the same bits in every build.  Its points lie
// at least 1e-6 from every rim and edge they meet, so that no expected value
// hangs on the last bits of the starting circles, unless the comment of a case
// says why its value does not depend on them.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "guarded_requests.h"
#include "host_inputs.h"
#include "special_values.h"

namespace tessellum::test {
namespace {

struct Case {
  double x;
  double y;
  int32_t maxIterations;
  int32_t expected;
  const char* why;
};

// Each count is taken twice, the request's bytes that the module must not
// read placed where reading them faults (guarded_requests.h).
int32_t Count(int32_t formula, double x, double y, int32_t maxIterations, ApolloParams* block = nullptr) {
  static GuardedRequests requests;
  return requests.Same(x, y, maxIterations, block,
                       [&](const PointRequest& request) { return Module().CalcPointFloat(formula, &request); });
}

void ExpectCounts(int32_t formula, const Case* begin, const Case* end, ApolloParams* block = nullptr) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(Count(formula, c->x, c->y, c->maxIterations, block), c->expected)
        << "(" << c->x << ", " << c->y << ") with limit " << c->maxIterations << ": " << c->why;
  }
}

// k = sqrt(2.0) - 1.0 as the formula rounds it, 0x3FDA827999FCEF34.
constexpr double kRatio = 0x1.a827999fcef34p-2;

const Case kFourCircles[] = {
    {0.0, 0.0, 0, 0, "a limit of 0 comes back"},
    {0.3, -0.2, -5, -5, "a negative limit comes back, inside the unit circle"},
    {3.0, 3.0, -5, -5, "and outside it"},
    {0.0, 0.0, 100, 0, "the origin is in the unit disk between the four first circles"},
    {1.0, 0.0, 100, 0, "on the unit circle, which is closed"},
    {1.0000001, 0.0, 100, 100, "just outside the unit circle"},
    {kRatio, kRatio, 100, 1, "centre of a first circle"},
    {2 * kRatio, kRatio, 100, 1, "on a first circle's rim, which is closed"},
    {kRatio, kRatio, 1, 1, "the limit caps a first circle"},
    {2 * kRatio, kRatio, 1, 1, "the limit caps a first circle's rim"},
    {0.5, 0.5, 100, 42, "leaves the nested family at the 43rd level with this k"},
    {-0.5, 0.5, 100, 42, "the figure is symmetric about the axes"},
    {0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bcdp-1, 100, 100, "squared distance above 1 at the touching point"},
    {-0.3, -0.3, 1, 1, "limit 1, inside a first circle"},
    {0.9, 0.0, 1, 0, "limit 1, in the unit disk outside the first circles"},
    {2.0, 0.0, 1, 1, "limit 1, outside the unit circle"},
    {kNaN, 0.0, 100, 0, "NaN passes the unit-circle test and fails the first level"},
    {kInf, 0.0, 100, 100, "outside"},
    {-kInf, -kInf, 100, 100, "outside"},
    {0.5, 0.5, INT32_MIN, INT32_MIN, "the most negative limit comes back"},
};

TEST(FourCircles, Counts) { ExpectCounts(FourCircles, std::begin(kFourCircles), std::end(kFourCircles)); }

const Case kSierpinski[] = {
    {1.0, -1.0, 0, 0, "a limit of 0 comes back"},
    {1.0, -1.0, -3, -3, "a negative limit comes back"},
    {5.0, 5.0, -3, -3, "also outside the start triangle"},
    {5.0, 5.0, 100, 0, "outside the start triangle"},
    {0.0, 0.0, 100, 0, "on the top half's base, level with the lower halves' apexes"},
    {0.0, -1.0, 100, 0, "the empty middle of the start triangle"},
    {-1.0, 0.0, 100, 0, "apex of the lower-left half, on the left edge"},
    {0.0, 0x1.bb67ae8584caap+0, 100, 0, "the start apex, sqrt(3) rounded"},
    {0.0, 1.5, 100, 3, "top half three times, then none"},
    {0.0, 1.5, 1, 1, "capped"},
    {0.0, 1.5, 2, 2, "capped"},
    {0.0, 1.5, 3, 3, "capped"},
    {-1.0, -1.0, 100, 2, "lower left, then its empty middle"},
    {-1.0, -1.0, 1, 1, "the limit, where the count passed it by 1"},
    {1.0, -1.0, 100, 3, "lower right, then its empty middle"},
    {1.0, -1.0, 1, 1, "the limit, where the count passed it by 2"},
    {1.0, -1.0, 2, 2, "the limit, where the count passed it by 1"},
    {1.0, -1.0, 3, 3, "exactly the limit"},
    {1.9, -1.7, 100, 20, "lower right five times, then lower left, top, lower left"},
    {1.9, -1.7, 4, 4, "capped"},
    {0.0, 0x1.bb67ae8584ca5p+0, 100, 51, "5 units in the last place below the apex: the top half for 51 levels"},
    {0.0, 0x1.bb67ae8584ca5p+0, 40, 40, "capped deep in the descent"},
    {kNaN, 0.0, 100, 0, "NaN fails every test"},
    {kInf, 0.0, 100, 0, "an infinite quotient fails the slope test"},
    {0.0, -kInf, 100, 0, "an infinite dy fails the band test"},
    {1.9, -1.7, INT32_MAX, 20, "the largest limit"},
};

TEST(SierpinskiTriangle, Counts) { ExpectCounts(SierpinskiTriangle, std::begin(kSierpinski), std::end(kSierpinski)); }

const Case kApolloDefault[] = {
    {0.0, 0.0, 100, 3, "the first inner circle is centred at the origin"},
    {0.0, 0.0, 3, 3, "its count, at the limit"},
    {0.0, 0.0, 2, 2, "capped below it"},
    {0.0, 0.0, 0, 0, "a limit of 0 comes back"},
    {0.0, 0.0, -3, -3, "a negative limit comes back"},
    {-0.963115, -0.375911, 100, 0, "centre of starting circle 1"},
    {-0.963115, -0.375911, -5, -5, "capped"},
    {0.606885, -0.375911, 100, 1, "centre of starting circle 2"},
    {0.606885, -0.375911, 0, 0, "capped"},
    {0.058318, 0.460195, 100, 2, "centre of starting circle 3"},
    {0.058318, 0.460195, 1, 1, "capped"},
    {10.0, 10.0, 100, 100, "outside the packing"},
    {10.0, 10.0, 4, 4, "outside the packing"},
    {10.0, 10.0, -1, -1, "outside the packing"},
    {-0.010012, -0.128242, 100, 4, "the circle of gap (1, 2, inner)"},
    {-0.095169, 0.079718, 100, 5, "the circle of gap (1, 3, inner)"},
    {0.109153, 0.055015, 100, 6, "the circle of gap (2, 3, inner)"},
    {0.109153, 0.055015, 5, 5, "capped one level deep"},
    {0.109153, 0.055015, 4, 4, "capped"},
    {0.109153, 0.055015, 3, 3, "capped"},
    {-0.010012, -0.128242, 4, 4, "limit 4: the whole gap outside the inner circle"},
    {-0.212877, 0.199077, 4, 4, "limit 4: a deeper circle"},
    {-0.167877, 0.136077, 100, 7, "two gaps deep"},
    {-0.212877, 0.199077, 100, 20, "towards the touching point of circles 1 and 3"},
    {-0.017877, -0.349923, 100, 30, "deeper still"},
    {0.252123, 0.139077, 100, 40, "deeper still"},
    {0.252123, 0.139077, 39, 39, "capped in the descent"},
    {kNaN, 0.0, 100, 100, "NaN is inside no circle and no gap"},
    {0.0, kInf, 100, 100, "infinity is inside no circle and no gap"},
    {0.0, 0.0, INT32_MAX, 3, "the largest limit"},
};

TEST(ApolloCircles, CountsWithTheDefaultRadii) {
  const ParameterBlock block;
  ExpectCounts(ApolloCircles, std::begin(kApolloDefault), std::end(kApolloDefault), block.get());
}

// Degenerate radii.  The NaN cases do not depend on the sine and arc-cosine:
// a NaN starting configuration, or a first inner circle of zero radius, comes
// from the radii alone.
TEST(ApolloCircles, ZeroSecondOrThirdRadiusMakesEveryPointTheLimit) {
  for (const auto& radii : {std::array{0.945, 0.625, 0.0}, std::array{0.945, 0.0, 0.375}}) {
    const ParameterBlock block(radii[0], radii[1], radii[2]);
    const Case cases[] = {
        {0.0, 0.0, 100, 100, "the first inner circle is NaN"},
        {-0.963115, -0.375911, 100, 100, "so are starting circles"},
        {0.606885, -0.375911, 50, 50, "any limit"},
        {10.0, 10.0, 7, 7, "outside"},
    };
    ExpectCounts(ApolloCircles, std::begin(cases), std::end(cases), block.get());
  }
}

TEST(ApolloCircles, ZeroFirstRadiusLeavesCircles2And3) {
  // Circle 1 holds no point and every inner circle has radius 0; circle 2 lies
  // at (0.625, 0) and circle 3 at (-0.375, 0), touching at the origin.
  const ParameterBlock block(0.0, 0.625, 0.375);
  const Case cases[] = {
      {0.625, 0.0, 100, 1, "centre of circle 2"},
      {0.1, 0.1, 100, 1, "in circle 2"},
      {-0.375, 0.0, 100, 2, "centre of circle 3"},
      {-0.375, 0.0, 2, 2, "capped"},
      {0.0, 0.5, 100, 100, "in no circle"},
      {5.0, 5.0, 100, 100, "outside"},
  };
  ExpectCounts(ApolloCircles, std::begin(cases), std::end(cases), block.get());
}

TEST(ApolloCircles, NegativeAndFarApartRadii) {
  // Negative radii put the cosine outside [-1, 1]: NaN everywhere.  Radii 1e9,
  // 1, 1 round the cosine to exactly 1: the angle is 0, circle 3's centre falls
  // on the line of the other two and the first inner circle is not finite.
  for (const auto& radii : {std::array{-0.945, 0.625, 0.375}, std::array{0.945, -0.625, 0.375},
                            std::array{1e9, 1.0, 1.0}, std::array{1.0, 1e-9, 1e-9}}) {
    const ParameterBlock block(radii[0], radii[1], radii[2]);
    for (double x : {-0.9, 0.0, 0.1, 0.625, 5.0}) {
      for (double y : {-0.3, 0.0, 0.5}) {
        EXPECT_EQ(Count(ApolloCircles, x, y, 100, block.get()), 100) << radii[0] << " " << radii[1] << " " << radii[2];
      }
    }
  }
}

TEST(ApolloCircles, RadiiFarApartStayWithinTheLimit) {
  // A genuine packing of circles 1e24 apart in size: every count is at most
  // the limit and comes back.
  const ParameterBlock block(1e12, 1.0, 1e-12);
  for (double x = -2.0; x <= 2.0; x += 0.25) {
    for (double y = -2.0; y <= 2.0; y += 0.25) {
      for (int32_t limit : {1, 3, 4, 50, 1000}) {
        const int32_t count = Count(ApolloCircles, x, y, limit, block.get());
        EXPECT_GE(count, 0);
        EXPECT_LE(count, limit);
      }
    }
  }
}

TEST(Formulas, LimitZeroOrBelowComesBackForEveryPoint) {
  const ParameterBlock block;
  const double coordinates[] = {0.0, -0.5, 0.3, 1.0, 7.0, -kInf, kNaN};
  for (int32_t formula : {FourCircles, SierpinskiTriangle, ApolloCircles}) {
    for (int32_t limit : {0, -1, -3, INT32_MIN}) {
      for (double x : coordinates) {
        for (double y : coordinates) {
          EXPECT_EQ(Count(formula, x, y, limit, block.get()), limit) << formula << " (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST(Formulas, RequestIsOnlyRead) {
  const ParameterBlock block;
  const ApolloParams blockBefore = *block.get();
  for (int32_t formula : {0, 1, 2, 3}) {
    for (const Case& c : kApolloDefault) {
      // A record longer than the plug-in's part, all of it marked.
      uint8_t bytes[128];
      for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(i * 37 + 11);
      auto* request = reinterpret_cast<PointRequest*>(bytes);
      request->maxIterations = c.maxIterations;
      request->pointX = c.x;
      request->pointY = c.y;
      request->paramBlock = block.get();
      uint8_t before[sizeof bytes];
      std::memcpy(before, bytes, sizeof bytes);
      Module().CalcPointFloat(formula, request);
      EXPECT_EQ(std::memcmp(bytes, before, sizeof bytes), 0) << "formula " << formula;
    }
  }
  EXPECT_EQ(std::memcmp(block.get(), &blockBefore, sizeof blockBefore), 0);
}

}  // namespace
}  // namespace tessellum::test
