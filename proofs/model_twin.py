#!/usr/bin/env python3
"""The model twins of the maths' proofs: each fast path evaluated from its
argument through the proofs' own definitions, compared bit for bit with the
code, and each proof's hypotheses checked on the values that reach it.

    model_twin.py --constants PROGRAM --cases PROGRAM --proofs DIR sin|acos|asin

PROGRAM of --cases is model_twin_cases, which prints for each argument x what
the code computes: the fast approximation hi + lo and whether the rounding
test let it through.  Here the same x goes through the proofs' definitions
(gappa_model.py evaluates them exactly, one rounding per rnd), chained as the
code chains the steps; the few operations of the chain that no proof states
(signs, the choice of branch, the doubling by 2, the square root) are written
once below, beside the proofs they join.  A case fails when the code's hi, lo
or decision differs from the models', or when a value breaks a range
hypothesis of the proof it enters: an edit of either side that changes an
operation, its order or its rounding fails, and so does a step that leaves a
proof's range.
"""
import argparse
import math
import os
import subprocess
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gappa_model import Model, nearest_double  # noqa: E402
from run_proof import fill, read_constants  # noqa: E402


class Proofs:
    """The models of proofs/maths/, filled with the code's constants, one per
    proof and row of its table."""

    def __init__(self, directory, constants):
        self.directory = directory
        self.constants = constants
        self.models = {}

    def model(self, stem, table=None, row=None):
        key = (stem, table, row)
        if key not in self.models:
            path = os.path.join(self.directory, stem + (".g"))
            with open(path) as f:
                text = f.read()
            values = dict(self.constants)
            if table is not None:
                prefix = f"{table}[{row}]."
                values.update({"row." + k[len(prefix):]: v for k, v in self.constants.items() if k.startswith(prefix)})
            self.models[key] = Model(fill(text, values, path), f"{stem}" + (f" row {row}" if table else ""))
        return self.models[key]

    def value(self, name):
        return Fraction(float.fromhex(self.constants[name])) if "x" in self.constants[name] else Fraction(self.constants[name])

    def block_of(self, table, index):
        block = 0
        while f"{table}[{block}].first" in self.constants:
            if int(self.constants[f"{table}[{block}].first"]) <= index <= int(self.constants[f"{table}[{block}].last"]):
                return block
            block += 1
        raise LookupError(f"no block of {table} holds row {index}")

    def row(self, table, index, fields):
        return {name: self.value(f"{table}[{index}].{field}") for name, field in fields.items()}


class Case:
    """One argument's way through the models: the hypotheses it broke."""

    def __init__(self, proofs):
        self.proofs = proofs
        self.broken = []

    def run(self, stem, bindings, names, table=None, row=None, check=True):
        model = self.proofs.model(stem, table, row)
        value = model.evaluator(bindings)
        results = [value(n) for n in names]
        if check:
            self.broken += [f"{model.where}: {b}" for b in model.broken_hypotheses(value)]
        return results


def split(v):
    """hi + lo == v exactly, hi the nearest double: a FastTwoSum or TwoSum's result."""
    hi = nearest_double(v)
    return hi, v - hi


# The sine: SinApproximation and FastSin (maths/sin.cpp).
SINE_ROW = {"tHi": "t_hi", "tLo": "t_lo", "Shi": "sin_hi", "Slo": "sin_lo", "Chi": "cos_hi", "Clo": "cos_lo"}


def sine(case, x):
    p = case.proofs
    a = abs(x)
    if a > p.value("half_pi_hi"):
        bh, bl = case.run("MS4_pi_reduction", {"a": a}, ["bh", "bl"])
    else:
        bh, bl = a, Fraction(0)
    (j,) = case.run("MS1_sin_reduction", {"bh": bh, "bl": bl}, ["j"])
    j = int(j)
    row = p.row("sin_table", j, SINE_ROW)
    reduction = {"bh": bh, "bl": bl, "tHi": row["tHi"], "tLo": row["tLo"]}
    if j == 0:
        # Row 0's differences with zero: the same definitions, outside the
        # blocks that Lemma MS1 (2) proves them on.
        rh, rl = case.run("MS1_2_reduced_argument", reduction, ["rh", "rl"], "sin_row_blocks", 0, check=False)
    else:
        rh, rl = case.run("MS1_2_reduced_argument", reduction, ["rh", "rl"], "sin_row_blocks",
                          p.block_of("sin_row_blocks", j))
    bindings = dict(row, rh=rh, rl=rl, rrel=rl / rh if rh else Fraction(0))
    lead, small = case.run("MS3_sin_fast_rounding", bindings, ["leadhi", "t7"], "sin_blocks", p.block_of("sin_blocks", j))
    hi, lo = split(lead + small)
    return (-hi, -lo) if x < 0 else (hi, lo)


