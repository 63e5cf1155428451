# Lemma MA4: the arc-cosine's fast path.  For 2^-55 <= |x| < 1 the
# double-double AcosApproximation(x) returns is within kAcosApproximationBound
# kProvenShare of acos x, relative, given Lemma MA3: AsinOfHalfRange returns
# Y = asin w (1 + ey), |ey| <= kAsinHalfRangeError, as yHi = fl(Y) and
# yLo = Y - yHi, for |wl| <= 2^-53 (1 + 2^-50) wh, which is proved here too.
# pi/2 = halfPiHi + halfPiMid + dh and pi = piHi + piMid + dp, |dh|, |dp| <=
# 2^-107 (the tables' pi is the nearest three-double split).
#
# Near 0, |x| <= 1/2, a = |x|: acos x = pi/2 -+ asin a, with as = asin a in
# [2^-55, pi/6].  Far, |x| > 1/2: z = (1 - a)/2 exactly, in [2^-54, 1/4]; s is
# sqrt z, so z = s^2; wh = fl(s) (sqrtsd), wl the Newton correction, and
# asin(wh + wl) = asin s (1 + eta), eta = D (wh + wl - s)/s * s/asin s, D an
# asin' on [0, 1/2 + 2^-52] (in [1, 1.1548]) and asinRatio = s/asin s in
# [3/pi, 1] = [0.9549.., 1].  acos x = 2 asin s, or pi - 2 asin s for x < 0.
@rnd = float<ieee_64, ne>;
halfPiHi = @half_pi_hi@; halfPiMid = @half_pi_mid@; piHi = @pi_hi@; piMid = @pi_mid@;

# Near, x >= 0 and x < 0.
nY = nAs * (1 + nEy);
nyHi = rnd(nY);
nyLo = nY - nyHi;
pLeadHi = rnd(halfPiHi - nyHi);
pLeadLo = halfPiHi - nyHi - pLeadHi;
pV = pLeadHi + rnd(rnd(pLeadLo + halfPiMid) - nyLo);
pAcos = halfPiHi + halfPiMid + dh - nAs;
mLeadHi = rnd(halfPiHi + nyHi);
mLeadLo = halfPiHi + nyHi - mLeadHi;
mV = mLeadHi + rnd(rnd(mLeadLo + halfPiMid) + nyLo);
mAcos = halfPiHi + halfPiMid + dh + nAs;

# Far: the square root as a double-double.  Scaling z by 4 scales s, wh, wl
# by 2 and every rounding with them (nothing comes near the underflow), so
# wl/wh and (wh + wl - s)/s are those of one binade: wh in [1/4, 1/2], with
# s = wh (1 + e1), |e1| <= 2^-53 (1 + 2^-52), since wh = fl(s), and whOverS,
# wh/s = 1/(1 + e1), within 2^-52 of 1.  So eta's bound holds at every scale,
# and fAs, asin s, ranges freely over [2^-27, pi/6].
s = wh * (1 + e1);
z = s * s;
squareHi = rnd(wh * wh);
squareLo = wh * wh - squareHi;
num = rnd(rnd(z - squareHi) - squareLo);
wl = rnd(num / (2 * wh));
eta = D * ((wh + wl - s) / wh) * whOverS * asinRatio;
fY = fAs * (1 + eta) * (1 + fEy);
fyHi = rnd(fY);
fyLo = fY - fyHi;
# x > 1/2: 2 yHi + 2 yLo, exact doublings, against 2 asin s.
# x < -1/2:
fLeadHi = rnd(piHi - 2 * fyHi);
fLeadLo = piHi - 2 * fyHi - fLeadHi;
fV = fLeadHi + rnd(rnd(fLeadLo + piMid) - 2 * fyLo);
fAcos = piHi + piMid + dp - 2 * fAs;

{ nAs in [1b-55, 0.5236] /\ nEy in [-@asin_half_range_error@, @asin_half_range_error@] /\ dh in [-1b-107, 1b-107]
  /\ wh in [0.25, 0.5] /\ e1 in [-0x1.0000000000001p-53, 0x1.0000000000001p-53]
  /\ whOverS in [0x1.ffffffffffffcp-1, 0x1.0000000000002p+0]
  /\ fAs in [1b-27, 0.5236] /\ D in [1, 1.1548] /\ asinRatio in [0.9549, 1]
  /\ fEy in [-@asin_half_range_error@, @asin_half_range_error@] /\ dp in [-1b-107, 1b-107]
  -> (pV - pAcos) / pAcos in [-@acos_proven_error@, @acos_proven_error@]
  /\ (mV - mAcos) / mAcos in [-@acos_proven_error@, @acos_proven_error@]
  /\ wl / wh in [-0x1.0001p-53, 0x1.0001p-53]
  /\ (1 + eta) * (1 + fEy) - 1 in [-@acos_proven_error@, @acos_proven_error@]
  /\ (fV - fAcos) / fAcos in [-@acos_proven_error@, @acos_proven_error@] }

pV - pAcos -> (rnd(rnd(pLeadLo + halfPiMid) - nyLo) - (pLeadLo + halfPiMid - nyLo)) - dh - nAs * nEy;
mV - mAcos -> (rnd(rnd(mLeadLo + halfPiMid) + nyLo) - (mLeadLo + halfPiMid + nyLo)) - dh + nAs * nEy;
z - squareHi -> wh * wh * (2 * e1 + e1 * e1) + squareLo;
num - (z - wh * wh) -> (num - (rnd(z - squareHi) - squareLo)) + (rnd(z - squareHi) - (z - squareHi));
wl / wh -> (wl - num / (2 * wh)) / wh + (num - (z - wh * wh)) / (2 * wh * wh) + e1 + e1 * e1 / 2;
(wh + wl - s) / wh -> (wl - num / (2 * wh)) / wh + (num - (z - wh * wh)) / (2 * wh * wh) + e1 * e1 / 2;
fV - fAcos -> (rnd(rnd(fLeadLo + piMid) - 2 * fyLo) - (fLeadLo + piMid - 2 * fyLo)) - dp - 2 * (fY - fAs);
fY - fAs -> fAs * (eta + fEy + eta * fEy);
(1 + eta) * (1 + fEy) - 1 -> eta + fEy + eta * fEy;
