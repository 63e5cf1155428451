# Lemma C9, the curvatures of a gap, as CurvaturesOf computes them: for radii
# in bounds, each 1 / r lies in [2^-62, 2^400] and each 1 / (r r') in
# [2^-124, 2^800].  The smaller gaps' curvatures are the same operations on
# radii in bounds (C13_smaller_gaps.g).
@rnd = float<ieee_64, ne>;
first = rnd(1 / r1);
second = rnd(1 / r2);
third = rnd(1 / r3);
thirdFirst = rnd(1 / rnd(r3 * r1));
secondFirst = rnd(1 / rnd(r2 * r1));
thirdSecond = rnd(1 / rnd(r3 * r2));
{ r1 in [@apollo_smallest_radius@, @apollo_largest_radius@] /\ r2 in [@apollo_smallest_radius@, @apollo_largest_radius@]
  /\ r3 in [@apollo_smallest_radius@, @apollo_largest_radius@]
  -> first in [1b-62, 1b400] /\ second in [1b-62, 1b400] /\ third in [1b-62, 1b400]
     /\ thirdFirst in [1b-124, 1b800] /\ secondFirst in [1b-124, 1b800] /\ thirdSecond in [1b-124, 1b800] }
