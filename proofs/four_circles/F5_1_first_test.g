# Lemma F5, the first test: for |x|, |y| below the quiet domain's 2^511 (the
# magnitudes the code squares), the sum of the squares, and so each square,
# is at most the largest double: none overflows.  Gappa's doubles have no
# largest exponent, so that bound is what rules overflow out.
@rnd = float<ieee_64, ne>;
sum = rnd(rnd(x * x) + rnd(y * y));
{ x in [0, @four_circles_quiet_top@] /\ y in [0, @four_circles_quiet_top@]
  -> sum in [0, 0x1.fffffffffffffp1023] }
