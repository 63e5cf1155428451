# Lemma C12, a tangency point, as TangencyPoint computes it (and each lane of
# TangencyPointPair, lemma C5), of two circles in bounds, with the checked
# distance at least kSmallestDivisor.  The distance is at most 2^65.5
# (0x1.6a09e667f3bcdp65 lies above it); being the rounded square root of a
# double, it is either 0 or at least 2^-537, the square root of the smallest
# subnormal, so the check is that it is not 0, and s <= 2^599.
@rnd = float<ieee_64, ne>;
ex = rnd(fx - ox);
ey = rnd(fy - oy);
distanceSquared = rnd(rnd(ex * ex) + rnd(ey * ey));
distance = rnd(sqrt(distanceSquared));
s = rnd(r / distance);
px = rnd(rnd(s * ex) + ox);
py = rnd(rnd(s * ey) + oy);
{ fx in [-@apollo_coordinate_top@, @apollo_coordinate_top@] /\ fy in [-@apollo_coordinate_top@, @apollo_coordinate_top@]
  /\ ox in [-@apollo_coordinate_top@, @apollo_coordinate_top@] /\ oy in [-@apollo_coordinate_top@, @apollo_coordinate_top@]
  /\ r in [@apollo_smallest_radius@, @apollo_largest_radius@] /\ distance >= @apollo_smallest_divisor@
  -> ex in [-1b65, 1b65] /\ ey in [-1b65, 1b65] /\ distanceSquared in [0, 1b131]
     /\ distance in [1b-537, 0x1.6a09e667f3bcdp65] /\ s in [0, 1b599]
     /\ rnd(s * ex) in [-1b664, 1b664] /\ rnd(s * ey) in [-1b664, 1b664] /\ px in [-1b664, 1b664] /\ py in [-1b664, 1b664] }
