# Lemma S3, one step of an apex coordinate: the code's c' = fl(c + d), with d
# the step (a double of magnitude at most 2: +-2^-n for E, the band floor
# -fl(sqrt(3)) 2^-(n+1) for F), c = cx + err, where cx is the exact sum of
# the steps so far and err the error of at most 1075 earlier steps, at most
# 1075 * 2^-52.  The exact sums lie within (-2, 2) (E: sum 2^-n < 2; F: from
# fl(sqrt(3)) down by less than 2 fl(sqrt(3))), before the step and after it.
# Then the step adds at most 2^-52 to the error, so after at most 1076 steps
# (lemma S2) it is at most 1076 * 2^-52 < 2^-41, and |c'| <= 2 + 2^-41.
@rnd = float<ieee_64, ne>;
c = cx + err;
next = rnd(c + d);
{ cx in [-2, 2] /\ d in [-2, 2] /\ cx + d in [-2, 2] /\ err in [-1075b-52, 1075b-52]
  -> next - (c + d) in [-1b-52, 1b-52] /\ next - (cx + d) in [-1076b-52, 1076b-52]
     /\ next in [-0x2.00000000008p0, 0x2.00000000008p0] }
next - (cx + d) -> (next - (c + d)) + err;
