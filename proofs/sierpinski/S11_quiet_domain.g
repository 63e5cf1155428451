# Lemma S11, the quiet domain |x|, |y| < 2^1000: with every apex coordinate
# within [-4, 4] (lemma S3, a memo's apexes being an earlier descent's) and
# every quarter width and band floor within [-4, 4], each difference of a
# coordinate and an apex (dx, dy, and the hole test's y - (F + bandFloor)),
# each product of such a difference with a slope threshold or kSlope, and the
# margin test's allowance lie within 2^1001, below the largest double: none
# overflows.  A quotient dx / dy is taken only where |dx| < |dy| with dy a
# nonzero double (lemma S4), and rounds to at most 1 in magnitude; the slope
# bound's quotient is at most 1 (S4_slope_at_most_one.sollya).
@rnd = float<ieee_64, ne>;
dx = rnd(x - E);
dy = rnd(y - rnd(F + b));
allowance = rnd(rnd(dy * -@sierpinski_slope@) - @sierpinski_resume_margin@);
below = rnd(dy * -@sierpinski_slope_below@);
above = rnd(dy * -@sierpinski_slope_above@);
quotient = rnd(run / rise);
{ x in [-@sierpinski_quiet_top@, @sierpinski_quiet_top@] /\ y in [-@sierpinski_quiet_top@, @sierpinski_quiet_top@]
  /\ E in [-4, 4] /\ F in [-4, 4] /\ b in [-4, 4]
  /\ rise in [1b-1074, 1b1001] /\ run in [0, 1b1001] /\ rise - run in [0, 1b1001]
  -> dx in [-1b1001, 1b1001] /\ dy in [-1b1001, 1b1001] /\ allowance in [-1b1001, 1b1001]
     /\ below in [-1b1001, 1b1001] /\ above in [-1b1001, 1b1001] /\ quotient in [0, 1] }
run / rise -> 1 - (rise - run) / rise { rise <> 0 };
