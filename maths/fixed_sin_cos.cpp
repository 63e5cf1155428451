// Method: sin y and cos y for 0 <= y <= 1.58 by their Taylor series to the
// terms of y^65 and y^64, in fixed point with 256 fraction bits.  Each term is
// the one before times y^2 times 1/((n - 1) n), the ratios from the tables;
// the terms of each sign are summed apart and subtracted once, so that every
// partial sum stays nonnegative.
//
// Lemma MP1 (proofs/maths/MP1_precise_path.sollya): the first term left out is
// below 1.58^66/66! < 2^-264.  Every product rounds down by less than 2^-256,
// y^2 and the ratios are below by less than 2^-256, and a term's error, the
// one before's times y^2 (n - 1)^-1 n^-1 <= 2.5/6 plus less than 2^-254, stays
// below 2^-253.  Each sum of 33 terms is off by less than 2^-247.
#include "fixed_256.h"

namespace tessellum::correctly_rounded {

void FixedSinCos(const Fixed& y, Fixed& sinY, Fixed& cosY) {
  const Fixed y2 = Multiply(y, y);
  Fixed sinTerm = y, cosTerm{};
  cosTerm.limb[kLimbs - 1] = 1;
  Fixed sinPlus = sinTerm, sinMinus{};
  Fixed cosPlus = cosTerm, cosMinus{};
  for (int n = 2; n + 1 <= kTaylorLastPower; n += 2) {
    cosTerm = Multiply(Multiply(cosTerm, y2), FixedFromLimbs(kTaylorSteps[n]));
    sinTerm = Multiply(Multiply(sinTerm, y2), FixedFromLimbs(kTaylorSteps[n + 1]));
    if ((n / 2) % 2 == 1) {
      cosMinus = Add(cosMinus, cosTerm);
      sinMinus = Add(sinMinus, sinTerm);
    } else {
      cosPlus = Add(cosPlus, cosTerm);
      sinPlus = Add(sinPlus, sinTerm);
    }
  }
  sinY = Subtract(sinPlus, sinMinus);
  cosY = Subtract(cosPlus, cosMinus);
}

}  // namespace tessellum::correctly_rounded
