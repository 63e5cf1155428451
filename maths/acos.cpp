// Method: acos(x) rounded to nearest for x in [-1, 1], after Ziv.  Below
// 2^-55 the answer is the double nearest pi/2; at +-1 it is 0 or the double
// nearest pi.  Between, the fast path writes acos through asin on [0, 1/2]:
//   |x| <= 1/2:  acos x = pi/2 - asin x,
//   |x| > 1/2:   acos |x| = 2 asin(sqrt z), z = (1 - |x|)/2, and
//                acos x = pi - 2 asin(sqrt z) for x < 0,
// and evaluates asin(w) around the nearest c = k/256 from the table's Taylor
// coefficients, in double-double arithmetic; where its proven error bound
// decides the rounding (Lemma MR1) that is the answer.  Elsewhere the precise
// path refines the fast approximation by Newton's method on cos y = |x| in
// fixed point with 256 fraction bits (Lemma MP1).
//
// Neither path raises invalid, zero-divide or overflow: the domain tests read
// bits, the NaN answer is a constant and the square root is the sqrtsd
// instruction of a nonnegative z.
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

// 2^-55: below it acos(x) rounds to pi/2.
constexpr uint64_t kAcosTinyBits = 0x3C80000000000000;

// asin(w) for w = wh + wl, 2^-55 <= w <= 1/2 + 2^-53, |wl| <= 2^-53 wh.  The
// step c = k/256 is the nearest, k = floor(256 wh + 1/2) taken from 512 wh,
// which is exact, by truncation: no rounding can carry wh across a half-way
// point (as 256 wh + 0.5 would at wh = 2^-9 - 2^-62, a tie that rounds up to
// k = 1).  Lemma MA1 (proofs/maths/MA1_asin_step.g): |h| <= 2^-9 for
// h = wh - c, which is exact: h = wh for k = 0, and for k >= 1,
// wh >= (k - 1/2)/256 >= c/2 and wh <= 2c (Sterbenz).
// Then
//   asin(c + h) = asin c + a1 h + h^2 (a2 + a3 h + ... + a9 h^7),
// the Taylor coefficients at c from the table, within kAsinPolynomialError
// of the result (Lemma MA2).  wl enters to first order, through the derivative
// at wh, a1 + 2 a2 h; the next term, 3 a3 h^2 wl, is below 2^-70 of wl.
// asin c and a1 h (TwoProduct) are exact to 2^-104 (the table's nearest
// splits, Lemma MT1); with every rounding of the tail and of the low part's
// sums, the result is within kAsinHalfRangeError of asin w (Lemma MA3; the
// bound on the derivative's error, Lemma MA3_1).
DoubleDouble AsinOfHalfRange(double wh, double wl) {
  const int k = (static_cast<int>(wh * 512.0) + 1) >> 1;
  const AsinEntry& e = kAsinTable[k];
  const double h = wh - static_cast<double>(k) * 0x1p-8;
  const double h2 = h * h;
  const double h4 = h2 * h2;
  const double* const a = e.a;  // a[i] is the coefficient of h^(i + 2)
  const double tailPoly = ((a[0] + h * a[1]) + h2 * (a[2] + h * a[3])) + h4 * ((a[4] + h * a[5]) + h2 * (a[6] + h * a[7]));
  const double tail = h2 * tailPoly + wl * (e.a1Hi + 2.0 * a[0] * h);
  const DoubleDouble linear = TwoProduct(e.a1Hi, h);
  const DoubleDouble lead = TwoSum(e.asinHi, linear.hi);
  double low = e.asinLo + e.a1Lo * h;
  low = low + linear.lo;
  low = low + lead.lo;
  low = low + tail;
  return FastTwoSum(lead.hi, low);
}

}  // namespace

DoubleDouble AsinApproximation(double wh, double wl) { return AsinOfHalfRange(wh, wl); }

