# Lemma C10, the inner circle's centre, as PlaceInnerTangentCircle computes it
# from three circles and a radius r in bounds, each operation in the code's
# order, and the results of the four checks as hypotheses: |yDivisor| and
# either x divisor at least kSmallestDivisor, and y, once computed, a
# coordinate.  checkedY stands for y where IsCoordinate(y) has held, so that
# y's own bound is not taken from its check.  x is taken by circle 2's
# equation or by circle 3's (the second where x2 == x1); both are bounded.
@rnd = float<ieee_64, ne>;
d1 = rnd(rnd(r + r1) * rnd(r + r1));
d2 = rnd(rnd(r + r2) * rnd(r + r2));
d3 = rnd(rnd(r + r3) * rnd(r + r3));
a2 = rnd(rnd(rnd(rnd(rnd(d1 - d2) - rnd(x1 * x1)) + rnd(x2 * x2)) - rnd(y1 * y1)) + rnd(y2 * y2));
a3 = rnd(rnd(rnd(rnd(rnd(d1 - d3) - rnd(x1 * x1)) + rnd(x3 * x3)) - rnd(y1 * y1)) + rnd(y3 * y3));
yDivisor = rnd(2 * rnd(rnd(rnd(y2 - y1) * rnd(x3 - x1)) - rnd(rnd(y3 - y1) * rnd(x2 - x1))));
yNumerator = rnd(rnd(a2 * rnd(x3 - x1)) - rnd(a3 * rnd(x2 - x1)));
y = rnd(yNumerator / yDivisor);
xDivisor2 = rnd(2 * rnd(x2 - x1));
xDivisor3 = rnd(2 * rnd(x3 - x1));
xNumerator2 = rnd(a2 - rnd(2 * rnd(checkedY * rnd(y2 - y1))));
xNumerator3 = rnd(a3 - rnd(2 * rnd(checkedY * rnd(y3 - y1))));
x2Way = rnd(xNumerator2 / xDivisor2);
x3Way = rnd(xNumerator3 / xDivisor3);
{ x1 in [-@apollo_coordinate_top@, @apollo_coordinate_top@] /\ y1 in [-@apollo_coordinate_top@, @apollo_coordinate_top@]
  /\ x2 in [-@apollo_coordinate_top@, @apollo_coordinate_top@] /\ y2 in [-@apollo_coordinate_top@, @apollo_coordinate_top@]
  /\ x3 in [-@apollo_coordinate_top@, @apollo_coordinate_top@] /\ y3 in [-@apollo_coordinate_top@, @apollo_coordinate_top@]
  /\ r in [@apollo_smallest_radius@, @apollo_largest_radius@] /\ r1 in [@apollo_smallest_radius@, @apollo_largest_radius@]
  /\ r2 in [@apollo_smallest_radius@, @apollo_largest_radius@] /\ r3 in [@apollo_smallest_radius@, @apollo_largest_radius@]
  /\ |yDivisor| >= @apollo_smallest_divisor@ /\ |checkedY| <= @apollo_coordinate_top@
  /\ |xDivisor2| >= @apollo_smallest_divisor@ /\ |xDivisor3| >= @apollo_smallest_divisor@
  -> d1 in [0, 1b126] /\ d2 in [0, 1b126] /\ d3 in [0, 1b126] /\ a2 in [-1b130, 1b130] /\ a3 in [-1b130, 1b130]
     /\ rnd(a2 * rnd(x3 - x1)) in [-1b195, 1b195] /\ rnd(a3 * rnd(x2 - x1)) in [-1b195, 1b195]
     /\ yNumerator in [-1b196, 1b196] /\ yDivisor in [-1b132, 1b132] /\ y in [-1b996, 1b996]
     /\ xDivisor2 in [-1b66, 1b66] /\ xDivisor3 in [-1b66, 1b66]
     /\ xNumerator2 in [-1b131, 1b131] /\ xNumerator3 in [-1b131, 1b131]
     /\ x2Way in [-1b931, 1b931] /\ x3Way in [-1b931, 1b931] }
