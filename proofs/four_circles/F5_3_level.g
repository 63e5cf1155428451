# Lemma F5, every level: with the coordinates X, Y and the radius e in [0, 1]
# (the passed point, lemma F5's second part, and e = 1 at the start), a
# level's e * k, differences, absolute values and squares stay in [0, 1] (the
# differences in [-1, 1]), and its sums of squares in [0, 2]: nothing
# overflows, and the next level starts in [0, 1] again.  The square of the
# absolute value stands for the square of the difference (lemma F3).
@rnd = float<ieee_64, ne>;
k = @four_circles_ratio@;
radius = rnd(e * k);
dx = rnd(x - radius);
dy = rnd(y - radius);
squares = rnd(rnd(|dx| * |dx|) + rnd(|dy| * |dy|));
{ x in [0, 1] /\ y in [0, 1] /\ e in [0, 1]
  -> radius in [0, 1] /\ dx in [-1, 1] /\ |dx| in [0, 1] /\ rnd(|dx| * |dx|) in [0, 1]
     /\ squares in [0, 2] /\ rnd(radius * radius) in [0, 1] }
