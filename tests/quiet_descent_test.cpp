// Apollo Circles' quiet count at the bounds it checks (apollo_circles/
// quiet_descent.h): for each check, radii and a point where that check is the
// first to find a value out of bounds, so that the count gives up there.  It
// must give up, and raise none of invalid, division by zero and overflow.
// Each case was found by a search over radii from 2^-400 to 2^62 and points
// next to the starting circles and their tangency points, and chosen so that
// without its check the count raises one of the three, or counts on past the
// bounds and answers: each check is one the proof needs, and one a test sees.
//
// Four checks of a level have no case.  y's coordinate test was the first to
// give up at 7 of 2.6e8 points searched, but at each, without it, the first
// pair's coordinate test gives up next, before anything raises.  The x
// divisor, x's coordinate and the tangency points' coordinates were never
// the first: an x divisor below 2^-800 needs two centres' x within 2^-801 and
// not equal, and a tangency point lies within about its circle's radius of
// that circle's centre, so only a centre next to 2^64 puts it beyond; nor
// could removing the last two make the triangle test raise, its corners
// staying below 2^65.  The proof needs all four as hypotheses (lemmas C10,
// C12 and C14).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include <xmmintrin.h>

#include "apollo_circles/apollo_memo.h"
#include "formulas.h"

namespace tessellum {
namespace {

// Every exception masked and no flag raised; then the flags of invalid,
// division by zero and overflow.  Masked, the operations compute what they
// compute in a thread that unmasks those three, up to the first one that
// raises one of them and would trap there: a raised flag is that trap,
// reported instead of ending the test.
constexpr unsigned kMaskedMxcsr = 0x1F80;
constexpr unsigned kTrappingFlags = 0x1 | 0x4 | 0x8;

struct QuietCase {
  const char* check;
  ApolloRadii radii;
  double x;
  double y;
  int32_t limit;
};

struct QuietResult {
  bool answered;
  unsigned flags;
};

QuietResult CountQuietly(const QuietCase& c, ApolloMemo* memo) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(kMaskedMxcsr);
  int32_t count;
  const bool answered = CalcApolloCirclesQuietly(c.x, c.y, c.limit, c.radii, memo, count);
  const unsigned flags = _mm_getcsr() & kTrappingFlags;
  _mm_setcsr(saved);
  return {answered, flags};
}

// The checks of a quiet level, each the first to give up in its case.  Each
// runs on a memo that holds the starting configuration alone (a limit of 3
// ends before the descent), so that the quiet count computes every level,
// and on one that the default count of the same point has just filled, which
// found the same value out of bounds and noted it, so that the quiet count
// drops those levels and computes them again.
TEST(ApolloQuietDescent, GivesUpAtEachCheckOfALevel) {
  const QuietCase cases[] = {
      {"the inner radius (IsRadius at the top of a level)",
       {0x1.21afda64671fbp-400, 0x1.672e9613fe555p+25, 0x1.25a2a14acf7e1p+0},
       -0x1.0e36cc4285bb2p-400, -0x1.a1aae33ccb8d2p-402, 250},
      {"the inner circle's determinant (IsDivisor of yDivisor)",
       {0x1.9d047e06cc823p-12, 0x1.29dacbe7a2046p-13, 0x1.94bcbb56d5825p+40},
       0x1.c33bd73d79048p-15, -0x1.d7d029c5c63cap-17, 250},
      {"the distance of a tangency point (IsDivisor in TangencyPoint)",
       {0x1.264026434cff5p-156, 0x1.1ce4be2ff9d33p-89, 0x1.18c0455e2963ap-388},
       0x1.0b1eb09ce0726p-389, 0x1.ede4fc7da989dp-389, 250},
      {"the distances of the first pair of tangency points (AreDivisors)",
       {0x1.42d24e10e9614p-342, 0x1.0675093159eecp-92, 0x1.50d2c39dc8a8bp-276},
       0x1.ce98c5cdfe92p-277, 0x1.6fe5c481915ccp-278, 250},
  };
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.check);
    const auto memo = std::make_unique<ApolloMemo>();
    CalcApolloCircles(c.x, c.y, 3, c.radii, memo.get());
    // The give-up lies in the descent, not at its start.
    ASSERT_NE(memo->startQuiet, 0u);
    ASSERT_LT(std::abs(c.x), 0x1p64);
    ASSERT_LT(std::abs(c.y), 0x1p64);
    const QuietResult alone = CountQuietly(c, memo.get());
    EXPECT_FALSE(alone.answered);
    EXPECT_EQ(alone.flags, 0u);

    CalcApolloCircles(c.x, c.y, c.limit, c.radii, memo.get());
    EXPECT_EQ(memo->levelsQuiet, 0u);
    const QuietResult afterDefault = CountQuietly(c, memo.get());
    EXPECT_FALSE(afterDefault.answered);
    EXPECT_EQ(afterDefault.flags, 0u);
  }
}

// The checks before the descent (lemma C7): the memo must hold the radii's
// starting configuration, the configuration must lie within the bounds, and
// so must the point.  Each case's memo holds the configuration of
// `memoRadii`, computed in the default environment.
TEST(ApolloQuietDescent, GivesUpAtEachCheckOfTheStart) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const ApolloRadii kRadii{1.0, 0.75, 0.5};
  struct StartCase {
    QuietCase quiet;
    ApolloRadii memoRadii;
  };
  const StartCase cases[] = {
      {{"radii other than the memo's", {1.0, 0.75, 0.625}, 0.01, 0.02, 250}, kRadii},
      // The angle's cosine rounds past 1: the configuration is NaN.
      {{"a configuration out of bounds", {1.0, 1.0, 0x1p-390}, 0.01, 0.02, 250}, {1.0, 1.0, 0x1p-390}},
      {{"a point's x out of bounds", kRadii, 0x1p64, 0.02, 250}, kRadii},
      {{"a point's y out of bounds", kRadii, 0.01, kNaN, 250}, kRadii},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.quiet.check);
    const auto memo = std::make_unique<ApolloMemo>();
    CalcApolloCircles(0.0, 0.0, 3, c.memoRadii, memo.get());
    const QuietResult result = CountQuietly(c.quiet, memo.get());
    EXPECT_FALSE(result.answered);
    EXPECT_EQ(result.flags, 0u);
  }
  // Just inside the bound, the same point is counted.
  const auto memo = std::make_unique<ApolloMemo>();
  CalcApolloCircles(0.0, 0.0, 3, kRadii, memo.get());
  const QuietResult inside = CountQuietly({"", kRadii, std::nextafter(0x1p64, 0.0), 0.02, 250}, memo.get());
  EXPECT_TRUE(inside.answered);
  EXPECT_EQ(inside.flags, 0u);
}

}  // namespace
}  // namespace tessellum
