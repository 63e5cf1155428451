// The small formats against MPFR: the values, in order, are MPFR's values of
// that precision and exponent range, one after the other; and every sum,
// difference and product of every pair of values is MPFR's, rounded to
// nearest with subnormals (mpfr_subnormalize), to the bit and the sign of a
// zero.  The exhaustive tests of the code (error_free_test.cpp,
// monotone_bounds_test.cpp) rest on this.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <limits>
#include <vector>

#include "small_formats.h"

namespace {

using namespace tessellum::small_format;

// MPFR's exponents count a significand in [1/2, 1): the least subnormal,
// 2^(MinExponent - Precision + 1), has MPFR exponent MinExponent -
// Precision + 2, and the largest finite value exponent MaxExponent + 1.
template <typename Number>
class MpfrRange {
 public:
  MpfrRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(Number::kMinExponent - Number::kPrecision + 2);
    mpfr_set_emax(Number::kMaxExponent + 1);
  }
  ~MpfrRange() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }

 private:
  mpfr_exp_t emin_;
  mpfr_exp_t emax_;
};

bool SameBits(double first, double second) {
  return (std::isnan(first) && std::isnan(second)) || (first == second && std::signbit(first) == std::signbit(second));
}

template <typename Number>
class SmallFloatTest : public testing::Test {};
TYPED_TEST_SUITE(SmallFloatTest, SmallFormats);

// MPFR knows no subnormals: below 2^MinExponent its values of the precision
// are finer than the format's, which are those that mpfr_subnormalize keeps.
TYPED_TEST(SmallFloatTest, ValuesAreMpfrsInOrder) {
  using Number = TypeParam;
  const MpfrRange<Number> range;
  mpfr_t v, kept;
  mpfr_inits2(Number::kPrecision, v, kept, static_cast<mpfr_ptr>(nullptr));
  std::vector<double> expected{-std::numeric_limits<double>::infinity()};
  for (mpfr_set_inf(v, -1); !mpfr_inf_p(v) || mpfr_signbit(v); mpfr_nextabove(v)) {
    mpfr_set(kept, v, MPFR_RNDN);
    mpfr_subnormalize(kept, 0, MPFR_RNDN);
    if (!mpfr_equal_p(kept, v)) continue;
    if (mpfr_zero_p(v)) {
      expected.push_back(-0.0);  // MPFR steps from the least negative value to +0
      expected.push_back(0.0);
    } else if (!mpfr_inf_p(v)) {
      expected.push_back(mpfr_get_d(v, MPFR_RNDN));
    }
  }
  expected.push_back(std::numeric_limits<double>::infinity());
  mpfr_clears(v, kept, static_cast<mpfr_ptr>(nullptr));

  const std::vector<Number> all = Number::All();
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_TRUE(SameBits(all[i].value(), expected[i])) << "value " << i;
  }
}

TYPED_TEST(SmallFloatTest, EveryOperationOnEveryPairIsMpfrs) {
  using Number = TypeParam;
  const std::vector<Number> all = Number::All();
  const MpfrRange<Number> range;
  mpfr_t a, b, r;
  mpfr_inits2(Number::kPrecision, a, b, r, static_cast<mpfr_ptr>(nullptr));
  const auto expected = [&](int (*operation)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t)) {
    const int ternary = operation(r, a, b, MPFR_RNDN);
    mpfr_subnormalize(r, ternary, MPFR_RNDN);
    return mpfr_get_d(r, MPFR_RNDN);
  };
  Failures failures;
  for (Number x : all) {
    mpfr_set_d(a, x.value(), MPFR_RNDN);
    for (Number y : all) {
      mpfr_set_d(b, y.value(), MPFR_RNDN);
      failures.Check(SameBits((x + y).value(), expected(mpfr_add)), "a + b", {x.value(), y.value()});
      failures.Check(SameBits((x - y).value(), expected(mpfr_sub)), "a - b", {x.value(), y.value()});
      failures.Check(SameBits((x * y).value(), expected(mpfr_mul)), "a * b", {x.value(), y.value()});
    }
  }
  EXPECT_EQ(failures.count(), 0) << failures.first();
  mpfr_clears(a, b, r, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace
