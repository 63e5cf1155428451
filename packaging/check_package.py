#!/usr/bin/env python3
"""Checks the release zip as a Windows user receives it: exactly the DLL, the
install note, the licence and the gallery; the DLL without debug information
or symbols but with a link to the debug file kept beside the build, and still
loading with every formula of its catalogue; every text file with CR LF line
ends; the install note naming each formula and label that the catalogue gives,
and the version; the gallery page showing every picture, naming only files the
zip holds, and linking the maker; each picture carrying the command that
renders it (run again here, it gives the same bytes).

usage: check_package.py ZIP BUILD-DLL VERSION OBJDUMP MAKER-URL LAUNCHER... INFO RENDER
"""
import html
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

zip_path, build_dll, version, objdump, maker_url = sys.argv[1:6]
info, render = sys.argv[6:-1], sys.argv[6:-2] + sys.argv[-1:]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def sections(path):
    listing = subprocess.run([objdump, "-h", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"^\s*\d+\s+(\S+)", listing, re.MULTILINE)


def catalogue(dll, folder):
    """tessellum-info --json of `dll`, run from `folder` (a file, not a pipe, for Wine)."""
    kept = os.path.join(folder, "package_info.json")
    with open(kept, "wb") as output:
        status = subprocess.run(info + ["--json", os.path.basename(dll)], stdout=output, cwd=folder,
                                stdin=subprocess.DEVNULL).returncode
    with open(kept, encoding="utf-8") as text:
        return status, json.load(text) if status == 0 else None


root = f"Tessellum-{version}-win32/"
with zipfile.ZipFile(zip_path) as archive:
    names = sorted(n for n in archive.namelist() if not n.endswith("/"))
    pictures = sorted(n for n in names if n.startswith(root + "gallery/") and n.endswith(".png"))
    expected = sorted([root + "Tessellum.dll", root + "INSTALL.txt", root + "LICENSE",
                       root + "gallery/index.html"] + pictures)
    check(names == expected and len(pictures) == 6, f"the zip holds {names}")
    stage = os.path.join(os.path.dirname(os.path.abspath(zip_path)), "package_check")
    shutil.rmtree(stage, ignore_errors=True)
    archive.extractall(stage)

dll = os.path.join(stage, root, "Tessellum.dll")
zipped_sections = sections(dll)
check(not [s for s in zipped_sections if s.startswith(".debug")], f"the zipped DLL keeps {zipped_sections}")
check(".gnu_debuglink" in zipped_sections, "the zipped DLL names no debug file")
with open(dll, "rb") as binary:
    check(b"Tessellum.dll.debug\0" in binary.read(), "the debug link does not name Tessellum.dll.debug")
debug_file = os.path.join(os.path.dirname(build_dll), "Tessellum.dll.debug")
check(os.path.exists(debug_file) and ".debug_info" in sections(debug_file), f"no debug information in {debug_file}")


def pe_stamp(path):
    with open(path, "rb") as binary:
        data = binary.read(4096)
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    return struct.unpack_from("<I", data, offset + 8)[0]


def debug_link(path):
    """The file name and CRC-32 that the .gnu_debuglink section holds."""
    dump = subprocess.run([objdump, "-s", "-j", ".gnu_debuglink", path], capture_output=True, text=True,
                          check=True).stdout
    # Each line: " ADDRESS", then four words of hexadecimal in 35 columns,
    # then the same bytes as text.
    rows = [re.match(r"^ ([0-9a-f]+) ", line) for line in dump.splitlines()]
    data = b"".join(bytes.fromhex(line[row.end():row.end() + 35].replace(" ", ""))
                    for line, row in zip(dump.splitlines(), rows) if row)
    name = data[:data.index(b"\0")]
    return name.decode(), struct.unpack_from("<I", data, (len(name) + 4) // 4 * 4)[0]


# The build's time stamp in both, so that every packaging of one commit gives
# the same bytes, and a link whose checksum is that of the debug file.
check(pe_stamp(dll) == pe_stamp(build_dll), f"the zipped DLL's time stamp {pe_stamp(dll)}, not the build's")
check(os.path.exists(debug_file) and pe_stamp(debug_file) == pe_stamp(build_dll),
      "the debug file's time stamp is not the build's")
if os.path.exists(debug_file):
    with open(debug_file, "rb") as kept:
        crc = zlib.crc32(kept.read())
    check(debug_link(dll) == ("Tessellum.dll.debug", crc), f"the debug link {debug_link(dll)}, the file's CRC {crc:#x}")
check(os.path.getsize(dll) < os.path.getsize(build_dll),
      f"the zipped DLL has {os.path.getsize(dll)} bytes, the build's {os.path.getsize(build_dll)}")

# The stripped DLL still loads, with the catalogue of the build's.  The
# program runs from beside each DLL, where Windows looks first for a module
# named without a folder.
build_status, built = catalogue(build_dll, os.path.dirname(build_dll))
shutil.copy(info[-1], os.path.join(stage, root))
info[-1] = os.path.join(stage, root, os.path.basename(info[-1]))
status, zipped = catalogue(dll, os.path.join(stage, root))
check(status == 0, f"tessellum-info gave status {status} for the zipped DLL")
check(build_status == 0 and zipped is not None and zipped["formulas"] == built["formulas"],
      "the zipped DLL's catalogue differs from the build's")

for name in names:
    if name.endswith((".txt", ".html")) or name.endswith("LICENSE"):
        with open(os.path.join(stage, name), "rb") as text:
            data = text.read()
        bare = data.replace(b"\r\n", b"").count(b"\n")
        check(bare == 0 and b"\r\n" in data, f"{name}: {bare} line ends without CR")

with open(os.path.join(stage, root, "INSTALL.txt"), encoding="utf-8") as text:
    note = text.read()
if built:
    for entry in built["formulas"]:
        check(re.search(re.escape(entry["name"]) + r" +" + re.escape(entry["equationLabel"]), note),
              f"INSTALL.txt does not show {entry['name']} with {entry['equationLabel']}")
check(f"file version {version}" in note, "INSTALL.txt does not say how to read the version")

# The page names only what the zip holds: every link and picture is a file of
# the zip or a web address, and no tool of the build is mentioned.  It shows
# every picture, and each picture carries the command that renders it again,
# byte for byte.
with open(os.path.join(stage, root, "gallery", "index.html"), encoding="utf-8") as text:
    page = text.read()
check('name="viewport"' in page, "the page does not fit itself to a phone's screen")
check(f'<a href="{html.escape(maker_url)}">' in page, "the page does not link the maker's address")
members = {name[len(root + "gallery/"):] for name in names if name.startswith(root + "gallery/")}
targets = [html.unescape(t) for t in re.findall(r'(?:href|src)="([^"]*)"', page)]
check(all(t in members or re.match(r"https?://", t) for t in targets),
      f"the page links what the zip lacks: {[t for t in targets if t not in members and not re.match('https?://', t)]}")
tools = re.findall(r"tessellum-(?:render|info)|\.exe\b", page)
check(not tools, f"the page names tools the zip lacks: {sorted(set(tools))}")
shown = sorted(html.unescape(t) for t in re.findall(r'<img src="([^"]*)"', page))
check(shown == sorted(os.path.basename(p) for p in pictures), f"the page shows {shown}")


def carried_command(picture):
    """The words of the command a picture carries, from its "Tessellum command" text."""
    with open(picture, "rb") as png:
        data = png.read()
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        keyword, _, text = data[at + 8:at + 8 + length].partition(b"\0")
        if kind == b"tEXt" and keyword == b"Tessellum command":
            return text.decode("latin-1").split()
        at += 12 + length
    return []


again = os.path.join(os.path.dirname(build_dll), "package_gallery_check")
os.makedirs(again, exist_ok=True)
for name in pictures:
    picture = os.path.join(stage, name)
    words = carried_command(picture)
    check(words[:1] == ["tessellum-render"], f"{name} carries no tessellum-render command")
    if words[:1] != ["tessellum-render"]:
        continue
    status = subprocess.run(render + words[1:] + ["--quiet", "--output", "again.png"], cwd=again,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL).returncode
    with open(picture, "rb") as zipped_picture:
        same = status == 0 and open(os.path.join(again, "again.png"), "rb").read() == zipped_picture.read()
    check(same, f"'{' '.join(words)}', which {name} carries, does not render it (status {status})")
shutil.rmtree(again, ignore_errors=True)

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
