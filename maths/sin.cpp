// Method: sin(x) rounded to nearest for |x| <= 0x400921FB54442D18 (the double
// nearest pi, below pi), after Ziv.  Below 2^-26 sin x rounds to x.  Above,
// the fast path reduces |x| to b in [0, pi/2 + 2^-52] (b = pi - |x| above
// pi/2, as a double-double), takes t = j pi/512 nearest b from the table, and
// evaluates sin b = sin t cos r + cos t sin r, r = b - t, in double-double
// arithmetic with short polynomials for sin r - r and cos r - 1; where its
// proven error bound decides the rounding (Lemma MR1) that is the answer.
// Elsewhere the precise path evaluates the Taylor series of sin b in fixed
// point with 256 fraction bits (Lemma MP1).
//
// Neither path raises invalid, zero-divide or overflow: the domain test reads
// bits and the NaN answer is a constant.
#include "strict_double.h"

#include <cstdint>

#include "correctly_rounded.h"
#include "correctly_rounded_parts.h"
#include "double_bits.h"
#include "double_double.h"
#include "fixed_256.h"
#include "tables.h"

namespace tessellum::correctly_rounded {

namespace {

constexpr uint64_t kPiBits = 0x400921FB54442D18;
// 2^-26: below it sin(x) rounds to x.
constexpr uint64_t kSinTinyBits = 0x3E50000000000000;
static_assert(std::bit_cast<uint64_t>(kPiHi) == kPiBits);
static_assert(std::bit_cast<uint64_t>(kHalfPiHi) == 0x3FF921FB54442D18);

// The sine of b = bh + bl, 0 <= b <= pi/2 + 2^-52.  b = t + r with
// t = j pi/512 from the table and |r| <= kSinReductionBound, a little above
// pi/1024 (Lemma MS1); then
//   sin b = S + C r + C (sin r - r) + S (cos r - 1),
// S, C the table's sin t, cos t.  With z = r^2:
//   sin r - r = r z (-1/6 + z/120 - z^2/5040), within kSinPolynomialError |r|,
//   cos r - 1 = -z/2 + z^2 (1/24 - z/720), within kCosPolynomialError,
// the coefficients as rounded to doubles (Lemma MS2).
// r: bh - tHi is exact (Sterbenz: for j >= 1 bh lies within a factor 3/2 of
// tHi; for j = 0, tHi = 0), and r = (bh - tHi) + (bl - tLo) as a TwoSum is
// off by the table's 2^-107 and one rounding of bl - tLo; for j = 0, tLo = 0
// and r is exact.  S + C_hi rh is exact (TwoSum, TwoProduct), and so is
// S_hi (-z/2) of a z rounded once; S_lo (cos r - 1) is left out.  The rest,
// every rounding of the polynomials and of the sum of the small terms, with
// the table's errors (Lemma MT1) and the reduction's, is Lemma MS3: within
// kSinApproximationBound kProvenShare of sin b for every row of the table.
// The polynomials are evaluated in Estrin's order and the small terms summed
// so that those ready first go first: what the sum waits for is the table and
// r, not a chain of roundings.
// Kept out of line: inlined into the sine, GCC schedules the whole worse.
[[gnu::noinline]] DoubleDouble SinOfReduced(double bh, double bl) {
  const int j = static_cast<int>(bh * kStepsPerRadian + 0.5);
  const SinCosEntry& e = kSinCosTable[j];
  const double u = bh - e.tHi;
  const double v = bl - e.tLo;
  const DoubleDouble r = TwoSum(u, v);

  const double z = r.hi * r.hi;
  const double z2 = z * z;
  const double rz = r.hi * z;
  const double sinPoly = (kSinC3 + z * kSinC5) + z2 * kSinC7;
  // sin(rh + rl) - (rh + rl) and cos(rh + rl) - 1 - (-z/2), each to first order in rl.
  const double sinRest = rz * sinPoly - r.lo * (0.5 * z);
  const double cosRest = z2 * (kCosC4 + z * kCosC6) - r.hi * r.lo;

  const DoubleDouble cr = TwoProduct(e.cosHi, r.hi);
  const DoubleDouble sz = TwoProduct(e.sinHi, -0.5 * z);
  const DoubleDouble lead = TwoSum(e.sinHi, cr.hi);
  double small = e.sinHi * cosRest + e.sinLo;
  small = small + (e.cosHi * r.lo + e.cosLo * r.hi);
  small = small + sz.lo;
  small = small + cr.lo;
  small = small + lead.lo;
  small = small + sz.hi;
  small = small + e.cosHi * sinRest;
  return FastTwoSum(lead.hi, small);
}

}  // namespace

DoubleDouble SinApproximation(double x) {
  const double a = AbsoluteValue(x);
  double bh = a, bl = 0.0;
  if (a > kHalfPiHi) {
    // sin a = sin(pi - a), with pi - a = (kPiHi - a) + kPiMid + kPiLo:
    // kPiHi - a is exact (Sterbenz) and a multiple of 2^-52, the TwoSum with
    // kPiMid is exact, and adding kPiLo rounds by 2^-106 of the result
    // (which is at least 2^-53); pi's remainder beyond the three parts is
    // below 2^-161.
    const DoubleDouble b = TwoSum(kPiHi - a, kPiMid);
    bh = b.hi;
    bl = b.lo + kPiLo;
  }
  const DoubleDouble s = SinOfReduced(bh, bl);
  if (IsNegative(x)) return {-s.hi, -s.lo};
  return s;
}

bool FastSin(double x, double& rounded) {
  const DoubleDouble s = SinApproximation(x);
  rounded = s.hi;
  return RoundsSurely(s, kSinApproximationBound);
}

// sin |x| of b = |x| or b = pi - |x| (pi to 2^-256) in [0, pi/2], through
// FixedSinCos: off by less than 2^-247, and sin b >= sin(2^-53) for b of the
// domain, so less than 2^-193 of the result (Lemma MP1).
void PreciseSin(double x, double& rounded) {
  const double a = AbsoluteValue(x);
  Fixed b = FixedFromDouble(a);
  if (a > kHalfPiHi) b = Subtract(FixedFromLimbs(kPiFixed), b);
  Fixed sinB, cosB;
  FixedSinCos(b, sinB, cosB);
  const double s = RoundToNearest(sinB);
  rounded = IsNegative(x) ? -s : s;
}

void Sin(double x, double& result) {
  const uint64_t magnitude = MagnitudeBits(x);
  if (magnitude > kPiBits) {  // beyond the domain, infinite, or NaN
    result = FromBits(kQuietNaNBits);
  } else if (magnitude < kSinTinyBits) {
    // Below 2^-26, x - sin x < |x|^3/6 < 2^-54.5 |x|, less than half the
    // spacing of the doubles below |x|: sin x rounds to x (zeros and
    // subnormals too).
    result = x;
  } else if (!FastSin(x, result)) {
    PreciseSin(x, result);
  }
}

}  // namespace tessellum::correctly_rounded
