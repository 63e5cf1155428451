#!/usr/bin/python3
"""Checks what the built Tessellum.dll calls on the way of one point.

Follows every call and jump from an export through the module's own code and
fails unless each way ends in a mathematical function of the C runtime (sine,
arc-cosine, square root and the like, whether linked in or imported from
msvcrt.dll).  The module's own functions may be arranged in any way: each one
reached is followed in turn.  The runtime's mathematical functions are where
the walk stops; what they do inside (their error reporting included) is the
runtime's.  A call through a register, or to any other import, fails.

    check_point_path.py [--root EXPORT] [--objdump PROGRAM] Tessellum.dll
"""
import argparse
import re
import subprocess
import sys

import pefile

MATH_FUNCTIONS = {
    "sin", "cos", "tan", "asin", "acos", "atan", "atan2", "sqrt", "fabs", "hypot",
    "exp", "log", "pow", "floor", "ceil", "fmod", "sinl", "cosl", "sqrtl",
}

FUNCTION_LINE = re.compile(r"^([0-9a-f]+) <([^>]+)>:$")
INSTRUCTION_LINE = re.compile(r"^\s*([0-9a-f]+):\s+(?:[0-9a-f]{2} )+\s*(.*)$")
DIRECT_TRANSFER = re.compile(r"^(call|jmp|j[a-z]+)\s+([0-9a-f]+) <([^>+]+)(?:\+0x[0-9a-f]+)?>")
INDIRECT_TRANSFER = re.compile(r"^(call|jmp)\s+\*(.*)$")
ABSOLUTE_MEMORY = re.compile(r"^0x([0-9a-f]+)$")
SCALED_TABLE = re.compile(r"^0x[0-9a-f]+\(,%e[a-z]+,4\)$")


def plain_name(symbol):
    """The C name of a symbol: i386 COFF prefixes one underscore, the import
    thunks two (__imp__sin)."""
    name = symbol
    if name.startswith("__imp_"):
        name = name[len("__imp_"):]
    return name[1:] if name.startswith("_") else name


def read_functions(objdump, module):
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", module], check=True,
                             capture_output=True, text=True).stdout
    functions = {}
    current = None
    for line in listing.splitlines():
        header = FUNCTION_LINE.match(line)
        if header:
            current = header.group(2)
            functions[current] = []
            continue
        if current is None:
            continue
        instruction = re.match(r"^\s*([0-9a-f]+):\s+(.*)$", line)
        if instruction:
            functions[current].append(instruction.group(2).strip())
    return functions


def read_imports(module):
    image = pefile.PE(module)
    imports = {}
    for dll in getattr(image, "DIRECTORY_ENTRY_IMPORT", []):
        for symbol in dll.imports:
            name = symbol.name.decode() if symbol.name else f"#{symbol.ordinal}"
            imports[symbol.address] = (dll.dll.decode().lower(), name)
    return imports


def walk(functions, imports, root):
    """Returns the problems found and the mathematical functions reached."""
    problems = []
    reached_math = set()
    seen = set()
    pending = [(root, [root])]
    while pending:
        function, path = pending.pop()
        if function in seen:
            continue
        seen.add(function)
        if plain_name(function) in MATH_FUNCTIONS:
            reached_math.add(plain_name(function))
            continue
        if function not in functions:
            problems.append(f"{' -> '.join(path)}: no code for {function}")
            continue
        for instruction in functions[function]:
            direct = DIRECT_TRANSFER.match(instruction)
            if direct:
                target = direct.group(3)
                if target != function:
                    pending.append((target, path + [target]))
                continue
            indirect = INDIRECT_TRANSFER.match(instruction)
            if not indirect:
                continue
            operand = indirect.group(2)
            slot = ABSOLUTE_MEMORY.match(operand)
            if slot and int(slot.group(1), 16) in imports:
                dll, name = imports[int(slot.group(1), 16)]
                if name in MATH_FUNCTIONS:
                    reached_math.add(name)
                else:
                    problems.append(f"{' -> '.join(path)}: calls {dll}!{name}")
            elif indirect.group(1) == "jmp" and SCALED_TABLE.match(operand):
                continue  # a switch over targets inside this function
            else:
                problems.append(f"{' -> '.join(path)}: {indirect.group(1)} through *{operand}")
    return problems, reached_math


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default="CalcPointFloat", help="the export to start from")
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("module")
    arguments = parser.parse_args()

    functions = read_functions(arguments.objdump, arguments.module)
    root = next((name for name in functions if plain_name(name) == arguments.root), None)
    if root is None:
        print(f"{arguments.module}: no function {arguments.root}", file=sys.stderr)
        return 1
    problems, reached_math = walk(functions, read_imports(arguments.module), root)
    for problem in problems:
        print(problem)
    print(f"{arguments.root}: reaches the mathematical functions {', '.join(sorted(reached_math)) or 'none'}; "
          f"{len(problems)} other call(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
