"""A Gappa proof's definitions as a model that can be evaluated.

A proof in proofs/ states its lemma about definitions such as
`t7 = rnd(t6 + rnd(Chi * sinRest));`, which are meant to be the code's own
operations.  Model evaluates those definitions exactly, with rational
arithmetic, `rnd` rounding to the nearest binary64 (ties to even) and `floor`
rounding down to an integer, for given values of the proof's free variables.
A model twin (model_twin.py) compares what it gives with what the code
computes, bit for bit, and checks the proof's hypotheses on the same values.
"""
import re
from fractions import Fraction

TOKEN = re.compile(r"""\s*(?:
    (?P<number>0x[0-9a-fA-F]*\.?[0-9a-fA-F]*p[+-]?\d+ | \d+b[+-]?\d+ | \d+\.?\d*(?:[eE][+-]?\d+)?)
  | (?P<name>[A-Za-z_]\w*)
  | (?P<op>[-+*/(),|]))""", re.VERBOSE)
ROUNDING = re.compile(r"^@(\w+)\s*=\s*(float<ieee_64,\s*ne>|int<dn>)$")
DEFINITION = re.compile(r"^(\w+)\s*=\s*(.*)$", re.DOTALL)
RANGE_ATOM = re.compile(r"^(.*)\bin\s*\[([^,\]]*),([^\]]*)\]$", re.DOTALL)
FIX_ATOM = re.compile(r"^@FIX\((.*),\s*([-+]?\d+)\)$", re.DOTALL)


def number(text):
    text = text.lower()
    if text.startswith("0x"):
        mantissa, exponent = text[2:].split("p")
        whole, _, fraction = mantissa.partition(".")
        digits = int((whole + fraction) or "0", 16)
        return Fraction(digits) * Fraction(2) ** (int(exponent) - 4 * len(fraction))
    if "b" in text:
        mantissa, exponent = text.split("b")
        return Fraction(int(mantissa)) * Fraction(2) ** int(exponent)
    return Fraction(text)


def nearest_double(value):
    """The binary64 nearest value, ties to even (Python's int division rounds so)."""
    if value == 0:
        return Fraction(0)
    return Fraction(value.numerator / value.denominator)


def floor(value):
    return Fraction(value.numerator // value.denominator)


class Unbound(Exception):
    """A free variable of the proof that the twin gave no value."""


def parse(text):
    tokens = []
    pos = 0
    text = text.strip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m or m.end() == pos:
            raise SyntaxError(f"cannot read {text[pos:pos + 20]!r}")
        tokens.append((m.lastgroup, m.group(m.lastgroup)))
        pos = m.end()
    tokens.append(("end", None))
    at = 0

    def peek():
        return tokens[at]

    def take(expected=None):
        nonlocal at
        kind, value = tokens[at]
        if expected is not None and value != expected:
            raise SyntaxError(f"expected {expected!r}, got {value!r} in {text!r}")
        at += 1
        return kind, value

    def expression():
        node = term()
        while peek()[1] in ("+", "-"):
            op = take()[1]
            node = (op, node, term())
        return node

    def term():
        node = unary()
        while peek()[1] in ("*", "/"):
            op = take()[1]
            node = (op, node, unary())
        return node

    def unary():
        if peek()[1] == "-":
            take()
            return ("neg", unary())
        if peek()[1] == "+":
            take()
            return unary()
        return atom()

    def atom():
        kind, value = take()
        if kind == "number":
            return ("num", number(value))
        if value == "(":
            node = expression()
            take(")")
            return node
        if value == "|":
            node = expression()
            take("|")
            return ("abs", node)
        if kind == "name":
            if peek()[1] == "(":
                take("(")
                node = expression()
                take(")")
                return ("call", value, node)
            return ("var", value)
        raise SyntaxError(f"unexpected {value!r} in {text!r}")

    node = expression()
    if peek()[0] != "end":
        raise SyntaxError(f"trailing {peek()[1]!r} in {text!r}")
    return node


class Model:
    """The definitions and the range hypotheses of one filled-in Gappa proof."""

    def __init__(self, text, where):
        self.where = where
        body, _, rest = text.partition("{")
        body = "\n".join(line for line in body.splitlines() if not line.lstrip().startswith("#"))
        self.roundings = {}
        self.definitions = {}
        for statement in (s.strip() for s in body.split(";")):
            rounding = ROUNDING.match(statement)
            definition = DEFINITION.match(statement)
            if rounding:
                self.roundings[rounding.group(1)] = rounding.group(2)
            elif definition:
                self.definitions[definition.group(1)] = parse(definition.group(2))
            elif statement:
                raise SyntaxError(f"{where}: cannot read {statement!r}")
        hypotheses = rest.partition("->")[0]
        self.ranges = []
        self.fixed = []
        for atom in hypotheses.split("/\\"):
            m = RANGE_ATOM.match(atom.strip())
            if m:
                self.ranges.append((m.group(1).strip(), parse(m.group(1)), parse(m.group(2)), parse(m.group(3))))
            m = FIX_ATOM.match(atom.strip())
            if m:
                self.fixed.append((m.group(1).strip(), parse(m.group(1)), int(m.group(2))))

    def evaluator(self, bindings):
        """A function from a name to its exact value: bound values first, then definitions."""
        values = {name: Fraction(v) for name, v in bindings.items()}

        def value(name):
            if name not in values:
                if name not in self.definitions:
                    raise Unbound(name)
                values[name] = evaluate(self.definitions[name])
            return values[name]

        def evaluate(node):
            kind = node[0]
            if kind == "num":
                return node[1]
            if kind == "var":
                return value(node[1])
            if kind == "neg":
                return -evaluate(node[1])
            if kind == "abs":
                return abs(evaluate(node[1]))
            if kind == "call":
                argument = evaluate(node[2])
                rounding = self.roundings.get(node[1])
                if rounding == "int<dn>":
                    return floor(argument)
                if rounding is not None:
                    return nearest_double(argument)
                raise SyntaxError(f"{self.where}: no rounding {node[1]}")
            left, right = evaluate(node[1]), evaluate(node[2])
            if kind == "+":
                return left + right
            if kind == "-":
                return left - right
            if kind == "*":
                return left * right
            return left / right

        value.evaluate = evaluate
        return value

    def broken_hypotheses(self, value):
        """The range and fixed-point (@FIX) hypotheses that the values
        contradict; those on terms that the twin leaves unbound are skipped."""
        broken = []
        for text, term, low, high in self.ranges:
            try:
                v = value.evaluate(term)
            except Unbound:
                continue
            if not value.evaluate(low) <= v <= value.evaluate(high):
                broken.append(f"{text} in [{float(value.evaluate(low))!r}, {float(value.evaluate(high))!r}]: {float(v)!r}")
        for text, term, exponent in self.fixed:
            try:
                v = value.evaluate(term)
            except Unbound:
                continue
            if (v / Fraction(2) ** exponent).denominator != 1:
                broken.append(f"{text} a multiple of 2^{exponent}: {float(v)!r}")
        return broken
