// Cheap tests of a point for which a formula is quiet: its arithmetic raises
// none of the invalid-operation, division-by-zero and overflow exceptions.  A
// host thread that unmasks only those three (as current Delphi runtimes do)
// can then run the formula as it is, with nothing switched: an exception that
// is not raised cannot trap, and the masked ones (inexact, underflow,
// denormal operand) deliver their default results, the ones the counts are
// written for.  A point outside the tested domain is not necessarily noisy;
// it only has no proof.  Four Circles' test, and the lemma it rests on, is in
// its folder (four_circles/four_circles_quiet.h).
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

// Sierpinski's Triangle, for |x| < 2^1000 and |y| < 2^1000.  Every apex of the
// descent lies within 4 of the origin and every width and height is at most
// 4 (the apexes and heights that a memo keeps, and the margin test reads, are
// those of an earlier descent), so each difference of the point and an apex, and each product of such a
// difference with the slope thresholds (below 1), is below 2^1001: nothing
// overflows but a quotient, and no infinity or NaN arises, so no operation,
// comparisons included, raises invalid.  The quotients:
//  - dx / dy of the slope tests (SlopeTest::Holds, LowerHalfByDivision) are
//    taken only where the band test found dy < 0, so dy is not zero; and only
//    where |dx| < |dy|, where the quotient is below 1 in magnitude (a longer
//    run is decided without dividing: see there).  Points level with an apex
//    (dy == 0) fail the band test before any division.
//  - (width * 0.5) / height is taken only after a band test with
//    -height < dy < 0, so height > 0; width * 0.5 <= height at every level
//    (see SlopeTest), so the quotient is at most 1.
inline bool SierpinskiIsQuietAt(double x, double y) {
  return MagnitudeBelowPowerOfTwo<1000>(x) && MagnitudeBelowPowerOfTwo<1000>(y);
}

}  // namespace tessellum
