// Double-double arithmetic: a value as the unevaluated sum hi + lo of two
// doubles, and the error-free transformations it is built from.  Products are
// split by Veltkamp and Dekker, never fused (the build passes
// -ffp-contract=off), so that every step is one SSE2 rounding.
#pragma once

#include "strict_double.h"

namespace tessellum::correctly_rounded {

struct DoubleDouble {
  double hi;
  double lo;
};

// hi + lo == a + b exactly, hi the nearest double to a + b (Knuth).
inline DoubleDouble TwoSum(double a, double b) {
  const double s = a + b;
  const double bPart = s - a;
  const double aPart = s - bPart;
  return {s, (a - aPart) + (b - bPart)};
}

// As TwoSum, where a == 0 or |a| >= |b| (Dekker).
inline DoubleDouble FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Veltkamp: a == hi + lo, each of at most 26 significant bits (|a| < 2^995).
inline DoubleDouble Split(double a) {
  const double scaled = a * 134217729.0;  // 2^27 + 1
  const double hi = scaled - (scaled - a);
  return {hi, a - hi};
}

// Dekker: hi + lo == a * b exactly, where the product neither overflows nor
// falls below 2^-969 (the operands here lie between 2^-110 and 4).
inline DoubleDouble TwoProduct(double a, double b) {
  const double p = a * b;
  const DoubleDouble as = Split(a);
  const DoubleDouble bs = Split(b);
  const double err = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, err};
}

// a / b to about 2^-100 of itself; b > 0.
inline DoubleDouble Divide(DoubleDouble a, DoubleDouble b) {
  const double q1 = a.hi / b.hi;
  const DoubleDouble p = TwoProduct(q1, b.hi);
  const double remainder = (((a.hi - p.hi) - p.lo) + a.lo) - q1 * b.lo;
  return FastTwoSum(q1, remainder / b.hi);
}

// Whether every real within bound * |v.hi| of v.hi + v.lo rounds to v.hi.
// The two ends of that interval do: each end is one rounding of a sum whose
// operand v.lo +- err is itself off by at most 2^-53 of err, and rounding is
// monotonic.  Lemma R1 (proofs/maths/R1_rounding_test.g) bounds what that
// rounding costs: a fast path whose proven error is E may pass a bound of at
// least E (1 + 2^-52) + 2^-106 + 2^-119.
inline bool RoundsSurely(DoubleDouble v, double bound) {
  const double err = AbsoluteValue(v.hi) * bound;
  return v.hi + (v.lo + err) == v.hi && v.hi + (v.lo - err) == v.hi;
}

}  // namespace tessellum::correctly_rounded
