# Lemma S8 (3), the margin test of a kept triangle T_k (apex (E, F), height
# h = kStartHeight 2^-k in [2^-43, 4] for k <= kLevels) for a point (x, y),
# as the code computes it: dy = fl(y - F), run = fl(a) with a = |x - E|
# (= |fl(x - E)|), allowance = fl(fl(dy * -kSlope) - M), M = kResumeMargin,
# and the table's base floor fl(M - h) (S10_kept_hole.sollya checks the
# table).  A passing point has run >= 0, so allowance >= 0 and dy < 0, and
# dy >= fl(M - h) > -4; so z = y - F lies in [-4, 0] and its run, at most the
# allowance, below 4.  Its exact slacks at T_k, with u = 2^-53:
#   top t = -z > M (1 - 3u), side s = kSlope t - a >= M - 9u,
#   base b = z + h >= M - 8u.
@rnd = float<ieee_64, ne>;
slope = @sierpinski_slope@;
margin = @sierpinski_resume_margin@;
dy = rnd(z);
run = rnd(a);
product = rnd(dy * -slope);
allowance = rnd(product - margin);
baseFloor = rnd(margin - h);
side = slope * (-z) - a;
{ z in [-4, 0] /\ a in [0, 4] /\ h in [1b-43, 4]
  /\ allowance - run in [0, 8] /\ dy - baseFloor in [0, 8]
  -> side - margin >= -9b-53 /\ -z - margin * (1 - 3b-53) >= 0 /\ z + h - margin >= -8b-53 }
side -> slope * (dy - z) + (dy * -slope - product) + (product - margin - allowance) + margin + (allowance - run)
        + (run - a);
-z -> (side + a) / slope;
z + h -> (z - dy) + (dy - baseFloor) + (baseFloor - (margin - h)) + margin;
