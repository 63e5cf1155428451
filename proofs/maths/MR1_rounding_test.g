# Lemma MR1: the rounding test, RoundsSurely(v, B) of double_double.h, on its
# own operations.  Let hi + lo approximate y with |hi + lo - y| <= E |y|,
# E = B kProvenShare the error its fast path's lemma proves (MS3, MA4), and
# hi = fl(hi + lo), so |lo| <= 2^-53 |hi|.  The test computes
#   err = fl(|hi| B),  t1 = fl(lo + err),  t2 = fl(lo - err),
# and passes where fl(hi + t1) == hi and fl(hi + t2) == hi.  Proved here: the
# ends hi + t1 and hi + t2 enclose every such y, t1 - lo >= E |y| and
# lo - t2 >= E |y|.  Then, rounding being monotone, a test that passes has
# fl(hi + t2) <= fl(y) <= fl(hi + t1), both hi: fl(y) = hi.  Every y is
# (hi + lo) / (1 + ey) for some |ey| <= E.
# hi is positive here, in the range of both fast paths' results (the sine's
# above sin(pi - kPiHi) > 2^-53, near pi, the arc-cosine's above 2^-26.5),
# where err and the sums stay far from underflow; for hi < 0 the
# test's sums are the mirror image, rounding to nearest being symmetric,
# which the model twin checks on every negative case; so |hi| = hi below.
# each row of rounding_tests
@rnd = float<ieee_64, ne>;
B = @row.bound@;
E = @row.proven_error@;

lo = lrel * hi;
err = rnd(hi * B);
t1 = rnd(lo + err);
t2 = rnd(lo - err);
up = rnd(hi + t1);
down = rnd(hi + t2);
yOverHi = (1 + lrel) / (1 + ey);

{ hi in [1b-54, 4] /\ @FLT(hi, 53) /\ lrel in [-1b-53, 1b-53] /\ ey in [-@row.proven_error@, @row.proven_error@]
  -> (t1 - lo) - E * yOverHi * hi >= 0 /\ (lo - t2) - E * yOverHi * hi >= 0 }

# err is exact (B is a power of two), and t1, t2 are one rounding each away
# from lo +- err; their errors, at most half an ulp of 2^-52 hi, are far
# inside the room B - E yOverHi, about 2^-101, that kProvenShare leaves.
(t1 - lo) - E * yOverHi * hi -> hi * (B - E * yOverHi) + (t1 - (lo + err)) + (err - hi * B);
(lo - t2) - E * yOverHi * hi -> hi * (B - E * yOverHi) - (t2 - (lo - err)) + (err - hi * B);
$ hi in (1b-53, 1b-52, 1b-51, 1b-50, 1b-49, 1b-48, 1b-47, 1b-46, 1b-45, 1b-44, 1b-43, 1b-42, 1b-41, 1b-40,
         1b-39, 1b-38, 1b-37, 1b-36, 1b-35, 1b-34, 1b-33, 1b-32, 1b-31, 1b-30, 1b-29, 1b-28, 1b-27, 1b-26, 1b-25, 1b-24, 1b-23, 1b-22, 1b-21, 1b-20, 1b-19, 1b-18, 1b-17, 1b-16, 1b-15, 1b-14,
         1b-13, 1b-12, 1b-11, 1b-10, 1b-9, 1b-8, 1b-7, 1b-6, 1b-5, 1b-4, 1b-3, 1b-2, 1b-1, 1, 2);
