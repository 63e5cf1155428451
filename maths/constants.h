// The constants of the fast paths, each by its bit pattern, and the bounds
// their lemmas prove: the code and the proofs (proofs/maths/, which read them
// through proofs/proof_constants.cpp) take them from here alone.
#pragma once

#include "double_bits.h"
#include "tables.h"

namespace tessellum::correctly_rounded {

// pi/2 as two doubles: halving pi's parts is exact.
inline constexpr double kHalfPiHi = kPiHi / 2;
inline constexpr double kHalfPiMid = kPiMid / 2;

// 512/pi rounded to nearest, to pick the sine table's row (Lemma MS1).
inline constexpr double kStepsPerRadian = FromBits(0x40645F306DC9C883);
// |b - t| for the row t = j pi/512 so picked, whatever b of [0, pi/2 + 2^-52]
// (Lemma MS1): a little above pi/1024.
inline constexpr double kSinReductionBound = 0x1.922p-9;

// sin r - r = r z (kSinC3 + kSinC5 z + kSinC7 z^2) and
// cos r - 1 = -z/2 + z^2 (kCosC4 + kCosC6 z), z = r^2 (Lemma MS2): the Taylor
// coefficients rounded to nearest.
inline constexpr double kSinC3 = FromBits(0xBFC5555555555555);  // -1/3!
inline constexpr double kSinC5 = FromBits(0x3F81111111111111);  // 1/5!
inline constexpr double kSinC7 = FromBits(0xBF2A01A01A01A01A);  // -1/7!
inline constexpr double kCosC4 = FromBits(0x3FA5555555555555);  // 1/4!
inline constexpr double kCosC6 = FromBits(0xBF56C16C16C16C17);  // -1/6!

// The polynomials' errors on |r| <= kSinReductionBound, with their
// coefficients as rounded (Lemma MS2): relative to |r| for r + r z (...), where
// the rounding of -1/6 dominates, absolute for the cosine's.
inline constexpr double kSinPolynomialError = 0x1p-73;
inline constexpr double kCosPolynomialError = 0x1p-82;
// The asin table's polynomials, their coefficients as rounded, against
// asin(c + h), relative, for |h| <= 2^-9 (Lemma MA2): the roundings of the
// coefficients of h^2 and h^3 dominate the Taylor remainder of 2^-85.8.
inline constexpr double kAsinPolynomialError = 0x1p-72;

// The arc-sine's fast path on [0, 1/2 + 2^-53], relative (Lemma MA3).
inline constexpr double kAsinHalfRangeError = 0x1.cp-68;

// Relative error bounds of the fast approximations: the exact value v and the
// approximation a satisfy |a.hi + a.lo - v| <= bound kProvenShare |v|
// (Lemmas MS3 and MA4), and the rounding test, given the bound, decides only
// where that proves the rounding (Lemma MR1).
inline constexpr double kSinApproximationBound = 0x1p-66;
inline constexpr double kAcosApproximationBound = 0x1p-67;
inline constexpr double kProvenShare = 1 - 0x1p-38;

// The Newton steps of the precise arc-cosine, from the fast approximation's
// 2^-67: each squares the relative error (Lemma MP1).
inline constexpr int kAcosNewtonSteps = 2;

}  // namespace tessellum::correctly_rounded
