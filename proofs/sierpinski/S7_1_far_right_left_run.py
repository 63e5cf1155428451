# Lemma S7 (1), the lower-left half of a fast level n (1 <= n < kFastLevels,
# q = 2^-n, the lower apexes R = fl(E + q) and L = fl(E - q)): wherever the
# point lies right of R, rightDx = fl(x - R) > 0, the left run fl(x - L) is
# at least the halves' height fl(sqrt(3)) q, so at least any rise that passed
# the band test, and the lower-left half fails (lemma S4).  For every finite
# double E and x, by z3's floating-point theory: the negation is unsat.
# (2q itself is not a bound: where E + q rounds into a finer binade than
# E - q, the left run can fall a unit short of 2q.)
import sys

from z3 import FP, FPVal, Float64, Not, RNE, Solver, Extract, fpToIEEEBV, fpAdd, fpSub, fpMul, fpGEQ, fpGT
from z3 import fpIsInf, fpIsNaN, fpIsNormal, fpIsPositive, fpLEQ, unsat

smallestQuarter = 2.0 ** (1 - @sierpinski_fast_levels@)
if not smallestQuarter >= 2.0 ** -1022:
    sys.exit("S7 (1): the fast levels' quarter widths are not all normal")
double = Float64()
E, x, q = FP("E", double), FP("x", double), FP("q", double)
solver = Solver()
# q = 2^-n for 1 <= n <= kFastLevels - 1: positive, normal, significand 0.
solver.add(fpIsNormal(q), fpIsPositive(q), Extract(51, 0, fpToIEEEBV(q)) == 0)
solver.add(fpLEQ(q, FPVal(0.5, double)), fpGEQ(q, FPVal(smallestQuarter, double)))
solver.add(Not(fpIsNaN(E)), Not(fpIsInf(E)), Not(fpIsNaN(x)), Not(fpIsInf(x)))
rightApex = fpAdd(RNE(), E, q)
leftApex = fpSub(RNE(), E, q)
height = fpMul(RNE(), FPVal(float.fromhex("@sierpinski_start_apex_y@"), double), q)
solver.add(fpGT(fpSub(RNE(), x, rightApex), FPVal(0.0, double)))
solver.add(Not(fpGEQ(fpSub(RNE(), x, leftApex), height)))
result = solver.check()
if result != unsat:
    sys.exit(f"S7 (1): {result}" + (f", a counterexample: {solver.model()}" if str(result) == "sat" else ""))
print("proved")
