// Sierpinski's Triangle: the method, and the lemmas its shortcuts rest on,
// with the constants they name.
//
// Method: the descent starts from the triangle of side 4 with apex
// (0, sqrt(3)) and, level after level, enters whichever upright half holds
// the point, adding 1 for the top half, 2 for the lower left and 3 for the
// lower right, so that sibling halves differ in count.  Each half's test is
// the written one: dx = x - E and dy = y - F from its apex (E, F), the slope
// test s > |dx / dy| with s = (width * 0.5) / height, and the band test
// -height < dy < 0, all strict.
//
// The product keeps that arithmetic and decides some tests sooner, each by a
// lemma below: the slope tests compare the run |dx| with two products of the
// rise -dy instead of dividing (S5), the top half's test is the one passed
// the level before but for its band (S6), a point far right of the
// lower-right apex skips the lower-left test (S7), and a point that the last
// descent's path holds with a margin takes that path up (S8 to S10).
// Throughout, u = 2^-53, fl(.) is rounding to nearest even, and level n
// tests the halves of T_n, the triangle of width 4 * 2^-n that the n steps
// before it entered (T_0 is the start triangle).
//
// Each numeric step is checked by a Gappa or Sollya proof in
// proofs/sierpinski/, named by its lemma's number and run by the test
// command with the constants below; what a lemma says in words besides
// (monotone rounding, an induction over the levels, the choices of a path)
// glues those checked steps together.  S6 is logic alone.  A model twin
// (twin.sierpinski, proofs/README.md) compares the Gappa proofs' definitions
// with this code's operations and decisions, bit for bit.  The monotone
// rounding these words use is checked of + - * on small formats
// (proofs/small_format/); the descent itself is written for doubles, its
// constants (kSlope, the 2^-48 margins, the levels' powers of two) being
// what its lemmas are about, so it is not run there.
//
// S1 (exact levels).  kStartHeight = fl(sqrt(12)) = 2 fl(sqrt(3)) exactly,
//    and halving a normal double is exact.  So while the heights are normal
//    (every level below 1023, in particular every level below kFastLevels
//    and every half whose height exceeds kSmallestFastRise) level n's
//    halves have width 2^(1-n), height kStartHeight 2^-(n+1) =
//    fl(sqrt(3)) 2^-n, and lower apexes E -+ 2^-n, all exact, and their
//    slope bound s is the same real number 2^-n / (fl(sqrt(3)) 2^-n)
//    rounded: kSlope.  A level n is reached only with a count of at least
//    n (each step adds 1 to 3), so a count below kFastLevels bounds the
//    level.  (Checked, every level replayed: S1_exact_levels.sollya.)
//
// S2 (the end of a descent).  The halved height rounds to zero at level 1076,
//    where the strict band test fails for every point: a descent passes at
//    most 1076 levels, and needs no bound besides maxIterations.
//    (Checked: S2_end_of_descent.sollya.)
//
// S3 (apex bound).  Every apex (E, F) that a descent computes has
//    |E| <= 2 + 2^-40 and |F| < 2, so both lie within (-4, 4).  Exactly, E
//    moves by at most sum 2^-n < 2 from 0, and F by at most
//    sum fl(sqrt(3)) 2^-n < 2 fl(sqrt(3)) down from fl(sqrt(3)); each
//    computed apex adds an error of at most half an ulp of a value below 4,
//    2^-52, over at most 1076 levels (S2): below 2^-41.  Up to level 53 E is
//    exact (a sum of -+2^-j, j < n, a multiple of 2^-(n-1) below 2), so
//    there |E| < 2.  (The always-right path reaches E = 2 by rounding.)
//    (Checked: one step, S3_1_apex_step.g, whose error bound carries the
//    induction over the levels; exactness, S3_2_exact_to_level_53.g.)
//
// S4 (slope at most 1).  At every level width * 0.5 <= height: level n's
//    halves have width * 0.5 = 2^-n exactly while that is a double, and
//    height >= 2^-n (true at level 0, and halving both keeps it, rounding
//    being monotone); below 2^-1074 width * 0.5 is 0.  So s <= 1, and a half
//    whose band test passed (dy < 0) with a run |dx| >= -dy fails its slope
//    test: fl(|dx / dy|) >= 1 >= s.  Decided so, the division that could
//    overflow for a tiny rise is not taken.  (Checked, every level
//    replayed: S4_slope_at_most_one.sollya.)
//
// S5 (the slope test by products).  A half whose band test passed with a
//    rise r = -dy >= kSmallestFastRise, run = |dx|:
//     - run <= fl(r * kSlopeBelow) implies s > fl(|dx / dy|): the half holds;
//     - run >= fl(r * kSlopeAbove) implies not: the half fails.
//    Then height > r is normal, so s = kSlope (S1).  Write Q = run / r
//    exactly; q = fl(Q) is the written |dx / dy| (rounding is symmetric).
//    Rounding is monotone, so Q <= pred(s) gives q < s, and Q >= s gives
//    q >= s; with kSlope in [1/2, 1), pred(s) = s - u > s (1 - 2^-52).
//    fl(r * kSlopeBelow) <= r s (1 - 2^-48) (1 + u)^2 < r s (1 - 2^-49), so
//    the first gives Q < pred(s); fl(r * kSlopeAbove) >=
//    r s (1 + 2^-48) (1 - u)^2 > r s, so the second gives Q > s.  Both
//    products are normal (r * kSlopeBelow > 2^-1001) and finite (r < height
//    <= 2 sqrt(3)); run may be zero, subnormal or infinite.  Negating both
//    factors is exact: fl(dy * -kSlopeBelow) is fl(r * kSlopeBelow).  Only a
//    run within about 2^-48 of r s relative, a NaN run, or a rise below
//    kSmallestFastRise is left to the written test.  The floor is what this
//    lemma needs, wherever it is applied.  (Where the written level applies
//    it, no descent brings a rise below it and a nonzero run together: at
//    level 0 a lower half's run fl(x -+ 1) is 0 or at least 2^-53, and a
//    descent that reaches kFastLevels lies at x = +-1, as in S7, whose runs
//    are all 0 from level 54 on; a zero run holds by both tests, s being 0
//    only from level 1075 on, where no band test passes.)  (Checked: the two
//    products, S5_slope_by_products.g; kSlope in [1/2, 1),
//    S1_exact_levels.sollya.)
//
// S6 (the top half by its band).  At levels 1 to kFastLevels - 1 the top
//    half's apex is that of the half chosen the level before, whose test
//    passed; its dx and dy are the same operations on the same operands, and
//    its slope bound is the same kSlope (S1).  So s > |dx / dy| and dy < 0
//    hold again, and only dy > -height is left, with the dy of that test.
//
// S7 (far right).  At a level below kFastLevels, with the lower halves'
//    dy > -height, let rightDx = fl(x - fl(E + 2^-n)).
//     - Where rightDx > 0, the lower-left half fails.  For every double E
//       and x, the left run fl(x - fl(E - 2^-n)) is then at least the
//       halves' height fl(sqrt(3)) 2^-n (S1), the roundings of both apexes
//       included, so at least any rise that passed the band test: the left
//       test fails by S4 (or, where dy >= 0, by its band).
//     - Where rightDx >= kFarRight = 2^-50, the lower-right half is decided
//       by S5's comparisons without its floor on the rise: if
//       rightDx <= fl(r * kSlopeBelow), that product is at least 2^-50, so
//       r > kSmallestFastRise and S5 holds; where r < kSmallestFastRise,
//       |dx / dy| > 2^950 and fl(r * kSlopeAbove) < 2^-50 <= rightDx, so
//       "rightDx >= fl(r * kSlopeAbove)" reports the half's failure
//       correctly, as it does (the product then <= 0) where dy >= 0.
//    The shortcut is taken from kFarRight on, as the second part needs:
//    below it, a run and a rise under S5's floor could meet in subnormal
//    products.  No descent brings them together (a rise below the floor
//    needs |y| < 2^-946, and such a point passes level 0 only at x = +-1,
//    below the apexes (+-1, 0), whose chain of halves keeps its apex x at
//    x, so that there rightDx <= 0), but the shortcut does not rest on that.
//    (Checked: S7_1_far_right_left_run.py, z3's floating-point theory;
//    S7_2_far_right_lower_right.g.)
//
// S8 (taking up a kept path).  Let P be the point whose descent a memo kept
//    and Q the new one, T_k = (E, F, w, h) the triangle of level k on P's
//    path, k <= SierpinskiMemo::kLevels.  Each triangle is computed from the
//    one above it and the choice at that level alone, with w and h exact
//    (S1): if Q's descent makes P's choices at levels 0 to k-1, it reaches
//    T_k with P's bits and P's count there, and goes on from it as P's
//    descent would have gone on had it been Q.  The margin test proves those
//    choices without making them.  At these levels all apexes have
//    |E|, |F| < 2 (S3), so the computed apexes E -+ w/4 and F - h/2 carry
//    errors e_x, e_y of at most u.  For a triangle (E, F, h) and a point
//    (x, y) take three slacks, exact reals: top t = F - y, base
//    b = y - (F - h), side s = min(kSlope (F - y) - (x - E),
//    kSlope (F - y) + (x - E)): the distances, in these units, from the apex
//    line, the base and the nearer slanted edge of the triangle whose edges
//    have exactly the slope kSlope.
//    (1) The written test of a half with apex (E, F) and height h < 4 passes
//        where t > 0, b >= 16u and s >= 16u: dy < 0 exactly (a difference of
//        doubles rounds to zero only when it is zero); y - F >= -h + 16u >=
//        the double above -h, as 16u >= ulp(h), so the rounded dy > -h; and
//        |x - E| <= kSlope |y - F| - 16u <= kSlope |y - F| (1 - 4u) since
//        kSlope |y - F| < 4, so with dx, dy and the quotient each rounded
//        once, the exact quotient of the rounded dx and dy is below
//        kSlope (1 - 2u) <= pred(kSlope), and so is its rounding: s > q.  It
//        fails where t <= 0, where y - F <= -h (then the rounded dy <= -h)
//        or where |x - E| >= kSlope |y - F| + 16u (the quotient then rounds
//        to at least kSlope).  (Checked: S8_1_written_test.g.)
//    (2) Going up one level, from a half C to the triangle R it is a half
//        of, no slack shrinks by more than 5u.  A top half shares R's apex
//        and slopes, and its base lies h/2 above R's: all slacks are kept or
//        grow.  A lower-left half has apex (E - w/4 + e_x, F - h/2 + e_y):
//        R's top slack is C's plus h/2 - e_y, R's base slack is C's plus
//        e_y, R's left-edge slack is C's plus (kSlope h/2 - w/4) + e_x -
//        kSlope e_y, and R's right-edge slack is C's plus kSlope h/2 + w/4 -
//        e_x - kSlope e_y.  Here kSlope h/2 - w/4 =
//        2^-level (kSlope sqrt(3.0) - 1) is at most u in size (kSlope is
//        1 / sqrt(3.0) rounded once), so the left-edge slack loses at most
//        5u, the others at most u.  The lower-right half is the mirror image.
//        (Checked: S8_2_slack_step.g.)
//    (3) The margin test: dy = fl(y - F), run = |fl(x - E)|, passes when
//        run <= fl(fl(dy * -kSlope) - M) and dy >= fl(M - h), with
//        M = kResumeMargin = 2^-44 = 512u.  Undoing each rounding (each
//        factor (1 -+ u)^-1 costs at most 2.01u of values below 4): the
//        passing point has t > M (1 - 3u), s >= M - 9u and b >= M - 8u at
//        T_k.  A NaN coordinate or an infinite x fails it, as does an
//        infinite y (then dy is infinite and fails one of the two
//        comparisons).  (Checked: S8_3_margin_test.g.)
//    Then at every level j < k, by (2) over at most kLevels - 1 = 43 steps,
//    Q's slacks at T_{j+1} are at least 512u - 9u - 215u = 288u, and its top
//    slack at least M (1 - 3u) - 43u > u.
//     - By (1), Q passes the test of T_{j+1}, the half P chose.
//     - If T_{j+1} is a lower half, Q fails the top half's test: the
//       computed F_{j+1} is at most F_j - h_{j+1} + u and Q's top slack at
//       T_{j+1} is above u, so y - F_j < -h_{j+1} and the rounded
//       dy <= -h_{j+1}: the band test fails.
//     - If T_{j+1} is the lower-right half, Q fails the lower-left half's
//       test: the two apexes lie w/2 apart within 2u, Q lies above the base
//       of T_{j+1} (F' - y < h/2), and w/2 - kSlope h =
//       2^-(j-1) (1 - kSlope sqrt(3.0)) is at most 2u in size, so
//       x - (E - w/4) >= kSlope (F' - y) + 288u - 4u: by (1) the left half's
//       slope test fails.
//    So Q's descent chooses as P's did down to T_k.  (Checked: the sums and
//    the constants of these cases, S8_4_margin_sum.sollya.)
//
// S9 (levels kept).  A triangle of level 45 has h = 1.73 M; a point passing
//    the margin test would need -dy >= M / kSlope (1 + u) > 1.7 M and
//    dy >= fl(M - h) > -0.8 M at once, so no point takes up a path at
//    level 45 or deeper: a memo keeps SierpinskiMemo::kLevels = 44 levels.
//    (Checked, level 44, where points pass, and every deeper level:
//    S9_levels_kept.sollya.)
//
// S10 (the kept hole).  Let T_k (apex (E, F)) hold the point with the
//    margin (S8), so the descent taken up at T_k would test level k first,
//    with that level's own operations: topDy = fl(y - F),
//    lowerDy = fl(y - fl(F + bandFloor)) and the runs |fl(x - fl(E -+ 2^-k))|,
//    with bandFloor = -height of the halves and 2^-k exact (S1).  If
//    !(topDy > bandFloor), the top half's band test fails; if
//    bandFloor < lowerDy <= -kSmallestFastRise, both lower halves pass their
//    band test with a rise of at least kSmallestFastRise, so by S5 a run of
//    at least fl(lowerDy * -kSlopeAbove) fails its slope test.  Where both
//    runs are that long no half holds the point: the descent ends at T_k
//    with T_k's count, leaving the memo's path as it is.  (Checked: the kept
//    levels' table against the descent's halvings, and the rises' range,
//    S10_kept_hole.sollya.)
#pragma once

