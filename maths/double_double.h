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
