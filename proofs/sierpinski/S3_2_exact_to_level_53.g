# Lemma S3, up to level 53: the apex x of T_n is a sum of +-2^-j, j < n, a
# multiple of 2^-52 for n <= 53, below 2 - 2^-52 in magnitude; the step to
# the next level adds +-2^-n, and for n <= 52 the rounded sum is the exact one.
@rnd = float<ieee_64, ne>;
{ @FIX(e, -52) /\ @FIX(q, -52) /\ e + q in [-0x1.fffffffffffffp0, 0x1.fffffffffffffp0]
  -> rnd(e + q) - (e + q) in [0, 0] }
