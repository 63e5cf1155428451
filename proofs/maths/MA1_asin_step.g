# Lemma MA1: the arc-sine's step.  For a double wh, 2^-55 <= wh <= 1/2 + 2^-53,
# AsinOfHalfRange (maths/acos.cpp) takes
#   n = trunc(512 wh), k = (n + 1) >> 1, c = k 2^-8, h = wh - c,
# the truncation a floor (wh >= 0) and the shift floor((n + 1) / 2).  Proved
# here, by the FLT and FIX properties of the operands: 512 wh and c are
# exact, and so is h wherever |wh - c| <= 2^-9 (Sterbenz's lemma: for k = 0,
# h = wh; for k >= 1, wh >= 2^-9 has no bits below 2^-61, and nor has c).
# That |wh - c| <= 2^-9 is integer arithmetic beyond Gappa's intervals
# (floor((floor(512 wh) + 1) / 2) = floor(256 wh + 1/2), with no rounding of
# 256 wh + 1/2, which would carry wh = 2^-9 - 2^-62 to k = 1): stated as a
# hypothesis here, it is what the model twin checks on every case, every
# half-way point (k + 1/2)/256 and the doubles beside it among them.
@rnd = float<ieee_64, ne>;
@floor = int<dn>;

m = rnd(512 * wh);
n = floor(m);
k = floor((n + 1) / 2);
c = rnd(k * 1b-8);
h = rnd(wh - c);

{ wh in [1b-55, @asin_step_top@] /\ @FLT(wh, 53) /\ @FIX(k, 0) /\ k in [0, @asin_step_last@]
  /\ wh - k * 1b-8 in [-1b-9, 1b-9]
  -> m - 512 * wh in [0, 0] /\ c - k * 1b-8 in [0, 0] /\ h - (wh - c) in [0, 0] }

$ k in (0.5);
