// Double-double arithmetic: a value as the unevaluated sum hi + lo of two
// doubles, and the error-free transformations it is built from.  Products are
// split by Veltkamp and Dekker, never fused (the build passes
// -ffp-contract=off), so that every step is one SSE2 rounding.
#pragma once

#include "strict_double.h"

#include <limits>

namespace tessellum::correctly_rounded {

// Written once for any binary floating-point type that rounds each
// operation to nearest even, so that the tests can run them exhaustively on
// a small format (proofs/small_format/); the product uses them on doubles.
template <typename Number>
struct TwoParts {
  Number hi;
  Number lo;
};
using DoubleDouble = TwoParts<double>;

// hi + lo == a + b exactly, hi the nearest double to a + b and
// |lo| <= 2^-53 |hi|, where |a| and |b| are below 2^1023 (Knuth; in the top
// binade s - a can overflow).
template <typename Number>
TwoParts<Number> TwoSum(Number a, Number b) {
  const Number s = a + b;
  const Number bPart = s - a;
  const Number aPart = s - bPart;
  return {s, (a - aPart) + (b - bPart)};
}

// As TwoSum, where a == 0 or |a| >= |b| (Dekker).
template <typename Number>
TwoParts<Number> FastTwoSum(Number a, Number b) {
  const Number s = a + b;
  return {s, b - (s - a)};
}

// Veltkamp's factor 2^s + 1 with s = ceil(p / 2), for p significand bits.
template <typename Number>
constexpr int kSplitFactor = (1 << ((std::numeric_limits<Number>::digits + 1) / 2)) + 1;
static_assert(kSplitFactor<double> == 134217729, "2^27 + 1");

// Veltkamp: a == hi + lo, hi of at most p - s significant bits and lo of at
// most s - 1 (26 each for a double), where a * kSplitFactor stays finite
// (|a| < 2^995 for a double: 2^(emax - 1 - s)).
template <typename Number>
TwoParts<Number> Split(Number a) {
  const Number scaled = a * static_cast<Number>(kSplitFactor<Number>);
  const Number hi = scaled - (scaled - a);
  return {hi, a - hi};
}

// Dekker: hi + lo == a * b exactly, where both operands split (Split) and
// the product lies between 2^-969 = 2^(emin + p) and 2^1023 = 2^emax (where
// the high parts' product can overflow); the operands here lie between
// 2^-110 and 4.
template <typename Number>
TwoParts<Number> TwoProduct(Number a, Number b) {
  const Number p = a * b;
  const TwoParts<Number> as = Split(a);
  const TwoParts<Number> bs = Split(b);
  const Number err = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, err};
}

// a / b to about 2^-100 of itself; b > 0.
inline DoubleDouble Divide(DoubleDouble a, DoubleDouble b) {
  const double q1 = a.hi / b.hi;
  const DoubleDouble p = TwoProduct(q1, b.hi);
  const double remainder = (((a.hi - p.hi) - p.lo) + a.lo) - q1 * b.lo;
  return FastTwoSum(q1, remainder / b.hi);
}

// Whether the exact value, which lies within bound kProvenShare of v.hi + v.lo
// relative to itself (constants.h), surely rounds to v.hi: the ends
// v.hi + (v.lo +- bound |v.hi|) do, and rounding is monotonic.  Lemma MR1
// (proofs/maths/MR1_rounding_test.g): the share leaves room for the rounding
// of v.lo +- err and for |v| against |v.hi|.
inline bool RoundsSurely(DoubleDouble v, double bound) {
  const double err = AbsoluteValue(v.hi) * bound;
  return v.hi + (v.lo + err) == v.hi && v.hi + (v.lo - err) == v.hi;
}

}  // namespace tessellum::correctly_rounded
