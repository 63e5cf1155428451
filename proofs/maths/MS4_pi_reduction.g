# Lemma MS4: the sine's reduction.  For a double a, kHalfPiHi < a <= kPiHi
# (a = |x| above pi/2), SinApproximation takes b = pi - a as bh + bl, with
#   d = kPiHi - a,  (bh, bmid) = TwoSum(d, kPiMid),  bl = fl(bmid + kPiLo).
# Then d is exact (the FLT and FIX properties of a and kPiHi: Sterbenz's
# lemma), bh and bl lie where Lemma MS1 takes them, bh <= pi/2 + 2^-52 and
# |bl| <= 2^-52, and bh + bl is pi - a but for a relative error of at most
# sin_pi_reduction_error: the rounding of bmid + kPiLo and pi's remainder dpi
# beyond its three parts (|dpi| <= 2^-160, Lemma MT1).  TwoSum's low part is
# the exact remainder (double_double.h).  Lemma MS3 takes this error into
# its bound against sin |x| = sin(pi - a).
@rnd = float<ieee_64, ne>;
piHi = @pi_hi@; piMid = @pi_mid@; piLo = @pi_lo@;

d = rnd(piHi - a);
bh = rnd(d + piMid);
bmid = d + piMid - bh;
bl = rnd(bmid + piLo);
b = piHi + piMid + piLo + dpi - a;

{ a in [@half_pi_hi_above@, @pi_hi@] /\ @FLT(a, 53) /\ dpi in [-1b-160, 1b-160]
  -> d - (piHi - a) in [0, 0] /\ bh in [0, @sin_reduced_max@] /\ bl in [-1b-52, 1b-52]
  /\ (bh + bl - b) / (bh + bl) in [-@sin_pi_reduction_error@, @sin_pi_reduction_error@] }

(bh + bl - b) / (bh + bl) -> ((bl - (bmid + piLo)) - dpi + (d - (piHi - a))) / (bh + bl);
bmid -> -((bh - (d + piMid)) / (d + piMid)) * (d + piMid);
# b is smallest, and the rounding of bl largest against it, near kPiHi.
$ a in (0x1.921fb54442d10p+1, 0x1.921fb54442c00p+1, 0x1.921fb54440000p+1, 0x1.921fb54000000p+1, 0x1.921fb00000000p+1, 0x1.9210000000000p+1, 3);
