# Lemma MR1: the rounding test.  Let hi + lo approximate y with
# |hi + lo - y| <= E |y|, hi = fl(hi + lo) (so |lo| <= 2^-53 |hi|), and let
# RoundsSurely(hi + lo, B) pass, err = B |hi| exactly (B a power of two):
# fl(hi + fl(lo + err)) = hi = fl(hi + fl(lo - err)).  Then fl(y) = hi.
# For y - hi lies within lo +- E |y|, and rounding is monotonic, so it
# suffices that E |y| <= fl(lo + err) - lo and E |y| <= lo - fl(lo - err).
# Since fl(lo + err) >= (lo + err) - 2^-53 |lo + err|, |lo + err| <=
# (2^-53 + B) |hi| and |y| <= (1 + 2^-53) |hi| / (1 - E), it suffices that
#   E (1 + 2^-53) / (1 - E) <= B - 2^-53 (2^-53 + B).
# Checked here for each fast path's bound B and its proven error
# E = B kProvenShare (Lemmas MS3, MA4).
sinMargin = @sin_approximation_bound@ - 1b-53 * (1b-53 + @sin_approximation_bound@)
    - @sin_proven_error@ * (1 + 1b-53) / (1 - @sin_proven_error@);
acosMargin = @acos_approximation_bound@ - 1b-53 * (1b-53 + @acos_approximation_bound@)
    - @acos_proven_error@ * (1 + 1b-53) / (1 - @acos_proven_error@);
{ sinMargin >= 0 /\ acosMargin >= 0 }
