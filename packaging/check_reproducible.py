#!/usr/bin/env python3
"""Packs the release twice, in different seconds, and compares what the two
packagings made of the one build: the zipped DLL, its debug file and the whole
zip must be the same bytes each time.

usage: check_reproducible.py BUILD-FOLDER ZIP DEBUG-FILE
"""
import os
import subprocess
import sys
import time
import zipfile

build, zip_path, debug_file = sys.argv[1:4]


def pack():
    """The zipped DLL's bytes, the debug file's and the zip's, packed afresh."""
    if os.path.exists(zip_path):
        os.remove(zip_path)
    subprocess.run(["cmake", "--build", build, "--target", "package-win32"], check=True,
                   stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    with zipfile.ZipFile(zip_path) as archive:
        dll = archive.read(next(n for n in archive.namelist() if n.endswith("/Tessellum.dll")))
    with open(debug_file, "rb") as kept, open(zip_path, "rb") as packed:
        return dll, kept.read(), packed.read()


first = pack()
time.sleep(1.1)  # a time stamp in seconds would differ
second = pack()
failures = [f"the {what} differs between two packagings" for what, a, b in
            zip(("zipped DLL", "debug file", "zip"), first, second) if a != b]
for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
