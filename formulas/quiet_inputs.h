// Cheap tests of a point for which a formula is quiet: its arithmetic raises
// none of the invalid-operation, division-by-zero and overflow exceptions.  A
// host thread that unmasks only those three (as current Delphi runtimes do)
// can then run the formula as it is, with nothing switched: an exception that
// is not raised cannot trap, and the masked ones (inexact, underflow,
// denormal operand) deliver their default results, the ones the counts are
// written for.  A point outside the tested domain is not necessarily noisy;
// it only has no proof.  Each formula's test, and the lemma it rests on, is
// in that formula's folder (four_circles/four_circles_quiet.h,
// sierpinski/sierpinski_quiet.h).
//
// The tests read bits, never compare doubles: a comparison involving NaN
// raises invalid itself (an ordered comparison does for any NaN, an unordered
// one for a signalling NaN).
#pragma once

#include <bit>
#include <cstdint>

namespace tessellum {

// |v| < 2^k, for 0 < k < 1024, false for NaN and the infinities: the
// exponent field of |v| below that of 2^k.  2^k has a zero fraction, so the
// high word alone decides.
template <int k>
bool MagnitudeBelowPowerOfTwo(double v) {
  static_assert(0 < k && k < 1024);
  constexpr uint32_t kHighWordOfPower = uint32_t(1023 + k) << 20;
  const uint32_t highWord = static_cast<uint32_t>(std::bit_cast<uint64_t>(v) >> 32) & 0x7FFFFFFF;
  return highWord < kHighWordOfPower;
}

// |x| < 2^k and |y| < 2^k: a point in the square of a quiet domain.
template <int k>
bool PointBelowPowerOfTwo(double x, double y) {
  return MagnitudeBelowPowerOfTwo<k>(x) && MagnitudeBelowPowerOfTwo<k>(y);
}

}  // namespace tessellum
