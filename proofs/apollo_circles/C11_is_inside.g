# Lemma C11, IsInside of a circle and the point in bounds.
@rnd = float<ieee_64, ne>;
dx = rnd(cx - px);
dy = rnd(cy - py);
radiusSquared = rnd(r * r);
distanceSquared = rnd(rnd(dx * dx) + rnd(dy * dy));
{ cx in [-@apollo_coordinate_top@, @apollo_coordinate_top@] /\ cy in [-@apollo_coordinate_top@, @apollo_coordinate_top@]
  /\ px in [-@apollo_coordinate_top@, @apollo_coordinate_top@] /\ py in [-@apollo_coordinate_top@, @apollo_coordinate_top@]
  /\ r in [@apollo_smallest_radius@, @apollo_largest_radius@]
  -> dx in [-1b65, 1b65] /\ dy in [-1b65, 1b65] /\ rnd(dx * dx) in [0, 1b130] /\ rnd(dy * dy) in [0, 1b130]
     /\ distanceSquared in [0, 1b131] /\ radiusSquared in [0, 1b124] }
