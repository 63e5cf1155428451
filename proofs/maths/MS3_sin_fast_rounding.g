# Lemma MS3: the sine's fast path.  For every row j of the sine table and
# every b = t + rx of the row, t = j pi/512, the double-double that
# SinOfReduced returns is within kSinApproximationBound kProvenShare of
# sin b*, relative, where b* = |x| or pi - |x| is the argument that bh + bl
# stands for: sin b* = sin |x|.  Proved for blocks of rows at once (proof_constants.cpp): the
# table's values of a block lie within its least and greatest.
#
# The inputs: rh, rl = rrel rh, the reduced argument as its TwoSum leaves it
# (|rh| <= R = kSinReductionBound by Lemma MS1, which proves |rx| far enough
# within R that its roundings stay there too; rh >= 2^-53 in row 0); dt, the
# table's error in t, and dv, the rounding of bl - tLo, by which rs = rh + rl
# differs from rx; dS, dC, the table's errors in sin t and cos t, each at most
# half an ulp of the low part (Lemma MT1: every row is the nearest split); eQ,
# ePr, the polynomials' errors (Lemma MS2); theta, the cosine of the mean value
# theorem: sin(t + rx) = sin(t + rs) - theta (dt + dv), |theta| <= 1; brel,
# the reduction's relative error (Lemma MS4: b* = b (1 - brel), zero for
# |x| <= pi/2), so that b - b* = brel b, b = tHi + tLo + rs - dv, and the
# same theta covers the three: sin b* = sin(t + rs) - theta (dt + dv + brel b).
# bh - tHi is exact by Sterbenz, and the error-free transformations (TwoSum,
# TwoProduct, FastTwoSum) are exact: their low parts are written as the exact
# remainders.  Row 0's interval is split at powers of two, so that sin b stays
# away from 0 on each piece.
# each row of sin_blocks
@rnd = float<ieee_64, ne>;

c3 = @sin_c3@; c5 = @sin_c5@; c7 = @sin_c7@; c4 = @cos_c4@; c6 = @cos_c6@;

# The reduced argument r = rh + rl = (bh - tHi) + fl(bl - tLo), a TwoSum:
# |rl| <= 2^-53 |rh|, and rs = rh + rl is b - t but for the table's dt and
# the rounding dv of bl - tLo (|bl - tLo| <= 2^-51, so |dv| <= 2^-104).
rl = rrel * rh;
rs = rh + rl;

# SinOfReduced, one rounding per operation.
z = rnd(rh * rh);
z2 = rnd(z * z);
rz = rnd(rh * z);
sinPoly = rnd(rnd(c3 + rnd(z * c5)) + rnd(z2 * c7));
sinRest = rnd(rnd(rz * sinPoly) - rnd(rl * rnd(0.5 * z)));
cosRest = rnd(rnd(z2 * rnd(c4 + rnd(z * c6))) - rnd(rh * rl));
crhi = rnd(Chi * rh);
crlo = Chi * rh - crhi;
mz = rnd(-0.5 * z);
szhi = rnd(Shi * mz);
szlo = Shi * mz - szhi;
leadhi = rnd(Shi + crhi);
leadlo = Shi + crhi - leadhi;
t1 = rnd(rnd(Shi * cosRest) + Slo);
t2 = rnd(t1 + rnd(rnd(Chi * rl) + rnd(Clo * rh)));
t3 = rnd(t2 + szlo);
t4 = rnd(t3 + crlo);
t5 = rnd(t4 + leadlo);
t6 = rnd(t5 + szhi);
t7 = rnd(t6 + rnd(Chi * sinRest));
V = leadhi + t7;

# The same sum without the roundings of the chain of small terms.
T7 = ((((((Shi * cosRest + Slo) + (Chi * rl + Clo * rh)) + szlo) + crlo) + leadlo) + szhi) + Chi * sinRest;
# The same evaluation without any rounding, in rh and rl.
Mz = rh * rh;
MsinRest = rh * Mz * (c3 + Mz * c5 + Mz * Mz * c7) - rl * (0.5 * Mz);
McosRest = Mz * Mz * (c4 + Mz * c6) - rh * rl;
Vi = Shi + Chi * rh + Shi * (-0.5 * Mz) + Shi * McosRest + Slo + Chi * rl + Clo * rh + Chi * MsinRest;
# The polynomials at rs = rh + rl, with the table's values.
S = Shi + Slo;
C = Chi + Clo;
Qr = -0.5 * rs * rs + rs * rs * rs * rs * (c4 + c6 * rs * rs);
Pr = rs + rs * rs * rs * (c3 + c5 * rs * rs + c7 * rs * rs * rs * rs);
I1 = S * (1 + Qr) + C * Pr;
# sin(t + rs) and sin b.
sinbp = (S + dS) * (1 + Qr + eQ) + (C + dC) * (Pr + ePr * rs);
b = tHi + tLo + rs - dv;
sinb = sinbp - theta * (dt + dv + brel * b);

