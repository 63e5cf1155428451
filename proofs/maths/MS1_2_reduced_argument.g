# Lemma MS1 (2): the sine's reduced argument.  For every row j of the sine
# table (t = j pi/512 = tHi + tLo + dt, Lemma MT1) and every b = bh + bl
# that Lemma MS1 sends to it, |b - t| <= kSinReductionBound, SinOfReduced takes
#   u = bh - tHi,  v = fl(bl - tLo),  (rh, rl) = TwoSum(u, v).
# Proved here for the rows j >= 1, in blocks (proof_constants.cpp): u is
# exact (the FLT and FIX properties of bh and tHi: Sterbenz's lemma), and v
# is within the block's dv_max of bl - tLo, which Lemma MS3 takes as dv.  In
# row 0 tHi = tLo = 0, and u = bh, v = bl: a difference with zero is exact,
# a rule of the arithmetic that leaves Gappa's FIX reasoning no bits to use.  TwoSum's low part is
# the exact remainder (double_double.h); |rl| <= 2^-53 |rh|, half an ulp, is
# rounding to nearest's own bound; |rh| <= kSinReductionBound holds with the
# room MS1 leaves (its bound is 2^-20 above pi/1024).  The model twin checks
# both, as MS3's hypotheses, on every case.
# each row of sin_row_blocks
@rnd = float<ieee_64, ne>;

u = rnd(bh - tHi);
v = rnd(bl - tLo);
rh = rnd(u + v);
rl = u + v - rh;

{ bh in [0, @sin_reduced_max@] /\ @FLT(bh, 53) /\ bl in [-1b-52, 1b-52]
  /\ tHi in [@row.t_hi_min@, @row.t_hi_max@] /\ @FLT(tHi, 53) /\ tLo in [@row.t_lo_min@, @row.t_lo_max@]
  /\ dt in [-@row.t_err@, @row.t_err@]
  /\ (bh + bl) - (tHi + tLo + dt) in [-@sin_reduction_bound@, @sin_reduction_bound@]
  -> u - (bh - tHi) in [0, 0] /\ v - (bl - tLo) in [-@row.dv_max@, @row.dv_max@] }

bh - tHi -> ((bh + bl) - (tHi + tLo + dt)) - bl + tLo + dt;
