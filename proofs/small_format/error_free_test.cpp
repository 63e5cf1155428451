// The error-free transformations of maths/double_double.h, the code itself
// instantiated on small formats, on every value or every pair of values that
// the conditions in their comments admit: hi is the rounded result, hi + lo
// the exact one (compared as doubles, which hold both exactly), and the parts'
// sizes what the comments claim.  Which precision a claim needs is the
// format's: Split's factor comes from it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "double_double.h"
#include "small_formats.h"

namespace {

namespace cr = tessellum::correctly_rounded;
using namespace tessellum::small_format;

// s with 2^s + 1 the split factor; Split's condition: |a| < 2^(emax - 1 - s).
template <typename Number>
constexpr int kSplitBits = (std::numeric_limits<Number>::digits + 1) / 2;

template <typename Number>
bool Splits(Number a) {
  return std::fabs(a.value()) < std::ldexp(1.0, Number::kMaxExponent - 1 - kSplitBits<Number>);
}

// Below 2^emax in magnitude: TwoSum's s - a and TwoProduct's hi parts'
// product can overflow in the top binade.
template <typename Number>
bool BelowTopBinade(Number a) {
  return std::fabs(a.value()) < std::ldexp(1.0, Number::kMaxExponent);
}

template <typename Number>
class ErrorFreeTest : public testing::Test {};
TYPED_TEST_SUITE(ErrorFreeTest, SmallFormats);

TYPED_TEST(ErrorFreeTest, TwoSumIsExactBelowTheTopBinade) {
  using Number = TypeParam;
  const std::vector<Number> values = Number::Finite();
  const double unitRoundoff = std::ldexp(1.0, -Number::kPrecision);
  Failures failures;
  int64_t cases = 0;
  for (Number a : values) {
    for (Number b : values) {
      if (!BelowTopBinade(a) || !BelowTopBinade(b)) continue;
      ++cases;
      const cr::TwoParts<Number> r = cr::TwoSum(a, b);
      const double hi = r.hi.value();
      const double lo = r.lo.value();
      failures.Check(r.hi == a + b && hi + lo == a.value() + b.value() && std::fabs(lo) <= unitRoundoff * std::fabs(hi),
                     "TwoSum a, b, hi, lo", {a.value(), b.value(), hi, lo});
    }
  }
  EXPECT_GT(cases, static_cast<int64_t>(values.size()) * static_cast<int64_t>(values.size()) / 2);
  EXPECT_EQ(failures.count(), 0) << failures.first();
}

TYPED_TEST(ErrorFreeTest, FastTwoSumIsExactWhereTheFirstIsZeroOrTheLarger) {
  using Number = TypeParam;
  const std::vector<Number> values = Number::Finite();
  Failures failures;
  for (Number a : values) {
    for (Number b : values) {
      if (!(a == Number(0) || AbsoluteValue(a) >= AbsoluteValue(b)) || !std::isfinite((a + b).value())) continue;
      const cr::TwoParts<Number> r = cr::FastTwoSum(a, b);
      failures.Check(r.hi == a + b && r.hi.value() + r.lo.value() == a.value() + b.value(), "FastTwoSum a, b, hi, lo",
                     {a.value(), b.value(), r.hi.value(), r.lo.value()});
    }
  }
  EXPECT_EQ(failures.count(), 0) << failures.first();
}

TYPED_TEST(ErrorFreeTest, SplitGivesTwoHalvesOfTheValue) {
  using Number = TypeParam;
  const int s = kSplitBits<Number>;
  Failures failures;
  int64_t cases = 0;
  for (Number a : Number::Finite()) {
    if (!Splits(a)) continue;
    ++cases;
    const cr::TwoParts<Number> r = cr::Split(a);
    failures.Check(r.hi.value() + r.lo.value() == a.value() && SignificantBits(r.hi.value()) <= Number::kPrecision - s &&
                       SignificantBits(r.lo.value()) <= s - 1,
                   "Split a, hi, lo", {a.value(), r.hi.value(), r.lo.value()});
  }
  EXPECT_GT(cases, 0);
  EXPECT_EQ(failures.count(), 0) << failures.first();
}

TYPED_TEST(ErrorFreeTest, TwoProductIsExactBetweenUnderflowAndTheTopBinade) {
  using Number = TypeParam;
  const std::vector<Number> values = Number::Finite();
  const double leastProduct = std::ldexp(1.0, Number::kMinExponent + Number::kPrecision);
  Failures failures;
  int64_t cases = 0;
  for (Number a : values) {
    if (!Splits(a)) continue;
    for (Number b : values) {
      const Number p = a * b;
      if (!Splits(b) || !BelowTopBinade(p) || (p != Number(0) && std::fabs(p.value()) < leastProduct)) continue;
      if (p == Number(0) && a != Number(0) && b != Number(0)) continue;
      ++cases;
      const cr::TwoParts<Number> r = cr::TwoProduct(a, b);
      failures.Check(r.hi == p && r.hi.value() + r.lo.value() == a.value() * b.value(), "TwoProduct a, b, hi, lo",
                     {a.value(), b.value(), r.hi.value(), r.lo.value()});
    }
  }
  EXPECT_GT(cases, static_cast<int64_t>(values.size()) * static_cast<int64_t>(values.size()) / 10);
  EXPECT_EQ(failures.count(), 0) << failures.first();
}

}  // namespace