#include <cstdint>

namespace tessellum::sierpinski {

// fl(sqrt(12.0)), the start triangle's height (lemma S1).
constexpr double kStartHeight = 0x1.bb67ae8584caap+1;

// fl(1.0 / sqrt(3.0)), 0x3FE279A74590331D: the slope bound of every level
// with normal heights (lemma S1).
constexpr double kSlope = 0x1.279a74590331dp-1;

// The thresholds of lemma S5, a little below and above kSlope, each rounded
// once (proofs/sierpinski/S5_slope_by_products.g checks them).
constexpr double kSlopeBelow = kSlope * (1.0 - 0x1p-48);
constexpr double kSlopeAbove = kSlope * (1.0 + 0x1p-48);

// Lemma S5's products for a half whose band test passed with dy: a run at most
// HoldingRun(dy) holds the point, a run at least FailingRun(dy) does not.
// These and IsFarRight have internal linkage: so GCC inlines them as the
// expressions they are, and schedules the fast levels' loop as it does the
// expressions written out; with external linkage it schedules that loop
// worse.
static inline double HoldingRun(double dy) { return dy * -kSlopeBelow; }
static inline double FailingRun(double dy) { return dy * -kSlopeAbove; }

// The least rise for which lemma S5 holds.
constexpr double kSmallestFastRise = 0x1p-1000;

// The levels below this one have normal heights (lemma S1), and lemmas S6 and
// S7 hold there.
constexpr int32_t kFastLevels = 1000;

// The run right of the lower-right apex from which the lower-right half is
// decided by S5's comparisons without their floor on the rise (lemma S7;
// proofs/sierpinski/S7_2_far_right_lower_right.g checks it).
constexpr double kFarRight = 0x1p-50;

// Whether a point whose run right of a fast level's lower-right apex is
// rightDx lies so far right that S5's comparisons decide its lower-right
// half without their floor on the rise (lemma S7).
static inline bool IsFarRight(double rightDx) { return rightDx >= kFarRight; }

// The margin with which a kept triangle must hold a point for its descent to
// be taken up there (lemma S8; proofs/sierpinski/S8_4_margin_sum.sollya
// checks that it covers the kept levels).
constexpr double kResumeMargin = 0x1p-44;

}  // namespace tessellum::sierpinski
