# Lemma S8 (2), going up from a lower-left half C of T_j (j < kLevels - 1,
# p = 2^-j, so T_j has w/4 = p and h/2 = fl(sqrt(3)) p, lemma S1) to T_j:
# C's apex is (fl(E - p), fl(F - fl(sqrt(3)) p)), with errors ex, ey of at
# most u = 2^-53 (the exact values lie within (-2, 2), lemma S3).  Going up,
# R's left-edge slack is C's plus (kSlope h/2 - w/4) + ex - kSlope ey, which
# loses at most 5u; its base slack is C's plus ey, its top slack C's plus
# h/2 - ey, its right-edge slack C's plus kSlope h/2 + w/4 - ex - kSlope ey:
# these lose at most u.  The lower-right half is the mirror image.
@rnd = float<ieee_64, ne>;
slope = @sierpinski_slope@;
root3 = @sierpinski_start_apex_y@;
ex = rnd(E - p) - (E - p);
ey = rnd(F - root3 * p) - (F - root3 * p);
left = (slope * root3 * p - p) + ex - slope * ey;
right = (slope * root3 * p + p) - ex - slope * ey;
top = root3 * p - ey;
{ p in [1b-43, 1] /\ E - p in [-2, 2] /\ F - root3 * p in [-2, 2]
  -> left >= -5b-53 /\ ey >= -1b-53 /\ top >= 0 /\ right >= 0 }
slope * root3 * p - p -> p * (slope * root3 - 1);
