# Lemma C18 (3), what a kept level's box computes beyond the tests at points
# in bounds, which lemmas C11 and C14 cover: from the cross products of such
# points (each in [-2^131, 2^131] by C14, taken at different corners, so
# independent here), the bounds of fl(fl(cv - cu) + cw) and their products
# with cv; the room estimates' slopes, and the excess of a squared distance
# over a squared radius and its shortfall (the end box); the square's corners, a
# kept box's width, and the distance from the point before times the steps
# a box must span (twice kStepsPerHalfWidth, the most it is multiplied by).
# Edges and differences of coordinates in bounds are at most 2^65 (C14,
# C11), a difference of two edges at most 2^66, and |.| is exact: each slope
# is a sum of magnitudes bounded so (e2x, e2y; g1, g2; ax, ay).
@rnd = float<ieee_64, ne>;
sumLow = rnd(rnd(cv - cuHigh) + cwLow);
timesLow = rnd(sumLow * cv);
timesU = rnd(cuHigh * cv);
slopeU = rnd(e2x + e2y);
edgeDifference = rnd(e3x - f2x);
slopeSum = rnd(g1 + g2);
excess = rnd(rnd(rnd(dx * dx) + rnd(dy * dy)) - rnd(r * r));
shortfall = rnd(rnd(r * r) - rnd(rnd(dx * dx) + rnd(dy * dy)));
slopeCircle = rnd(rnd(ax + ay) + r);
cornerLow = rnd(px - h);
cornerHigh = rnd(px + h);
apart = rnd(px - lx);
spanned = rnd(ax * @apollo_box_steps_across@);
width = rnd(xHigh - xLow);
{ cv in [-1b131, 1b131] /\ cuHigh in [-1b131, 1b131] /\ cwLow in [-1b131, 1b131]
  /\ e2x in [0, 1b65] /\ e2y in [0, 1b65] /\ e3x in [-1b65, 1b65] /\ f2x in [-1b65, 1b65] /\ g1 in [0, 1b66] /\ g2 in [0, 1b66]
  /\ dx in [-1b65, 1b65] /\ dy in [-1b65, 1b65] /\ ax in [0, 1b65] /\ ay in [0, 1b65]
  /\ r in [@apollo_smallest_radius@, @apollo_largest_radius@]
  /\ px in [-@apollo_coordinate_top@, @apollo_coordinate_top@] /\ lx in [-@apollo_coordinate_top@, @apollo_coordinate_top@]
  /\ h in [@apollo_narrowest_box@, @apollo_widest_box@] /\ xLow in [-1b65, 1b65] /\ xHigh in [-1b65, 1b65]
  -> sumLow in [-1b133, 1b133] /\ timesLow in [-1b264, 1b264] /\ timesU in [-1b262, 1b262]
     /\ slopeU in [0, 1b66] /\ edgeDifference in [-1b66, 1b66] /\ slopeSum in [0, 1b67]
     /\ excess in [-1b125, 1b132] /\ shortfall in [-1b132, 1b125] /\ slopeCircle in [0, 1b67]
     /\ cornerLow in [-1b65, 1b65] /\ cornerHigh in [-1b65, 1b65] /\ apart in [-1b65, 1b65]
     /\ spanned in [0, 1b68] /\ width in [-1b66, 1b66] }
