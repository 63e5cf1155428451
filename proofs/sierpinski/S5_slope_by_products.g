# Lemma S5, the two thresholds: for a rise r in [kSmallestFastRise, 4],
#   fl(r * kSlopeBelow) < r * kSlope * (1 - 2^-49)  and  fl(r * kSlopeAbove) > r * kSlope,
# written as the products' relative distances from r * kSlope.  The
# thresholds are the code's, each already rounded once.
@rnd = float<ieee_64, ne>;
slope = @sierpinski_slope@;
below = rnd(r * @sierpinski_slope_below@);
above = rnd(r * @sierpinski_slope_above@);
{ r in [@sierpinski_smallest_fast_rise@, 4]
  -> (below - r * slope) / (r * slope) <= -1b-49 /\ (above - r * slope) / (r * slope) >= 1b-51 }
