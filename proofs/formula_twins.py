#!/usr/bin/env python3
"""The model twins of the formulas' proofs: what the formulas compute where
their Gappa proofs' models speak, from the cases programs that compile the
formulas' own sources, against those models, bit for bit, and each proof's
hypotheses checked on the values that reach it.

    formula_twins.py --constants PROGRAM --cases PROGRAM --proofs DIR sierpinski|C18

PROGRAM of --constants is formula_constants; of --cases,
sierpinski_twin_cases or apollo_twin_cases, whose opening comments list the
records they print.  DIR is proofs/, whose sierpinski/ and apollo_circles/
hold the models.  The models are evaluated by gappa_model.py and chained as
the code chains them (model_twin.py's Proofs and Case); the written tests that
a lemma says the code's shortcuts decide as, and the few operations between
the proofs, are written once below.  A case fails when the code's value or
decision differs from the models', or when a value breaks a hypothesis of a
proof it enters.
"""
import argparse
import os
import subprocess
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gappa_model import nearest_double  # noqa: E402
from model_twin import Case, Proofs  # noqa: E402
from run_proof import read_constants  # noqa: E402

INFINITY = float("inf")


def rounded(v):
    """fl(v), infinite where v rounds beyond the largest double."""
    try:
        return nearest_double(v)
    except OverflowError:
        return INFINITY if v > 0 else -INFINITY


def hexes(line):
    return [Fraction(float.fromhex(t)) if "x" in t else int(t) for t in line.split()[1:]]


class Failures:
    def __init__(self):
        self.lines = []
        self.cases = 0

    def check(self, case, what, problems):
        self.cases += 1
        problems = list(case.broken) + problems
        if problems:
            self.lines.append(f"{what}: " + "; ".join(problems))


def differs(name, code, model):
    return [] if code == model else [f"{name} {float(code).hex()}, the model's {float(model).hex()}"]


def differs_in(name, code, model):
    """The same for several values at once, each a double or an integer."""
    def shown(values):
        return " ".join(float(v).hex() if isinstance(v, Fraction) and v.denominator != 1 else str(v) for v in values)
    return [] if list(code) == list(model) else [f"{name} {shown(code)}, the model's {shown(model)}"]