{ Shi in [@row.sin_hi_min@, @row.sin_hi_max@] /\ Slo in [@row.sin_lo_min@, @row.sin_lo_max@]
  /\ Chi in [@row.cos_hi_min@, @row.cos_hi_max@] /\ Clo in [@row.cos_lo_min@, @row.cos_lo_max@]
  /\ rh in [@row.r_min@, @sin_reduction_bound@] /\ rrel in [-1b-53, 1b-53]
  /\ dt in [-@row.t_err@, @row.t_err@] /\ dv in [-@row.dv_max@, @row.dv_max@]
  /\ dS in [-@row.sin_err@, @row.sin_err@] /\ dC in [-@row.cos_err@, @row.cos_err@]
  /\ eQ in [-@cos_polynomial_error@, @cos_polynomial_error@] /\ ePr in [-@sin_polynomial_error@, @sin_polynomial_error@]
  /\ theta in [-1, 1] /\ brel in [-@sin_pi_reduction_error@, @sin_pi_reduction_error@]
  /\ tHi in [@row.t_hi_min@, @row.t_hi_max@] /\ tLo in [@row.t_lo_min@, @row.t_lo_max@]
  -> (V - sinb) / sinb in [-@sin_proven_error@, @sin_proven_error@] }

V - sinb -> (V - Vi) + (Vi - I1) + (I1 - sinbp) + theta * (dt + dv + brel * b);
V - Vi -> (t7 - T7) + Shi * (mz + 0.5 * Mz) + Shi * (cosRest - McosRest) + Chi * (sinRest - MsinRest);
mz + 0.5 * Mz -> (mz - (-0.5 * z)) - 0.5 * (z - Mz);
I1 - sinbp -> -(dS * (1 + Qr + eQ) + S * eQ + dC * (Pr + ePr * rs) + C * ePr * rs);
Vi - I1 -> Shi * (-rl*(8*c4*rh*rh*rh + 12*c4*rh*rh*rl + 8*c4*rh*rl*rl + 2*c4*rl*rl*rl + 12*c6*rh*rh*rh*rh*rh + 30*c6*rh*rh*rh*rh*rl + 40*c6*rh*rh*rh*rl*rl + 30*c6*rh*rh*rl*rl*rl + 12*c6*rh*rl*rl*rl*rl + 2*c6*rl*rl*rl*rl*rl - rl)/2) + Slo * (-(rh + rl)*(rh + rl)*(2*c4*rh*rh + 4*c4*rh*rl + 2*c4*rl*rl + 2*c6*rh*rh*rh*rh + 8*c6*rh*rh*rh*rl + 12*c6*rh*rh*rl*rl + 8*c6*rh*rl*rl*rl + 2*c6*rl*rl*rl*rl - 1)/2) + Chi * (-rl*(6*c3*rh*rh + 6*c3*rh*rl + 2*c3*rl*rl + 10*c5*rh*rh*rh*rh + 20*c5*rh*rh*rh*rl + 20*c5*rh*rh*rl*rl + 10*c5*rh*rl*rl*rl + 2*c5*rl*rl*rl*rl + 14*c7*rh*rh*rh*rh*rh*rh + 42*c7*rh*rh*rh*rh*rh*rl + 70*c7*rh*rh*rh*rh*rl*rl + 70*c7*rh*rh*rh*rl*rl*rl + 42*c7*rh*rh*rl*rl*rl*rl + 14*c7*rh*rl*rl*rl*rl*rl + 2*c7*rl*rl*rl*rl*rl*rl + rh*rh)/2) + Clo * (-c3*rh*rh*rh - 3*c3*rh*rh*rl - 3*c3*rh*rl*rl - c3*rl*rl*rl - c5*rh*rh*rh*rh*rh - 5*c5*rh*rh*rh*rh*rl - 10*c5*rh*rh*rh*rl*rl - 10*c5*rh*rh*rl*rl*rl - 5*c5*rh*rl*rl*rl*rl - c5*rl*rl*rl*rl*rl - c7*rh*rh*rh*rh*rh*rh*rh - 7*c7*rh*rh*rh*rh*rh*rh*rl - 21*c7*rh*rh*rh*rh*rh*rl*rl - 35*c7*rh*rh*rh*rh*rl*rl*rl - 35*c7*rh*rh*rh*rl*rl*rl*rl - 21*c7*rh*rh*rl*rl*rl*rl*rl - 7*c7*rh*rl*rl*rl*rl*rl*rl - c7*rl*rl*rl*rl*rl*rl*rl - rl);
$ rh in @row.r_split@;
