// A binary floating-point format small enough that a test can take every
// value of it, or every pair: `Precision` significand bits, normal exponents
// MinExponent .. MaxExponent, subnormals below them, signed zeros and
// infinities, and + - * each rounded to nearest, ties to even, as IEEE 754
// rounds a double.  The code written over its number type (the error-free
// transformations, the take-up's monotone bounds) runs on it unchanged, so
// that what its comments claim of rounding to nearest is checked on every
// case of a format that rounds the same way, only with fewer bits.
//
// A value is held as the double it equals.  An operation computes its exact
// result as a double (which holds it, below) and rounds that once to the
// format; comparisons are the doubles' own, being exact.
// small_float_test.cpp checks every operation on every pair against MPFR.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace tessellum::small_format {

template <int Precision, int MinExponent, int MaxExponent>
class SmallFloat {
 public:
  static constexpr int kPrecision = Precision;
  static constexpr int kMinExponent = MinExponent;
  static constexpr int kMaxExponent = MaxExponent;

  // Every value is a multiple of the least subnormal, 2^(MinExponent -
  // Precision + 1), below 2^(MaxExponent + 1) in magnitude: a sum of two
  // spans the bits counted here, a product 2 Precision bits, and a double
  // holds both exactly.
  static_assert(MaxExponent + 2 - (MinExponent - Precision + 1) <= 53, "sums must be exact in a double");
  static_assert(2 * Precision <= 53 && 2 * (MinExponent - Precision + 1) >= -1074, "products must be exact in a double");
  static_assert(Precision >= 2 && MinExponent < 0 && MaxExponent > 0);

  SmallFloat() = default;

  // The value of the format nearest to `exact`, ties to even; beyond the
  // largest finite value by half a unit in its last place or more, infinity.
  static SmallFloat Nearest(double exact) {
    if (exact == 0.0 || !std::isfinite(exact)) return SmallFloat(exact);
    const int exponent = std::max(std::ilogb(exact), MinExponent);
    const double quantum = std::ldexp(1.0, exponent - Precision + 1);
    // nearbyint rounds ties to even in the default rounding mode, and keeps
    // the sign of a result that rounds to zero.
    const double rounded = std::nearbyint(exact / quantum) * quantum;
    if (std::fabs(rounded) >= std::ldexp(1.0, MaxExponent + 1)) {
      return SmallFloat(std::copysign(std::numeric_limits<double>::infinity(), exact));
    }
    return SmallFloat(rounded);
  }

  // Every value of the format, NaN aside, in increasing order, -0 before +0.
  static std::vector<SmallFloat> All() {
    std::vector<double> positive;
    for (int exponent = MinExponent; exponent <= MaxExponent; ++exponent) {
      const int first = exponent == MinExponent ? 1 : 1 << (Precision - 1);
      for (int significand = first; significand < 1 << Precision; ++significand) {
        positive.push_back(std::ldexp(significand, exponent - Precision + 1));
      }
    }
    positive.push_back(std::numeric_limits<double>::infinity());
    std::vector<SmallFloat> all;
    for (auto v = positive.rbegin(); v != positive.rend(); ++v) all.push_back(SmallFloat(-*v));
    all.push_back(SmallFloat(-0.0));
    all.push_back(SmallFloat(0.0));
    for (double v : positive) all.push_back(SmallFloat(v));
    return all;
  }

  // The finite values of All().
  static std::vector<SmallFloat> Finite() {
    std::vector<SmallFloat> all = All();
    return std::vector<SmallFloat>(all.begin() + 1, all.end() - 1);
  }

  double value() const { return value_; }

  explicit SmallFloat(int v) : SmallFloat(Nearest(v)) {}

  friend SmallFloat operator+(SmallFloat a, SmallFloat b) { return Nearest(a.value_ + b.value_); }
  friend SmallFloat operator-(SmallFloat a, SmallFloat b) { return Nearest(a.value_ - b.value_); }
  friend SmallFloat operator*(SmallFloat a, SmallFloat b) { return Nearest(a.value_ * b.value_); }
  friend SmallFloat operator-(SmallFloat a) { return SmallFloat(-a.value_); }
  // With a constant as the code writes one, such as 0.5: it must be a value
  // of the format, or the test stops.
  friend SmallFloat operator+(SmallFloat a, double b) { return a + Constant(b); }
  friend SmallFloat operator+(double a, SmallFloat b) { return Constant(a) + b; }
  friend SmallFloat operator-(SmallFloat a, double b) { return a - Constant(b); }
  friend SmallFloat operator-(double a, SmallFloat b) { return Constant(a) - b; }
  friend SmallFloat operator*(SmallFloat a, double b) { return a * Constant(b); }
  friend SmallFloat operator*(double a, SmallFloat b) { return Constant(a) * b; }

  friend bool operator==(SmallFloat a, SmallFloat b) { return a.value_ == b.value_; }
  friend bool operator!=(SmallFloat a, SmallFloat b) { return a.value_ != b.value_; }
  friend bool operator<(SmallFloat a, SmallFloat b) { return a.value_ < b.value_; }
  friend bool operator<=(SmallFloat a, SmallFloat b) { return a.value_ <= b.value_; }
  friend bool operator>(SmallFloat a, SmallFloat b) { return a.value_ > b.value_; }
  friend bool operator>=(SmallFloat a, SmallFloat b) { return a.value_ >= b.value_; }
  // With a double constant such as 0.0, exact as the doubles' own.
  friend bool operator<(SmallFloat a, double b) { return a.value_ < b; }
  friend bool operator<=(SmallFloat a, double b) { return a.value_ <= b; }
  friend bool operator>(SmallFloat a, double b) { return a.value_ > b; }
  friend bool operator>=(SmallFloat a, double b) { return a.value_ >= b; }

  // Found by argument-dependent lookup where the code writes AbsoluteValue.
  friend SmallFloat AbsoluteValue(SmallFloat a) { return SmallFloat(std::fabs(a.value_)); }

 private:
  explicit SmallFloat(double v) : value_(v) {}

  static SmallFloat Constant(double v) {
    const SmallFloat c = Nearest(v);
    if (c.value_ != v) std::abort();
    return c;
  }

  double value_ = 0.0;
};

}  // namespace tessellum::small_format

template <int Precision, int MinExponent, int MaxExponent>
class std::numeric_limits<tessellum::small_format::SmallFloat<Precision, MinExponent, MaxExponent>> {
 public:
  static constexpr bool is_specialized = true;
  static constexpr int radix = 2;
  static constexpr int digits = Precision;
  static constexpr int min_exponent = MinExponent + 1;
  static constexpr int max_exponent = MaxExponent + 1;
  static constexpr bool has_infinity = true;
  static constexpr bool has_denorm_loss = false;
  static constexpr std::float_round_style round_style = std::round_to_nearest;
};