// |x| <= 1/2: acos x = pi/2 - asin x, at least pi/3.  |x| > 1/2: with
// z = (1 - |x|)/2, exact (Sterbenz, then a halving of a value at least
// 2^-53), acos |x| = 2 asin(sqrt z), and acos x = pi - 2 asin(sqrt z) for
// x < 0, at least 2 pi/3.  sqrt z as a double-double: the square root of
// sqrtsd, corrected by (z - w^2)/(2w), to about 2^-104.  The sums with pi and
// pi/2 (to 2^-107) lose less than 2^-100 of the result, and asin's error
// becomes at most as much of acos x: within kAcosApproximationBound
// kProvenShare in all (Lemma MA4).
DoubleDouble AcosApproximation(double x) {
  const double a = AbsoluteValue(x);
  const bool negative = IsNegative(x);
  if (a <= 0.5) {
    const DoubleDouble y = AsinOfHalfRange(a, 0.0);
    const DoubleDouble lead = TwoSum(kHalfPiHi, negative ? y.hi : -y.hi);
    return FastTwoSum(lead.hi, negative ? (lead.lo + kHalfPiMid) + y.lo : (lead.lo + kHalfPiMid) - y.lo);
  }
  const double z = (1.0 - a) * 0.5;
  const double wh = std::sqrt(z);
  const DoubleDouble square = TwoProduct(wh, wh);
  const double wl = ((z - square.hi) - square.lo) / (2.0 * wh);
  const DoubleDouble y = AsinOfHalfRange(wh, wl);
  if (!negative) return {2.0 * y.hi, 2.0 * y.lo};
  const DoubleDouble lead = TwoSum(kPiHi, -2.0 * y.hi);
  return FastTwoSum(lead.hi, (lead.lo + kPiMid) - 2.0 * y.lo);
}

bool FastAcos(double x, double& rounded) {
  const DoubleDouble y = AcosApproximation(x);
  rounded = y.hi;
  return RoundsSurely(y, kAcosApproximationBound);
}

// y = acos |x| by Newton's method on cos y = |x| from the fast approximation,
// y0 within e0 = 2^-67 y: each of the kAcosNewtonSteps steps takes
// y + (cos y - |x|)/sin y.  A step's own error is |cot t|/2 e^2 for some t
// near y, at most e^2/y (y <= pi/2, and t >= y/2), so e1 <= 2^-134 y and
// e2 <= 2^-268 y.  The fixed-point cosine is off by less than 2^-247, which
// moves the step by 2^-247/sin y; since sin y >= 2y/pi and y > 2^-26.5
// (|x| <= 1 - 2^-53), that is below 2^-193 y; the quotient's double-double rounding adds 2^-100 of a correction below
// 2^-134 y.  So y is within 2^-192 of itself, and pi - y (pi to 2^-256, for
// x < 0, at least pi/2) within 2^-192 of itself too (Lemma MP1).
void PreciseAcos(double x, double& rounded) {
  const double a = AbsoluteValue(x);
  const DoubleDouble start = AcosApproximation(a);
  Fixed y = AddSigned(FixedFromDouble(start.hi), start.lo);
  const Fixed target = FixedFromDouble(a);
  for (int step = 0; step < kAcosNewtonSteps; ++step) {
    Fixed sinY, cosY;
    FixedSinCos(y, sinY, cosY);
    const bool below = IsLess(cosY, target);
    const Fixed gap = below ? Subtract(target, cosY) : Subtract(cosY, target);
    const DoubleDouble correction = Divide(ToDoubleDouble(gap), ToDoubleDouble(sinY));
    y = below ? AddSigned(AddSigned(y, -correction.hi), -correction.lo)
              : AddSigned(AddSigned(y, correction.hi), correction.lo);
  }
  if (IsNegative(x)) y = Subtract(FixedFromLimbs(kPiFixed), y);
  rounded = RoundToNearest(y);
}

void Acos(double x, double& result) {
  const uint64_t magnitude = MagnitudeBits(x);
  if (magnitude > kOneBits) {  // |x| > 1, or NaN
    result = FromBits(kQuietNaNBits);
  } else if (magnitude < kAcosTinyBits) {
    // Below 2^-55, pi/2 - x lies within pi/2 + 2^-55 - fl(pi/2) < 2^-53.32 of
    // the double nearest pi/2, inside its half spacing of 2^-53.
    result = kHalfPiHi;
  } else if (magnitude == kOneBits) {
    result = IsNegative(x) ? kPiHi : 0.0;
  } else if (!FastAcos(x, result)) {
    PreciseAcos(x, result);
  }
}

}  // namespace tessellum::correctly_rounded
