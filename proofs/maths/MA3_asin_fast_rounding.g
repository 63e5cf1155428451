# Lemma MA3: the arc-sine's fast path.  For every row k of the asin table
# (c = k/256), every h = wh - c of the row and every wl with
# |wl| <= 2^-53 (1 + 2^-50) wh, the double-double AsinOfHalfRange(wh, wl)
# returns is within kAsinHalfRangeError of asin(wh + wl), relative.
# Proved for blocks of rows at once (proof_constants.cpp).
#
# The inputs: h, exact (acos.cpp: the step is the nearest and h = wh - c is
# exact), |h| <= 2^-9, and h >= 2^-55 in row 0, where wh >= 2^-55; the table's
# values within the block's least and greatest; eA, the polynomial's error
# (Lemma MA2): asin(c + h) = P(h) (1 + eA); eD, the error of the derivative the
# code takes for wl's term: asin(c + h + wl) = asin(c + h) + wl (a1 + 2 a2 h
# + eD), |eD| <= asin_derivative_error (Lemma MA3_1: asin''' reaches 3.08 at
# 1/2, and the largest |eD| over the rows is about 1.55 2^-18).  The step's k,
# c and h are Lemma MA1's; the error-free transformations are exact under
# their published conditions, their low parts written as the exact
# remainders, and so is the final FastTwoSum's (|low4| is far below
# |leadHi|): the model twin compares the code's bits with these on every case.
# Row 0's interval is split at powers of two, so that asin w stays away from
# 0 on each piece.
# each row of asin_blocks
@rnd = float<ieee_64, ne>;

wl = wrel * (c + h);

h2 = rnd(h * h);
h4 = rnd(h2 * h2);
tailPoly = rnd(rnd(rnd(a2 + rnd(h * a3)) + rnd(h2 * rnd(a4 + rnd(h * a5))))
             + rnd(h4 * rnd(rnd(a6 + rnd(h * a7)) + rnd(h2 * rnd(a8 + rnd(h * a9))))));
tail = rnd(rnd(h2 * tailPoly) + rnd(wl * rnd(a1Hi + rnd(rnd(2 * a2) * h))));
linearHi = rnd(a1Hi * h);
linearLo = a1Hi * h - linearHi;
leadHi = rnd(asinHi + linearHi);
leadLo = asinHi + linearHi - leadHi;
low1 = rnd(asinLo + rnd(a1Lo * h));
low2 = rnd(low1 + linearLo);
low3 = rnd(low2 + leadLo);
low4 = rnd(low3 + tail);
V = leadHi + low4;

# The same without the roundings.
Mh2 = h * h;
MtailPoly = ((a2 + h * a3) + Mh2 * (a4 + h * a5)) + (Mh2 * Mh2) * ((a6 + h * a7) + Mh2 * (a8 + h * a9));
Mtail = Mh2 * MtailPoly + wl * (a1Hi + (2 * a2) * h);
Vi = asinHi + asinLo + a1Hi * h + a1Lo * h + Mtail;
P = asinHi + asinLo + (a1Hi + a1Lo) * h + h * h * MtailPoly;
asinw = P * (1 + eA) + wl * (a1Hi + a1Lo + 2 * a2 * h + eD);

{ h in [@row.h_min@, 1b-9] /\ wrel in [-0x1.0001p-53, 0x1.0001p-53]
  /\ c in [@row.c_min@, @row.c_max@]
  /\ asinHi in [@row.asin_hi_min@, @row.asin_hi_max@] /\ asinLo in [@row.asin_lo_min@, @row.asin_lo_max@]
  /\ a1Hi in [@row.a1_hi_min@, @row.a1_hi_max@] /\ a1Lo in [@row.a1_lo_min@, @row.a1_lo_max@]
  /\ a2 in [@row.a2_min@, @row.a2_max@] /\ a3 in [@row.a3_min@, @row.a3_max@]
  /\ a4 in [@row.a4_min@, @row.a4_max@] /\ a5 in [@row.a5_min@, @row.a5_max@]
  /\ a6 in [@row.a6_min@, @row.a6_max@] /\ a7 in [@row.a7_min@, @row.a7_max@]
  /\ a8 in [@row.a8_min@, @row.a8_max@] /\ a9 in [@row.a9_min@, @row.a9_max@]
  /\ eA in [-@asin_polynomial_error@, @asin_polynomial_error@] /\ eD in [-@asin_derivative_error@, @asin_derivative_error@]
  -> (V - asinw) / asinw in [-@asin_half_range_error@, @asin_half_range_error@] }

V - asinw -> (V - Vi) + (Vi - asinw);
V - Vi -> low4 - ((((asinLo + a1Lo * h) + linearLo) + leadLo) + Mtail);
Vi - asinw -> -(P * eA) - wl * (a1Lo + eD);
$ h in @row.h_split@;
