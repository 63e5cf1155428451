# Lemma S8 (1), the written test of a half with apex (E, F) and height
# h < 4, slope bound kSlope, for a point (x, y), u = 2^-53:
#  - band: with z = y - F in [-4, 0] and base slack b = z + h >= 16u, the
#    rounded dy = fl(z) lies above -h (dy < 0 holds exactly where z < 0);
#  - slope, passing: with run a = |x - E| (the code's |fl(x - E)| is
#    fl(a), rounding being symmetric) and rise d = F - y, where the side
#    slack kSlope d - a >= 16u (so d >= 16u, and d <= h < 4), the quotient
#    q = fl(fl(a) / fl(d)) is below kSlope;
#  - slope, failing: where a2 >= kSlope d2 + 16u, a2 < 8, 0 < d2 <= 4, the
#    quotient q2 rounds to at least kSlope.
@rnd = float<ieee_64, ne>;
slope = @sierpinski_slope@;
dy = rnd(z);
q = rnd(rnd(a) / rnd(d));
q2 = rnd(rnd(a2) / rnd(d2));
{ z in [-4, 0] /\ h in [0, 4] /\ z + h in [1b-49, 4]
  /\ a in [0, 4] /\ d in [1b-49, 4] /\ slope * d - a in [1b-49, 4]
  /\ a2 in [1b-49, 8] /\ d2 in [1b-1074, 4] /\ a2 - slope * d2 in [1b-49, 8]
  -> dy + h >= 1b-60 /\ slope - q >= 1b-60 /\ q2 - slope >= 0 }
dy + h -> (dy - z) + (z + h);
rnd(a) / rnd(d) -> (a / d) * (rnd(a) / a) / (rnd(d) / d) { a <> 0, d <> 0, rnd(d) <> 0 };
a / d -> slope - (slope * d - a) / d { d <> 0 };
rnd(a2) / rnd(d2) -> (a2 / d2) * (rnd(a2) / a2) / (rnd(d2) / d2) { a2 <> 0, d2 <> 0, rnd(d2) <> 0 };
a2 / d2 -> slope + (a2 - slope * d2) / d2 { d2 <> 0 };
$ a in (1b-1022);
$ d2 in (1b-1022);
