#!/usr/bin/env python3
"""Mutation testing: applies each small edit of the lists in scripts/mutations/
to the code, rebuilds, runs the tests the edit names and reports, as a table,
which edits no test noticed.

    scripts/mutate.py [--build DIR] [--list FILE ...] [--only TEXT]

Each list (scripts/mutations/*.txt, one per room of the tree) holds edits in
blocks:

    == MS3: the last two small-term sums reordered
    file maths/sin.cpp
    tests correctly_rounded|twin.sin
    - small = small + sz.hi;
    - small = small + e.cosHi * sinRest;
    + small = small + e.cosHi * sinRest;
    + small = small + sz.hi;

The title names the lemma (or check) the edit attacks.  The "-" lines, with
their leading spaces ignored, must occur exactly once in the file, as
consecutive lines; the "+" lines replace them, indented as the first line
they replace.  `tests` is a ctest regular expression.  An edit survives when
the build succeeds and every test it names passes; one that fails to compile
is reported as such (a compiler that rejects it is no test of the proofs).

The edits run one at a time on a copy of the tree's files (the ones git
tracks and the untracked ones it does not ignore), each file restored after
its edit, in a build of its own: build/mutate by default, the native build
without sanitizers and with the invariants' checks.  The working tree is
never touched.  Exit status: 1 if
any edit survived.
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Edit:
    def __init__(self, title, where):
        self.title = title
        self.where = where
        self.file = None
        self.tests = None
        self.old = []
        self.new = []

    def apply(self, text):
        """text with the edit applied; raises ValueError if the old lines do
        not occur exactly once."""
        lines = text.split("\n")
        stripped = [l.strip() for l in lines]
        hits = [i for i in range(len(lines) - len(self.old) + 1) if stripped[i:i + len(self.old)] == self.old]
        if len(hits) != 1:
            raise ValueError(f"{self.where}: the edit's lines occur {len(hits)} times in {self.file}")
        start = hits[0]
        indent = lines[start][:len(lines[start]) - len(lines[start].lstrip())]
        return "\n".join(lines[:start] + [indent + n if n else n for n in self.new] + lines[start + len(self.old):])


def read_list(path):
    edits = []
    with open(path) as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            where = f"{os.path.relpath(path, ROOT)}:{number}"
            if line.startswith("== "):
                edits.append(Edit(line[3:].strip(), where))
            elif not line.strip() or line.startswith("#"):
                continue
            elif not edits:
                raise SystemExit(f"{where}: a line before the first '== ' title")
            elif line.startswith("file "):
                edits[-1].file = line[5:].strip()
            elif line.startswith("tests "):
                edits[-1].tests = line[6:].strip()
            elif line.startswith("- ") or line == "-":
                edits[-1].old.append(line[2:].strip())
            elif line.startswith("+ ") or line == "+":
                edits[-1].new.append(line[2:].rstrip())
            else:
                raise SystemExit(f"{where}: cannot read {line!r}")
    for edit in edits:
        if not (edit.file and edit.tests and edit.old):
            raise SystemExit(f"{edit.where}: an edit needs file, tests and '-' lines")
    return edits


def run(command, log):
    with open(log, "a") as out:
        out.write("$ " + " ".join(command) + "\n")
        out.flush()
        return subprocess.run(command, cwd=ROOT, stdout=out, stderr=subprocess.STDOUT).returncode


def copy_tree(tree):
    """The tree's files into `tree`, changed ones only, so that the build in
    it stays incremental from one run to the next; files the tree no longer
    has go from the copy too (a proof found by name would still run)."""
    listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "-z"], cwd=ROOT,
                            check=True, capture_output=True, text=True).stdout.split("\0")
    kept = {os.path.normpath(name) for name in listed if name and os.path.isfile(os.path.join(ROOT, name))}
    for folder, _, files in os.walk(tree):
        for file in files:
            copied = os.path.join(folder, file)
            if os.path.relpath(copied, tree) not in kept:
                os.remove(copied)
    for name in filter(None, listed):
        source, target = os.path.join(ROOT, name), os.path.join(tree, name)
        if not os.path.isfile(source):
            continue
        if os.path.exists(target) and open(source, "rb").read() == open(target, "rb").read():
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(source, target)


def configure(tree, build, log):
    if os.path.exists(os.path.join(build, "build.ninja")):
        return
    # The invariants' checks of the test build stay on: they are tests too.
    if run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
            "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", "-DCMAKE_CXX_FLAGS=-DTESSELLUM_CHECK_INVARIANTS"], log) != 0:
        raise SystemExit(f"configuring {build} failed; see {log}")


def test(build, tests, log):
    """0 if the build succeeds and the tests pass, 1 if a test fails, 2 if the build fails."""
    if run(["cmake", "--build", build, "--parallel", str(os.cpu_count())], log) != 0:
        return 2
    return 0 if run(["ctest", "--test-dir", build, "--parallel", str(os.cpu_count()), "-R", tests,
                     "--output-on-failure", "--no-tests=error"], log) == 0 else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "mutate"))
    parser.add_argument("--list", action="append", help="an edit list (default: every scripts/mutations/*.txt)")
    parser.add_argument("--only", help="run only the edits whose title contains this text")
    args = parser.parse_args()
    lists = args.list or sorted(glob.glob(os.path.join(ROOT, "scripts", "mutations", "*.txt")))
    edits = [e for path in lists for e in read_list(path) if not args.only or args.only in e.title]
    tree = os.path.join(args.build, "tree")
    build = os.path.join(args.build, "build")
    os.makedirs(args.build, exist_ok=True)
    log = os.path.join(args.build, "mutate.log")
    open(log, "w").close()
    copy_tree(tree)
    configure(tree, build, log)

    # Every edit must apply, and every test it names must pass without it.
    originals = {}
    for edit in edits:
        path = os.path.join(tree, edit.file)
        originals.setdefault(path, open(path).read())
        edit.apply(originals[path])
    baseline = "|".join(sorted({e.tests for e in edits}))
    if test(build, baseline, log) != 0:
        raise SystemExit(f"the tests fail without any edit; see {log}")

    rows = []
    started = time.monotonic()
    for edit in edits:
        path = os.path.join(tree, edit.file)
        began = time.monotonic()
        try:
            with open(path, "w") as f:
                f.write(edit.apply(originals[path]))
            outcome = test(build, edit.tests, log)
        finally:
            with open(path, "w") as f:
                f.write(originals[path])
        verdict = {0: "SURVIVED", 1: "killed", 2: "does not compile"}[outcome]
        rows.append((edit.title, edit.tests, verdict, time.monotonic() - began))
        print(f"{verdict:>16}  {edit.title}", flush=True)
    # Rebuild the unedited code, so that the next run starts from it.
    run(["cmake", "--build", build, "--parallel", str(os.cpu_count())], log)

    print()
    print("| edit | tests run | outcome | seconds |")
    print("|---|---|---|---|")
    for title, tests, verdict, seconds in rows:
        print(f"| {title} | `{tests}` | {verdict} | {seconds:.0f} |")
    survived = sum(1 for r in rows if r[2] == "SURVIVED")
    print(f"\n{len(rows)} edits, {survived} survived, {time.monotonic() - started:.0f} s (log: {os.path.relpath(log, ROOT)})")
    sys.exit(1 if survived else 0)


if __name__ == "__main__":
    main()
