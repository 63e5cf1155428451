# Lemma MS1: the sine's row.  For 0 <= bh <= pi/2 + 2^-52 and |bl| <= 2^-52,
# j = trunc(fl(fl(bh * kStepsPerRadian) + 0.5)) lies in [0, 256], and
# b = bh + bl is within kSinReductionBound of t = j pi/512.
# The truncation is the floor, since its operand is at least 0.5.
# pi = pi_hi + pi_mid + pi_lo to within 2^-160.
@rnd = float<ieee_64, ne>;
@floor = int<dn>;

y = rnd(bh * @steps_per_radian@);
s = rnd(y + 0.5);
j = floor(s);
P = (@pi_hi@ + @pi_mid@ + @pi_lo@ + dpi) / 512;
r = bh + bl - j * P;

{ bh in [0, @sin_reduced_max@] /\ bl in [-1b-52, 1b-52] /\ dpi in [-1b-160, 1b-160]
  -> j in [0, 256] /\ |r| <= @sin_reduction_bound@ }

r -> bh * (1 - @steps_per_radian@ * P) + bl - (y - bh * @steps_per_radian@) * P - (s - y - 0.5) * P - (j - s + 0.5) * P;
