#!/usr/bin/env python3
"""Runs one proof of proofs/ with the code's constants filled in.

    run_proof.py --constants PROGRAM [--gappa GAPPA] [--sollya SOLLYA] [--python PYTHON] PROOF

PROGRAM is proof_constants, which prints "name value" lines.  Every @name@ in
PROOF is replaced by that value; a placeholder no line names fails the proof.
A Gappa proof (.g) that contains the line "# each row of TABLE" runs once per
row i of TABLE, with @row.field@ standing for TABLE[i].field.  A Sollya proof
(.sollya) must print the line "proved" last, no line that starts with
"FAILED" and no warning or error; a Gappa proof must end with status 0 and print no
error and no warning (an unchecked hint is a warning).  A z3 proof (.py) runs
under PYTHON, an interpreter with z3's module, and must end with status 0 and
print "proved" last.
"""
import argparse
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

PLACEHOLDER = re.compile(r"@([A-Za-z_][\w.\[\]]*)@")
ROWS = re.compile(r"^# each row of (\w+)\s*$", re.MULTILINE)


def read_constants(program):
    out = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    constants = {}
    for line in out.splitlines():
        name, _, value = line.partition(" ")
        constants[name] = value
    return constants


def fill(text, constants, where):
    missing = sorted({m for m in PLACEHOLDER.findall(text) if m not in constants})
    if missing:
        raise SystemExit(f"{where}: no constant for {', '.join('@' + m + '@' for m in missing)}")
    return PLACEHOLDER.sub(lambda m: constants[m.group(1)], text)


def run_gappa(gappa, text, where):
    result = subprocess.run([gappa], input=text, capture_output=True, text=True)
    # A warning is a hint Gappa could not check, or a variable it could not
    # bound: the proof would not be the one written.  Harmless are only the
    # note that a checked hint could have been a shorter one, and the note of
    # a denominator a hint's check took to be nonzero, where the proof's
    # hypotheses keep it from zero (its comment says which).
    harmless = ("no need for the rewriting", "has been assumed to be nonzero")
    warnings = [w for w in result.stderr.split("Warning:")[1:] if not any(h in w for h in harmless)]
    if result.returncode != 0 or "Error" in result.stderr or warnings:
        return f"{where}: gappa failed\n{result.stderr}{result.stdout}"
    return None


def run_sollya(sollya, text, where):
    result = subprocess.run([sollya, "--warnonstderr"], input=text, capture_output=True, text=True)
    # --warnonstderr sends every warning and error of Sollya to stderr.
    lines = result.stdout.strip().splitlines()
    failed = any(l.startswith("FAILED") for l in lines)
    if result.returncode != 0 or result.stderr.strip() or failed or not lines or lines[-1].strip() != "proved":
        return f"{where}: sollya failed\n{result.stderr}{result.stdout}"
    print(result.stdout, end="")
    return None


def run_z3(python, text, where):
    result = subprocess.run([python, "-"], input=text, capture_output=True, text=True)
    lines = result.stdout.strip().splitlines()
    if result.returncode != 0 or not lines or lines[-1].strip() != "proved":
        return f"{where}: z3 failed\n{result.stderr}{result.stdout}"
    print(f"{where}: proved")
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--constants", required=True)
    parser.add_argument("--gappa", default="gappa")
    parser.add_argument("--sollya", default="sollya")
    parser.add_argument("--python", default=sys.executable)
    parser.add_argument("proof")
    args = parser.parse_args()
    with open(args.proof) as f:
        text = f.read()
    constants = read_constants(args.constants)

    if args.proof.endswith(".py"):
        failure = run_z3(args.python, fill(text, constants, args.proof), args.proof)
        if failure:
            sys.exit(failure)
        return

    if args.proof.endswith(".sollya"):
        failure = run_sollya(args.sollya, fill(text, constants, args.proof), args.proof)
        if failure:
            sys.exit(failure)
        return

    rows = ROWS.search(text)
    if not rows:
        failure = run_gappa(args.gappa, fill(text, constants, args.proof), args.proof)
        if failure:
            sys.exit(failure)
        print(f"{args.proof}: proved")
        return
    table = rows.group(1)
    count = 0
    while f"{table}[{count}]" in {k.split(".")[0] for k in constants if k.startswith(table + "[")}:
        count += 1
    if count == 0:
        sys.exit(f"{args.proof}: no rows of {table}")
    instances = []
    for i in range(count):
        prefix = f"{table}[{i}]."
        row = {"row." + k[len(prefix):]: v for k, v in constants.items() if k.startswith(prefix)}
        instances.append((f"{args.proof} row {i}", fill(text, {**constants, **row}, f"{args.proof} row {i}")))
    with ThreadPoolExecutor(max_workers=6) as pool:
        failures = [f for f in pool.map(lambda w: run_gappa(args.gappa, w[1], w[0]), instances) if f]
    if failures:
        sys.exit("\n".join(failures[:5]) + f"\n{len(failures)} of {count} rows failed")
    print(f"{args.proof}: proved for all {count} rows of {table}")


if __name__ == "__main__":
    main()