# The arc-sine of the half range: AsinOfHalfRange (maths/acos.cpp).
ASIN_ROW = {"asinHi": "asin_hi", "asinLo": "asin_lo", "a1Hi": "a1_hi", "a1Lo": "a1_lo", "a2": "a2", "a3": "a3",
            "a4": "a4", "a5": "a5", "a6": "a6", "a7": "a7", "a8": "a8", "a9": "a9"}


def asin_of_half_range(case, wh, wl):
    p = case.proofs
    k, c, h = case.run("MA1_asin_step", {"wh": wh}, ["k", "c", "h"])
    k = int(k)
    bindings = dict(p.row("asin_table", k, ASIN_ROW), h=h, c=c, wl=wl, wrel=wl / wh)
    lead, low = case.run("MA3_asin_fast_rounding", bindings, ["leadHi", "low4"], "asin_blocks", p.block_of("asin_blocks", k))
    return split(lead + low)


# The arc-cosine: AcosApproximation and FastAcos (maths/acos.cpp).
def arc_cosine(case, x):
    a = abs(x)
    if a <= Fraction(1, 2):
        y_hi, y_lo = asin_of_half_range(case, a, Fraction(0))
        (v,) = case.run("MA4_acos_fast_rounding", {"nyHi": y_hi, "nyLo": y_lo}, ["mV" if x < 0 else "pV"])
        return split(v)
    # z = (1 - a)/2, exact (Lemma MA4), and its square root, correctly rounded.
    z = nearest_double(nearest_double(1 - a) * Fraction(1, 2))
    wh = Fraction(math.sqrt(z))
    # Lemma MA4 works in the binade wh in [1/4, 1/2]: scale z by 4^e there, and
    # wl back by 2^-e, which the comparison with the code's bits then checks.
    e = 0
    while wh * 2 ** e < Fraction(1, 4):
        e += 1
    (wl_scaled,) = case.run("MA4_acos_fast_rounding", {"z": z * 4 ** e, "wh": wh * 2 ** e}, ["wl"])
    wl = wl_scaled / 2 ** e
    y_hi, y_lo = asin_of_half_range(case, wh, wl)
    if x > 0:
        return 2 * y_hi, 2 * y_lo
    (v,) = case.run("MA4_acos_fast_rounding", {"fyHi": y_hi, "fyLo": y_lo}, ["fV"])
    return split(v)


def rounding_test(case, row, hi, lo):
    """RoundsSurely's decision by Lemma MR1's definitions, for hi > 0 (the
    mirror image for hi < 0)."""
    if hi < 0:
        hi, lo = -hi, -lo
    up, down = case.run("MR1_rounding_test", {"hi": hi, "lo": lo, "lrel": lo / hi}, ["up", "down"], "rounding_tests", row)
    return up == hi and down == hi


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--constants", required=True)
    parser.add_argument("--cases", required=True)
    parser.add_argument("--proofs", required=True)
    parser.add_argument("function", choices=["sin", "acos", "asin"])
    args = parser.parse_args()
    proofs = Proofs(args.proofs, read_constants(args.constants))
    lines = subprocess.run([args.cases, args.function], check=True, capture_output=True, text=True).stdout.splitlines()
    approximate, test_row = (sine, 0) if args.function == "sin" else (arc_cosine, 1)
    failures = []
    for line in lines if args.function == "asin" else []:
        wh, wl, hi, lo = (Fraction(float.fromhex(t)) for t in line.split())
        case = Case(proofs)
        model = asin_of_half_range(case, wh, wl)
        problems = case.broken + ([f"approximation {line.split()[2]} {line.split()[3]}, the models' "
                                   f"{float(model[0]).hex()} {float(model[1]).hex()}"] if model != (hi, lo) else [])
        if problems:
            failures.append(f"wh, wl = {line.split()[0]}, {line.split()[1]}: " + "; ".join(problems))
    for line in lines if args.function != "asin" else []:
        x_text, hi_text, lo_text, decided_text = line.split()
        x, hi, lo = (Fraction(float.fromhex(t)) for t in (x_text, hi_text, lo_text))
        case = Case(proofs)
        model_hi, model_lo = approximate(case, x)
        model_decided = rounding_test(case, test_row, model_hi, model_lo)
        problems = list(case.broken)
        if (model_hi, model_lo) != (hi, lo):
            problems.append(f"approximation {hi_text} {lo_text}, the models' {float(model_hi).hex()} {float(model_lo).hex()}")
        if model_decided != (decided_text == "1"):
            problems.append(f"the rounding test decided {decided_text}, the model {int(model_decided)}")
        if problems:
            failures.append(f"x = {x_text}: " + "; ".join(problems))
    for failure in failures[:10]:
        print(failure)
    print(f"{args.function}: {len(lines)} arguments, {len(failures)} differ from the models or break a hypothesis")
    sys.exit(1 if failures or not lines else 0)


if __name__ == "__main__":
    main()
