// Nonnegative fixed-point numbers with 256 fraction bits, for the precise
// paths: integer arithmetic only, so every step is exact or rounds down by
// less than one unit of 2^-256, which is all the error analysis needs.
#pragma once

#include <bit>
#include <cstdint>

#include "double_bits.h"
#include "double_double.h"
#include "tables.h"

namespace tessellum::correctly_rounded {

struct Fixed {
  uint32_t limb[kLimbs];  // the lowest first; limb[kLimbs - 1] is the integer part
};

inline Fixed FixedFromLimbs(const uint32_t (&limbs)[kLimbs]) {
  Fixed f;
  for (int i = 0; i < kLimbs; ++i) f.limb[i] = limbs[i];
  return f;
}

inline Fixed Add(const Fixed& a, const Fixed& b) {
  Fixed sum;
  uint64_t carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const uint64_t t = static_cast<uint64_t>(a.limb[i]) + b.limb[i] + carry;
    sum.limb[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  return sum;
}

// a - b, for a >= b.
inline Fixed Subtract(const Fixed& a, const Fixed& b) {
  Fixed difference;
  uint32_t borrow = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const uint64_t t = static_cast<uint64_t>(a.limb[i]) - b.limb[i] - borrow;
    difference.limb[i] = static_cast<uint32_t>(t);
    borrow = static_cast<uint32_t>(t >> 63);
  }
  return difference;
}

inline bool IsLess(const Fixed& a, const Fixed& b) {
  for (int i = kLimbs - 1; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i];
  }
  return false;
}

// The product rounded down to a multiple of 2^-256: below the exact product of
// the operands by less than 2^-256.  Operands and product below 2^32.
inline Fixed Multiply(const Fixed& a, const Fixed& b) {
  uint32_t wide[2 * kLimbs] = {};
  for (int i = 0; i < kLimbs; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < kLimbs; ++j) {
      // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1.
      const uint64_t t = static_cast<uint64_t>(a.limb[i]) * b.limb[j] + wide[i + j] + carry;
      wide[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    wide[i + kLimbs] = static_cast<uint32_t>(carry);
  }
  Fixed product;
  for (int i = 0; i < kLimbs; ++i) product.limb[i] = wide[i + kLimbs - 1];
  return product;
}

// A nonnegative double below 2^32, its bits below 2^-256 dropped.
inline Fixed FixedFromDouble(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>(bits >> 52);
  uint64_t significand = bits & 0x000FFFFFFFFFFFFF;
  if (biased != 0) significand |= 0x0010000000000000;
  // x = significand * 2^(exponent); in units of 2^-256, shifted left by shift.
  const int exponent = (biased != 0 ? biased : 1) - 1075;
  const int shift = exponent + 256;
  Fixed f{};
  if (significand == 0 || shift <= -64) return f;
  for (int i = 0; i < kLimbs; ++i) {
    // Bits 32i .. 32i + 31 of significand * 2^shift.
    const int low = 32 * i - shift;  // the significand's bit that lands at 32i
    uint64_t part;
    if (low >= 64 || low <= -64) {
      part = 0;
    } else if (low >= 0) {
      part = significand >> low;
    } else {
      part = significand << -low;
    }
    f.limb[i] = static_cast<uint32_t>(part);
  }
  return f;
}

// f + d, for f + d >= 0.
inline Fixed AddSigned(const Fixed& f, double d) {
  if (IsNegative(d)) return Subtract(f, FixedFromDouble(-d));
  return Add(f, FixedFromDouble(d));
}

// The value to about 2^-104 of itself.
inline DoubleDouble ToDoubleDouble(const Fixed& f) {
  DoubleDouble sum{0.0, 0.0};
  for (int i = kLimbs - 1; i >= 0; --i) {
    const double part = static_cast<double>(f.limb[i]) * PowerOfTwo(32 * i - 256);
    const DoubleDouble s = TwoSum(sum.hi, part);
    sum.hi = s.hi;
    sum.lo = sum.lo + s.lo;
  }
  return FastTwoSum(sum.hi, sum.lo);
}

// The nearest double, ties to even, for a value of at least 2^-1000.
[[gnu::always_inline]] inline double RoundToNearest(const Fixed& f) {
  int top = kLimbs - 1;
  while (f.limb[top] == 0) --top;
  const auto limbAt = [&f](int i) -> uint64_t { return i >= 0 ? f.limb[i] : 0; };
  uint64_t high = (limbAt(top) << 32) | limbAt(top - 1);
  uint64_t low = (limbAt(top - 2) << 32) | limbAt(top - 3);
  bool sticky = false;
  for (int i = top - 4; i >= 0; --i) sticky = sticky || f.limb[i] != 0;
  const int leadingZeros = std::countl_zero(static_cast<uint32_t>(f.limb[top]));
  if (leadingZeros > 0) {
    high = (high << leadingZeros) | (low >> (64 - leadingZeros));
    low = low << leadingZeros;
  }
  // The top bit of high is the leading bit, of weight 2^(32 top + 31 - leadingZeros - 256).
  int exponent = 32 * top + 31 - leadingZeros - 256;
  uint64_t significand = high >> 11;
  const bool roundBit = (high >> 10) & 1;
  sticky = sticky || (high & 0x3FF) != 0 || low != 0;
  if (roundBit && (sticky || (significand & 1))) {
    ++significand;
    if (significand == 0x0020000000000000) {
      significand >>= 1;
      ++exponent;
    }
  }
  return FromBits((static_cast<uint64_t>(exponent + 1023) << 52) | (significand & 0x000FFFFFFFFFFFFF));
}

// sin y and cos y for 0 <= y <= 1.58, each below the exact value by less than
// 2^-247 (Lemma MP1).
void FixedSinCos(const Fixed& y, Fixed& sinY, Fixed& cosY);

}  // namespace tessellum::correctly_rounded
