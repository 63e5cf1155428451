#!/usr/bin/env python3
"""tessellum-info --json prints one valid JSON document that tells what the
host sees, and everything the text output tells: every text decodes to what its
length says, the settings that GetSettings writes, the symmetry codes by name,
the default block's bytes and the radii they hold, and for the DLL the export
ordinals and the version resource.  A module that lacks exports is listed as far
as the others go, names the missing ones, and ends with status 2.

usage: info_json_test.py FOLDER PARTIAL-MODULE VERSION EXPORT_LIST HOST_RECORDS LAUNCHER... INFO MODULE
VERSION is the project's (1.0.0.1), EXPORT_LIST the DLL's export list
(plugin/Tessellum.def), HOST_RECORDS the header that defines the default radii
(plugin/host_records.h).  The outputs are kept in FOLDER (files, not pipes:
Wine's background processes may hold a pipe open after the program ends).
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys

folder, partial, project_version, export_list, host_records = sys.argv[1:6]
command = sys.argv[6:]
with open(export_list) as definitions:
    listed = re.findall(r"^\s+(\w+)\s+@(\d+)", definitions.read(), re.MULTILINE)
with open(host_records) as header:
    # Python reads a decimal literal to the nearest double, as the compiler does.
    default_radii = tuple(float(value) for _, value in
                          sorted(re.findall(r"\bkDefaultRadius([123]) = ([^;]+);", header.read())))
export_names = [name for name, _ in listed]
ordinals = [int(ordinal) for _, ordinal in listed]
os.makedirs(folder, exist_ok=True)


def run(arguments, name):
    """The status and standard output of tessellum-info with these arguments."""
    kept = os.path.join(folder, name)
    with open(kept, "wb") as output, open(kept + ".stderr", "wb") as errors:
        status = subprocess.run(arguments, stdout=output, stderr=errors, stdin=subprocess.DEVNULL).returncode
    with open(kept, encoding="utf-8", newline="") as text:
        return status, text.read()


status, output = run(command + ["--json"], "info.json")
if status != 0:
    sys.exit(f"tessellum-info ended with status {status}")
info = json.loads(output)  # fails on anything that is not valid JSON
status, text_output = run(command, "info.txt")
if status != 0:
    sys.exit(f"tessellum-info (text) ended with status {status}")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


check(len(export_names) == 8, f"{export_list} lists {export_names}")
check(len(default_radii) == 3, f"{host_records} defines the default radii {default_radii}")
check([e["name"] for e in info["exports"]] == export_names, f"exports {info['exports']}")
is_dll = "versionResource" in info
if is_dll:
    check([e["ordinal"] for e in info["exports"]] == ordinals, f"ordinals are not {ordinals}")
    check(info["machine"] == 0x14C, f"machine {info['machine']}")
    version = info["versionResource"]
    check(version["fileVersion"] == project_version, f"file version {version['fileVersion']}")
    check(version["translations"] == [[0x409, 0x4B0]], f"translations {version['translations']}")
    check(version["strings"]["FileDescription"] == "Tessellum", "FileDescription")

formulas = info["formulas"]
check([f["formula"] for f in formulas] == [0, 1, 2], "formulas are not 0, 1, 2")
for entry in formulas:
    for field in ("name", "equationLabel", "description"):
        text, length = entry[field], entry[field + "Length"]
        check(text is not None and len(text.encode("latin-1")) == length,
              f"formula {entry['formula']} {field}: {length} bytes said, {text!r} decoded")
    # The line break before the updates line must come through as the bytes
    # CR LF CR LF, not as escape sequences left in the text.
    check("\r\n\r\nV1.0 Updates at: " in entry["description"], f"formula {entry['formula']} description")
    check(not entry["otherSettingBytesTouched"], f"formula {entry['formula']} touched other settings")
settings = [f["settings"] for f in formulas]
check(settings == [{"settingA": 25, "settingB": 25}, {}, {"settingA": 25, "settingB": 25}], f"settings {settings}")
check([f["reflectType"] for f in formulas] == [3, 0, 0], "reflect types")

check(info["missingExports"] == [], f"missing exports {info['missingExports']}")
check([f["symmetry"] for f in formulas] == ["about both axes", "none", "none"], "symmetry names")

# What the text says of each formula and of the block, the JSON says too.
text_codes = re.findall(r"reflect type (-?\d+) \(symmetry ([^)]*)\)", text_output)
check(text_codes == [(str(f["reflectType"]), f["symmetry"]) for f in formulas], f"text codes {text_codes}")
# Python writes a float as the shortest text that reads back, as the tool must.
text_radii = re.findall(r"radii (\S+) (\S+) (\S+)", text_output)
check(text_radii == [tuple(str(r) for r in info["defaultBlock"]["radii"])],
      f"text radii {text_radii}, JSON {info['defaultBlock'].get('radii')}")

block = bytes.fromhex(info["defaultBlock"]["bytes"])
check(len(block) == 32 and info["defaultBlock"]["size"] == 32, f"block {info['defaultBlock']}")
if len(block) == 32:
    check(block[:3] == b"\x01\x01\x20", f"block header {block[:3].hex()}")
    check(struct.unpack("<3d", block[8:]) == default_radii, f"radii {struct.unpack('<3d', block[8:])}")
    check(tuple(info["defaultBlock"]["radii"]) == struct.unpack("<3d", block[8:]), "decoded radii differ from the bytes")
    check([info["defaultBlock"][k] for k in ("tag", "version", "blockSize")] == list(block[:3]), "block header fields")

# The partial module: two exports of eight.
status, output = run(command[:-1] + [partial, "--json"], "partial.json")
check(status == 2, f"the partial module gave status {status}, not 2")
try:
    lacking = json.loads(output)
    missing = ["CalcPointFloat", "Constructor", "Destructor", "GetEquationLabel", "GetFractalDescription", "GetSettings"]
    check(lacking["missingExports"] == missing, f"partial: missing {lacking['missingExports']}")
    check([e["name"] for e in lacking["exports"]] == ["GetFractalName", "GetReflectType"],
          f"partial: exports {lacking['exports']}")
    first = lacking["formulas"][0] if lacking["formulas"] else {}
    check(first.get("name") == "partial" and "reflectType" in first and "settings" not in first
          and "equationLabel" not in first, f"partial: formula 0 {first}")
    check(lacking["defaultBlock"] is None, "partial: a default block without Constructor")
except (ValueError, KeyError, IndexError) as problem:
    failures.append(f"partial module: {problem!r} in {output[:300]!r}")
with open(os.path.join(folder, "partial.json.stderr"), encoding="utf-8") as errors:
    said = errors.read()
check("lacks the export(s) CalcPointFloat, Constructor" in said, f"partial: said {said!r}")

# Errors: one line each, naming the problem, status 2.
with open(os.path.join(folder, "wide.dll"), "wb") as wide:
    # The headers of a 64-bit module: "MZ", the offset of "PE\0\0", the machine.
    wide.write(b"MZ" + bytes(58) + struct.pack("<I", 64) + b"PE\0\0" + struct.pack("<H", 0x8664) + bytes(400))
os.makedirs(os.path.join(folder, "a-folder"), exist_ok=True)
error_cases = [(["--bogus"], "unknown option '--bogus'"), (["a", "b"], "unexpected argument 'b'"),
               ([os.path.join(folder, "a-folder")], "it is a folder"), ([""], "MODULE needs a file name, not ''")]
if is_dll:
    error_cases.append(([os.path.join(folder, "wide.dll")], "a 64-bit (x86-64) module"))
for arguments, expected in error_cases:
    status, _ = run(command[:-1] + arguments, "error.txt")
    with open(os.path.join(folder, "error.txt.stderr"), encoding="utf-8") as errors:
        said = errors.read().splitlines()
    check(status == 2 and len(said) == 1 and expected in said[0],
          f"{arguments}: status {status}, said {said}, not one line with {expected!r}")
status, said = run(command[:-1] + ["--help"], "help.txt")
wide = [line for line in said.splitlines() if len(line.rstrip("\r")) > 80]
check(status == 0 and "--version" in said and not wide, f"--help: status {status}, lines over 80 columns {wide}")
status, said = run(command[:-1] + ["--version"], "version.txt")
check(status == 0 and said.strip() == f"tessellum-info {project_version}", f"--version said {said!r}")

# Standard output on a full device: every kind of output ends with status 1
# and one line that says so, instead of status 0 and nothing written.
for arguments in ([], ["--json"], ["--help"], ["--version"]):
    with open("/dev/full", "wb") as full, open(os.path.join(folder, "full.stderr"), "wb") as errors:
        status = subprocess.run(command + arguments, stdout=full, stderr=errors, stdin=subprocess.DEVNULL).returncode
    with open(os.path.join(folder, "full.stderr"), encoding="utf-8") as errors:
        said = errors.read().splitlines()
    check(status == 1 and len(said) == 1 and "tessellum-info: writing standard output failed" in said[0],
          f"{arguments} to a full device: status {status}, said {said}")

# In a folder named outside any ANSI code page, beside its module, the
# program finds the module and names it as it is.
here = os.path.dirname(os.path.abspath(command[-2]))
beside = os.path.join(folder, "日本")
os.makedirs(beside, exist_ok=True)
for name in (command[-2], command[-1]):
    shutil.copy(os.path.join(here, os.path.basename(name)), beside)
status, output = run(command[:-2] + [os.path.join(beside, os.path.basename(command[-2])), "--json"], "japan.json")
try:
    check(status == 0 and "日本" in json.loads(output)["module"], f"in 日本: status {status}, {output[:200]!r}")
except (ValueError, KeyError) as problem:
    failures.append(f"in 日本: {problem!r} in {output[:200]!r}")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failure(s) in {folder}")
sys.exit(1 if failures else 0)