# Sierpinski's Triangle (formulas/sierpinski/, lemmas in sierpinski_lemmas.h).
class Sierpinski:
    def __init__(self, proofs):
        self.proofs = proofs
        self.root3 = proofs.value("sierpinski_start_apex_y")
        self.start_height = proofs.value("sierpinski_start_height")
        self.slope = proofs.value("sierpinski_slope")
        self.smallest = proofs.value("sierpinski_smallest_fast_rise")
        self.far_right = proofs.value("sierpinski_far_right")
        self.smallest_quarter = Fraction(2) ** (1 - int(proofs.value("sierpinski_fast_levels")))

    def products(self, case, dy):
        """Lemma S5's products for the rise -dy, by S5 over the fast range
        and by S7 (2) below it."""
        r = -dy
        stem = "S5_slope_by_products" if r >= self.smallest else "S7_2_far_right_lower_right"
        return case.run(stem, {"r": r}, ["below", "above"])

    def written_slope(self, case, slope, run, dy):
        """s > fl(|dx / dy|), the written slope test of a half whose band test
        passed, its quotient by lemma S8 (1)'s model (|fl(dx)| = fl(|dx|))."""
        try:
            (quotient,) = case.run("S8_1_written_test", {"a": run, "d": -dy}, ["q"], check=False)
        except OverflowError:
            return False
        return slope > quotient

    def descent(self, failures, x, y, entries):
        """Each lower step of a traced descent through lemma S3's models: the
        apex's step (S3 (1)), exact to level 52 (S3 (2)); a top half keeps
        its apex (S6)."""
        apex_x, apex_y = Fraction(0), self.root3
        exact_x, exact_y = Fraction(0), self.root3
        count = 0
        for level, (e, f, c) in enumerate(entries):
            step = c - count
            count = c
            case = Case(self.proofs)
            problems = []
            if step == 1:
                problems += differs("top half's apex x", e, apex_x) + differs("top half's apex y", f, apex_y)
            elif step in (2, 3):
                q = Fraction(-1 if step == 2 else 1, 2 ** level)
                drop = -self.root3 / 2 ** level
                for name, c_now, exact, d, code in (("x", apex_x, exact_x, q, e), ("y", apex_y, exact_y, drop, f)):
                    (nxt,) = case.run("S3_1_apex_step", {"cx": exact, "err": c_now - exact, "d": d}, ["next"])
                    problems += differs(f"apex {name}", code, nxt)
                if level <= 52:
                    case.run("S3_2_exact_to_level_53", {"e": apex_x, "q": q}, [])
                exact_x, exact_y = exact_x + q, exact_y + drop
            else:
                problems.append(f"a step of {step}")
            failures.check(case, f"descent of ({float(x).hex()}, {float(y).hex()}) at level {level}", problems)
            apex_x, apex_y = e, f

    def run(self, failures, lines):
        last_path, last_margin = None, None
        for line in lines:
            kind = line.split()[0]
            values = hexes(line)
            if kind in ("descent", "resumed"):
                x, y, _limit, _count = values[:4]
                entries = [tuple(values[i:i + 3]) for i in range(4, len(values), 3)]
                self.descent(failures, x, y, entries)
                if kind == "descent":
                    last_path = entries
                else:
                    self.resumed(failures, x, y, entries, *last_margin)
            elif kind == "products":
                dy, holding, failing = values
                case = Case(self.proofs)
                below, above = self.products(case, dy)
                failures.check(case, f"products at dy = {float(dy).hex()}",
                               differs("HoldingRun", holding, below) + differs("FailingRun", failing, above))
            elif kind == "slope":
                self.slope_case(failures, *values)
            elif kind == "lower":
                self.lower_case(failures, *values)
            elif kind == "margin":
                last_margin = self.margin_case(failures, last_path, *values)
            else:
                failures.lines.append(f"cannot read {line!r}")

    def slope_case(self, failures, dy, dx, half_width, half_height, holds):
        """A written level's slope test: by the products where the rise is in
        S5's range, as written everywhere (lemmas S4, S5)."""
        case = Case(self.proofs)
        run = abs(dx)
        if -dy >= self.smallest:
            self.products(case, dy)
        slope = rounded(rounded(half_width / 2) / half_height)
        written = self.written_slope(case, slope, run, dy)
        failures.check(case, f"slope test of dx = {float(dx).hex()}, dy = {float(dy).hex()}",
                       [] if written == bool(holds) else [f"holds {holds}, written {int(written)}"])

    def lower_case(self, failures, x, dy, band_floor, quarter, apex_x, step, new_apex_x, far_right):
        """A fast level's lower halves (lemma S7): the apexes as S7 (1)'s z3
        statement has them, fl(E + q) and fl(E - q); where the run right of
        the right apex is positive, S7 (1)'s hypothesis on q (a power of two
        among the fast levels'; E and x, read as doubles, are finite); where the code finds the
        point far right, S7 (2)'s or S5's for the right half; the step as the
        written tests give it, with slope bound kSlope (S1)."""
        case = Case(self.proofs)
        right, left = rounded(apex_x + quarter), rounded(apex_x - quarter)
        right_dx, left_dx = rounded(x - right), rounded(x - left)
        hypotheses = []
        if right_dx > 0:
            if not (self.smallest_quarter <= quarter <= Fraction(1, 2) and
                    quarter.numerator == 1 and quarter.denominator & (quarter.denominator - 1) == 0):
                hypotheses.append(f"S7 (1): q = {float(quarter).hex()} is no fast level's")
        if -dy >= self.smallest or far_right:
            self.products(case, dy)
        written = 0
        if band_floor < dy < 0:
            if self.written_slope(case, self.slope, abs(left_dx), dy):
                written = 2
            elif self.written_slope(case, self.slope, abs(right_dx), dy):
                written = 3
        problems = hypotheses + ([] if step == written else [f"step {step}, written {written}"])
        if bool(far_right) != (right_dx >= self.far_right):
            problems.append(f"far right {far_right} at a run of {float(right_dx).hex()}")
        problems += differs("apex x", new_apex_x, {0: apex_x, 2: left, 3: right}.get(step, apex_x))
        failures.check(case, f"lower halves of x = {float(x).hex()}, dy = {float(dy).hex()}, "
                             f"E = {float(apex_x).hex()}, q = {float(quarter).hex()}", problems)

    def margin_case(self, failures, path, x, y, apex_x, apex_y, level, base_floor, passes):
        """The margin test at a kept triangle (lemma S8 (3)), whose apex is
        the kept path's."""
        case = Case(self.proofs)
        h = self.start_height / 2 ** level
        bindings = {"z": y - apex_y, "a": abs(x - apex_x), "h": h}
        run, allowance, floor, dy = case.run("S8_3_margin_test", bindings, ["run", "allowance", "baseFloor", "dy"],
                                             check=False)
        model_passes = run <= allowance and dy >= floor
        problems = differs("the table's base floor", base_floor, floor)
        problems += differs_in("kept apex", [apex_x, apex_y], path[level - 1][:2])
        if model_passes != bool(passes):
            problems.append(f"passes {passes}, the model {int(model_passes)}")
        if model_passes:
            case.run("S8_3_margin_test", bindings, [])
        failures.check(case, f"margin test of ({float(x).hex()}, {float(y).hex()}) at level {level}", problems)
        return path, level

    def resumed(self, failures, x, y, entries, path, level):
        """A point that passed the margin test at T_k: its descent makes the
        kept path's choices down to T_k (lemma S8), each half it takes with
        the slacks of S8 (1)'s hypotheses, the lower-left half failing so
        where it takes the lower-right, and each step of the path within
        S8 (2)'s."""
        case = Case(self.proofs)
        problems = []
        if [e[:3] for e in entries[:level]] != [p[:3] for p in path[:level]]:
            problems.append("its descent leaves the kept path above the kept triangle")
        count = 0
        apex_x, apex_y = Fraction(0), self.root3
        for j, (e, f, c) in enumerate(path[:level]):
            step, count = c - count, c
            p = Fraction(1, 2 ** j)
            h = self.root3 * p
            case.run("S8_1_written_test", {"z": y - f, "h": h, "a": abs(x - e), "d": f - y}, [])
            if step == 3:
                left = rounded(apex_x - p)
                case.run("S8_1_written_test", {"a2": abs(x - left), "d2": f - y}, [])
            if step in (2, 3):
                mirror = 1 if step == 2 else -1
                ex, ey = case.run("S8_2_slack_step", {"E": mirror * apex_x, "F": apex_y, "p": p}, ["ex", "ey"])
                problems += differs(f"apex x at level {j}", e, mirror * (ex + mirror * apex_x - p))
                problems += differs(f"apex y at level {j}", f, ey + apex_y - self.root3 * p)
            apex_x, apex_y = e, f
        failures.check(case, f"({float(x).hex()}, {float(y).hex()}) taken up at level {level}", problems)


