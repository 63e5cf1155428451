# Lemma S7, the lower-right half without S5's floor on the rise: where the
# rise r = -dy is below kSmallestFastRise, both thresholds fl(r * kSlopeBelow)
# and fl(r * kSlopeAbove) are below kFarRight, so a run of at least kFarRight
# is never taken for a hold and always for a failure (the run then exceeds
# the rise, and the half fails, lemma S4); where dy >= 0 (r <= 0) they are at
# most 0, and the half fails by its band.
@rnd = float<ieee_64, ne>;
farRight = @sierpinski_far_right@;
below = rnd(r * @sierpinski_slope_below@);
above = rnd(r * @sierpinski_slope_above@);
{ r in [-4, @sierpinski_smallest_fast_rise@]
  -> farRight - below >= 1b-60 /\ farRight - above >= 1b-60 }
$ r in (0);
