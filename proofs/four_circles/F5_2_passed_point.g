# Lemma F5, the passed point: a magnitude |x| of at least 1 + 2^-52 makes
# fl(fl(x * x) + fl(y * y)) at least 1 + 2^-51, above 1, whatever |y| < 2^511
# is; so a point that passes the first test has |x| <= 1, and likewise
# |y| <= 1.
@rnd = float<ieee_64, ne>;
sum = rnd(rnd(x * x) + rnd(y * y));
{ x in [0x1.0000000000001p0, @four_circles_quiet_top@] /\ y in [0, @four_circles_quiet_top@]
  -> sum >= 0x1.0000000000002p0 }
