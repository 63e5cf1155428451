# Lemma C13, the smaller gaps' curvatures and inner radii, as FirstPair and
# InnerTangentRadius compute them: d's radius and the gap's radii in bounds,
# the gap's curvatures within the ranges of C9_curvatures.g.  Each radius
# lies below 2^60: a computed inner radius never fails IsRadius from above,
# only from below (2^-403 < kSmallestRadius).
@rnd = float<ieee_64, ne>;
kD = rnd(1 / rd);
kDA = rnd(1 / rnd(rd * ra));
kDB = rnd(1 / rnd(rd * rb));
kDC = rnd(1 / rnd(rd * rc));
sumABD = rnd(rnd(rnd(second + kD) + first) + rnd(2 * rnd(sqrt(rnd(rnd(kDA + secondFirst) + kDB)))));
sumACD = rnd(rnd(rnd(third + kD) + first) + rnd(2 * rnd(sqrt(rnd(rnd(kDA + thirdFirst) + kDC)))));
sumBCD = rnd(rnd(rnd(third + kD) + second) + rnd(2 * rnd(sqrt(rnd(rnd(kDB + thirdSecond) + kDC)))));
rABD = rnd(1 / sumABD);
rACD = rnd(1 / sumACD);
rBCD = rnd(1 / sumBCD);
{ rd in [@apollo_smallest_radius@, @apollo_largest_radius@] /\ ra in [@apollo_smallest_radius@, @apollo_largest_radius@]
  /\ rb in [@apollo_smallest_radius@, @apollo_largest_radius@] /\ rc in [@apollo_smallest_radius@, @apollo_largest_radius@]
  /\ first in [1b-62, 1b400] /\ second in [1b-62, 1b400] /\ third in [1b-62, 1b400]
  /\ thirdFirst in [1b-124, 1b800] /\ secondFirst in [1b-124, 1b800] /\ thirdSecond in [1b-124, 1b800]
  -> kD in [1b-62, 1b400] /\ kDA in [1b-124, 1b800] /\ kDB in [1b-124, 1b800] /\ kDC in [1b-124, 1b800]
     /\ rnd(rnd(second + kD) + first) in [0, 1b402] /\ rnd(rnd(kDA + secondFirst) + kDB) in [0, 1b802]
     /\ sumABD in [1b-60, 1b403] /\ sumACD in [1b-60, 1b403] /\ sumBCD in [1b-60, 1b403]
     /\ rABD in [1b-403, 1b60] /\ rACD in [1b-403, 1b60] /\ rBCD in [1b-403, 1b60] }
