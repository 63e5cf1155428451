# Lemma S7, the lower-left half of a fast level n (1 <= n < kFastLevels,
# q = 2^-n): the lower apexes R = fl(E + q) and L = fl(E - q) of an apex
# |E| <= 2 + 2^-40 (lemma S3), and a point whose run right of R,
# fl(x - R), is at least kFarRight, so that x - R >= kFarRight (1 - 2^-53)
# (rounding is monotone).  Then x - L exceeds 2q, the double 2^(1-n), and so
# does the left run fl(x - L) (monotone again); the halves' height
# fl(sqrt(3)) q, above any rise that passed the band test, is below 2q.
@rnd = float<ieee_64, ne>;
root3 = @sierpinski_start_apex_y@;
farRight = @sierpinski_far_right@;
R = rnd(E + q);
L = rnd(E - q);
{ E in [-0x2.0000000001p0, 0x2.0000000001p0] /\ q in [1b-999, 1b-1]
  /\ x - R - farRight * (1 - 1b-53) in [0, 1b1001]
  -> x - L - 2 * q >= 1b-80 /\ 2 * q - root3 * q >= 1b-1003 }
x - L - 2 * q -> (x - R - farRight * (1 - 1b-53)) + farRight * (1 - 1b-53) + (R - (E + q)) - (L - (E - q));
2 * q - root3 * q -> q * (2 - root3);