# Apollo Circles' box checks (formulas/apollo_circles/apollo_boxes.cpp,
# take_up/certified_square.h), by lemma C18 (3)'s model.
NO_ROOM = -2000
NARROWEST_ROOM, WIDEST_ROOM = -1022, 60
STEPS_PER_HALF_WIDTH = 4


def exponent_of(v):
    """ExponentOf: a normal double's exponent, NO_ROOM for zero and subnormals."""
    v = abs(v)
    if v < Fraction(1, 2 ** 1022):
        return NO_ROOM
    e = v.numerator.bit_length() - v.denominator.bit_length()
    return e if v >= Fraction(2) ** e else e - 1


def room_of(v, g):
    ev = exponent_of(v)
    return NO_ROOM if ev == NO_ROOM else ev - exponent_of(g) - 2


class BoxChecks:
    STEM = "C18_box_checks"

    def __init__(self, proofs):
        self.proofs = proofs
        self.bound = Fraction(2) ** 64
        self.largest_radius = proofs.value("apollo_box_largest_radius")

    def in_bounds(self, *points):
        return all(abs(c) < self.bound for point in points for c in point)

    def triangle(self, case, corners, q, s=None):
        """GapTriangleOf's values, and the cross products at q (cu, cw) and
        at s (cw), with the sides' products and the third side's sum."""
        (x1, y1), (x2, y2), (x3, y3) = corners
        s = s or q
        bindings = {"x1": x1, "y1": y1, "x2": x2, "y2": y2, "x3": x3, "y3": y3, "qx": q[0], "qy": q[1],
                    "sx": s[0], "sy": s[1]}
        names = ["e2x", "e2y", "e3x", "e3y", "cv", "edgeDifference", "edgeDifferenceY", "cuAtQ", "cwAtQ", "cwAtS",
                 "firstSide", "secondSide", "thirdSum", "thirdSide"]
        return dict(zip(names, case.run(self.STEM, bindings, names)))

    def slopes(self, case, t):
        """SlopesOf: the sums of the edges' magnitudes."""
        (u,) = case.run(self.STEM, {"a1": abs(t["e2x"]), "a2": abs(t["e2y"])}, ["slopeU"])
        (w,) = case.run(self.STEM, {"a1": abs(t["e3x"]), "a2": abs(t["e3y"])}, ["slopeU"])
        (total,) = case.run(self.STEM, {"a3": abs(t["edgeDifference"]), "a4": abs(t["edgeDifferenceY"])}, ["slopeSum"])
        return u, w, total

    def rooms(self, case, corners, p):
        """RoomInside and RoomOutside of the triangle at p."""
        t = self.triangle(case, corners, p)
        u, w, total = self.slopes(case, t)
        inside = min(room_of(t["cuAtQ"], u), room_of(t["cwAtQ"], w), room_of(t["thirdSum"], total))
        outside = NO_ROOM
        if t["firstSide"] <= 0:
            outside = max(outside, room_of(t["cuAtQ"], u))
        if t["secondSide"] >= 0:
            outside = max(outside, room_of(t["cwAtQ"], w))
        if t["thirdSide"] <= 0:
            outside = max(outside, room_of(t["thirdSum"], total))
        return inside, outside

    def sides_over(self, case, corners, box):
        """SidesOverBox: each cross product's ends at the corners that the
        signs of its edge name (lemma C18 (1)), the sides' products of them,
        each range ordered."""
        x_low, x_high, y_low, y_high = box
        t = self.triangle(case, corners, (x_low, y_low))

        def ends(edge_x, edge_y):
            low = (x_high if edge_y >= 0 else x_low, y_low if edge_x >= 0 else y_high)
            high = (x_low if edge_y >= 0 else x_high, y_high if edge_x >= 0 else y_low)
            return low, high

        cu_low, cu_high = ends(t["e2x"], t["e2y"])
        cw_low, cw_high = ends(t["e3x"], t["e3y"])
        first = sorted(self.triangle(case, corners, q)["firstSide"] for q in (cu_low, cu_high))
        second = sorted(self.triangle(case, corners, q)["secondSide"] for q in (cw_low, cw_high))
        third = sorted(self.triangle(case, corners, q, s)["thirdSide"]
                       for q, s in ((cu_high, cw_low), (cu_low, cw_high)))
        return first + second + third

    @staticmethod
    def holds_throughout(sides):
        return sides[0] > 0 and sides[3] < 0 and sides[4] > 0

    @staticmethod
    def fails_throughout(sides):
        return sides[1] <= 0 or sides[2] >= 0 or sides[5] <= 0

    def circle(self, case, d, q):
        """IsInside's squared distance and radius, the excess and shortfall,
        and the room estimates' slope."""
        bindings = {"cx": d[0], "cy": d[1], "r": d[2], "qx": q[0], "qy": q[1]}
        names = ["dx", "dy", "distance2", "radius2", "excess", "shortfall"]
        v = dict(zip(names, case.run(self.STEM, bindings, names)))
        (v["slope"],) = case.run(self.STEM, {"b1": abs(v["dx"]), "b2": abs(v["dy"]), "r": d[2]}, ["slopeCircle"])
        return v

    def inside(self, case, d, q):
        v = self.circle(case, d, q)
        return v["radius2"] > v["distance2"]

    def outside_throughout(self, case, d, box):
        """IsInside at the box's point nearest the centre (lemma C18 (1))."""
        return not self.inside(case, d, self.nearest(d, box))

    @staticmethod
    def nearest(d, box):
        """The box's point nearest the centre in each coordinate, chosen
        exactly (Clamped)."""
        x_low, x_high, y_low, y_high = box
        return (min(max(d[0], x_low), x_high), min(max(d[1], y_low), y_high))

    def inside_throughout(self, case, d, box):
        x_low, x_high, y_low, y_high = box
        corners = ((x_low, y_low), (x_high, y_low), (x_low, y_high), (x_high, y_high))
        return all(self.inside(case, d, q) for q in corners)

    def aparts(self, case, p, last):
        (ax,) = case.run(self.STEM, {"px": p[0], "lx": last[0]}, ["apart"])
        (ay,) = case.run(self.STEM, {"px": p[1], "lx": last[1]}, ["apart"])
        return abs(ax), abs(ay)

    def least_room(self, case, p, last):
        """LeastRoomSpanning."""
        ax, ay = self.aparts(case, p, last)
        return exponent_of(max(ax, ay)) + exponent_of(Fraction(STEPS_PER_HALF_WIDTH))

    def square_about(self, case, p, last, h):
        """SquareAbout: the span test (a product by 4, exact), the corners,
        their bounds; None where it refuses."""
        ax, ay = self.aparts(case, p, last)
        if not (ax * STEPS_PER_HALF_WIDTH <= h and ay * STEPS_PER_HALF_WIDTH <= h):
            return None
        box = []
        for c in p:
            box += case.run(self.STEM, {"px": c, "h": h}, ["cornerLow", "cornerHigh"])
        return tuple(box) if all(abs(c) < self.bound for c in box) else None

    def certified_square(self, case, p, last, room, certifies):
        if room < NARROWEST_ROOM:
            return None
        square = self.square_about(case, p, last, Fraction(2) ** min(room, WIDEST_ROOM))
        return square if square is not None and certifies(square) else None

    def run(self, failures, lines):
        level = None
        for line in lines:
            kind = line.split()[0]
            v = hexes(line)
            case = Case(self.proofs)
            problems = []
            if kind == "level":
                level = self.level(v)
                if level["circle in bounds"]:
                    excess = room_of(*self.circle_room(case, level, "excess"))
                    problems += differs_in("RoomOutside(d, p)", [v[-1]], [excess])
                what = f"level about {level['where']}"
            elif kind == "triangle":
                k, corners = v[0], level["triangles"][v[0]]
                t = self.triangle(case, corners, level["p"])
                problems += differs_in("GapTriangleOf", v[1:6], [t[n] for n in ("e2x", "e2y", "e3x", "e3y", "cv")])
                problems += differs_in("SlopesOf", v[6:9], self.slopes(case, t))
                problems += differs_in("RoomInside, RoomOutside", v[9:11], self.rooms(case, corners, level["p"]))
                what = f"triangle {k} of the level about {level['where']}"
            elif kind == "square":
                h, built, box = v[0], v[1], tuple(v[2:6])
                model = self.square_about(case, level["p"], level["last"], h)
                problems += differs_in("SquareAbout", [built] + (list(box) if built else []),
                                       [int(model is not None)] + (list(model) if model else []))
                level["square"] = box
                what = f"square of half-width {float(h).hex()} about {level['where']}"
            elif kind == "sides":
                k = v[0]
                sides = self.sides_over(case, level["triangles"][k], level["square"])
                problems += differs_in("SidesOverBox", v[1:7], sides)
                problems += differs_in("HoldsThroughout, FailsThroughout", v[7:9],
                                       [int(self.holds_throughout(sides)), int(self.fails_throughout(sides))])
                what = f"sides of triangle {k} over the square about {level['where']}"
            elif kind == "circle":
                if not level["circle in bounds"]:
                    continue
                d, square = level["d"], level["square"]
                x_low, x_high, y_low, y_high = square
                problems += differs_in("OutsideThroughout, InsideThroughout", v[0:2],
                                       [int(self.outside_throughout(case, d, square)),
                                        int(self.inside_throughout(case, d, square))])
                places = (self.nearest(d, square), (x_low, y_low), (x_high, y_low), (x_low, y_high), (x_high, y_high))
                problems += differs_in("SquaredDistance", v[2:7],
                                       [self.circle(case, d, q)["distance2"] for q in places])
                what = f"inner circle over the square about {level['where']}"
            elif kind in ("build", "end"):
                model = self.build_box(case, level) if kind == "build" else self.build_end_box(case, level)
                built, box = v[0], v[1:5]
                problems += differs_in("BuildBox" if kind == "build" else "BuildEndBox",
                                       [built] + (box if built else []),
                                       [int(model is not None)] + (list(model) if model else []))
                what = f"{kind} box about {level['where']}"
            else:
                failures.lines.append(f"cannot read {line!r}")
                continue
            failures.check(case, what, problems)

    def level(self, v):
        p, last, d = (v[0], v[1]), (v[2], v[3]), (v[4], v[5], v[6])
        entered, knows_cd = v[7], v[8]
        t_ad, t_bd, t_cd, t_ab, t_ac, t_bc = [(v[9 + 2 * i], v[10 + 2 * i]) for i in range(6)]
        triangles = [(t_ad, t_bd, t_ab), (t_ad, t_cd, t_ac), (t_bd, t_cd, t_bc)]
        return {"p": p, "last": last, "d": d, "entered": entered, "knows CD": knows_cd, "triangles": triangles,
                "circle in bounds": self.in_bounds(p, last, d[:2]) and 0 <= d[2] <= self.largest_radius,
                "where": f"({float(p[0]).hex()}, {float(p[1]).hex()})"}

    def circle_room(self, case, level, difference):
        c = self.circle(case, level["d"], level["p"])
        return c[difference], c["slope"]

    def build_box(self, case, level):
        """BuildBox: its bounds, the room estimates in its order, and the
        certificate of the square (lemma C18 (2))."""
        step = level["entered"]
        used = level["triangles"][:step]
        if not level["circle in bounds"] or not all(self.in_bounds(*t) for t in used):
            return None
        p, last, d = level["p"], level["last"], level["d"]
        least = self.least_room(case, p, last)
        room = room_of(*self.circle_room(case, level, "excess"))
        for tried in range(step - 1):
            if room < least:
                break
            room = min(room, self.rooms(case, used[tried], p)[1])
        if room < least:
            return None
        room = min(room, self.rooms(case, used[step - 1], p)[0])

        def certifies(square):
            return (self.outside_throughout(case, d, square)
                    and all(self.fails_throughout(self.sides_over(case, t, square)) for t in used[:-1])
                    and self.holds_throughout(self.sides_over(case, used[-1], square)))

        return self.certified_square(case, p, last, room, certifies)

    def build_end_box(self, case, level):
        """BuildEndBox: the shortfall's room and the corners inside d."""
        if not level["circle in bounds"]:
            return None
        room = room_of(*self.circle_room(case, level, "shortfall"))
        return self.certified_square(case, level["p"], level["last"], room,
                                     lambda square: self.inside_throughout(case, level["d"], square))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--constants", required=True)
    parser.add_argument("--cases", required=True)
    parser.add_argument("--proofs", required=True)
    parser.add_argument("formula", choices=["sierpinski", "C18"])
    args = parser.parse_args()
    constants = read_constants(args.constants)
    lines = subprocess.run([args.cases], check=True, capture_output=True, text=True).stdout.splitlines()
    failures = Failures()
    if args.formula == "sierpinski":
        Sierpinski(Proofs(os.path.join(args.proofs, "sierpinski"), constants)).run(failures, lines)
    else:
        BoxChecks(Proofs(os.path.join(args.proofs, "apollo_circles"), constants)).run(failures, lines)
    for failure in failures.lines[:10]:
        print(failure)
    print(f"{args.formula}: {len(lines)} records, {failures.cases} cases, "
          f"{len(failures.lines)} differ from the models or break a hypothesis")
    sys.exit(1 if failures.lines or not failures.cases else 0)


if __name__ == "__main__":
    main()
