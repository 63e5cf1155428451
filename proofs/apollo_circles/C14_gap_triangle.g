# Lemma C14, PointInGapTriangle of three corners and the point in bounds.
@rnd = float<ieee_64, ne>;
cu = rnd(rnd(rnd(py - y1) * rnd(x2 - x1)) - rnd(rnd(px - x1) * rnd(y2 - y1)));
cv = rnd(rnd(rnd(y3 - y1) * rnd(x2 - x1)) - rnd(rnd(x3 - x1) * rnd(y2 - y1)));
cw = rnd(rnd(rnd(py - y1) * rnd(x3 - x1)) - rnd(rnd(px - x1) * rnd(y3 - y1)));
first = rnd(cu * cv);
second = rnd(cw * cv);
sum = rnd(rnd(cv - cu) + cw);
third = rnd(sum * cv);
{ x1 in [-@apollo_coordinate_top@, @apollo_coordinate_top@] /\ y1 in [-@apollo_coordinate_top@, @apollo_coordinate_top@]
  /\ x2 in [-@apollo_coordinate_top@, @apollo_coordinate_top@] /\ y2 in [-@apollo_coordinate_top@, @apollo_coordinate_top@]
  /\ x3 in [-@apollo_coordinate_top@, @apollo_coordinate_top@] /\ y3 in [-@apollo_coordinate_top@, @apollo_coordinate_top@]
  /\ px in [-@apollo_coordinate_top@, @apollo_coordinate_top@] /\ py in [-@apollo_coordinate_top@, @apollo_coordinate_top@]
  -> rnd(py - y1) in [-1b65, 1b65] /\ rnd(rnd(py - y1) * rnd(x2 - x1)) in [-1b130, 1b130]
     /\ cu in [-1b131, 1b131] /\ cv in [-1b131, 1b131] /\ cw in [-1b131, 1b131] /\ rnd(cv - cu) in [-1b131, 1b131]
     /\ sum in [-1b132, 1b132] /\ first in [-1b262, 1b262] /\ second in [-1b262, 1b262] /\ third in [-1b263, 1b263] }
