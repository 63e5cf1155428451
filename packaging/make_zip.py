#!/usr/bin/env python3
"""Packs a folder into a zip that holds nothing of when or by whom it was
packed: its files in sorted order, each with one fixed date and the same
permissions, so that packing the same files again gives the same bytes.

usage: make_zip.py ZIP FOLDER
The entries are named from FOLDER's own name down.
"""
import os
import sys
import zipfile

# The earliest date a zip entry can hold.
FIXED_DATE = (1980, 1, 1, 0, 0, 0)


def main():
    zip_path, folder = sys.argv[1:3]
    parent = os.path.dirname(os.path.abspath(folder))
    names = []
    for root, folders, files in os.walk(folder):
        folders.sort()
        names += [os.path.join(root, name) for name in files]
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in sorted(names):
            entry = zipfile.ZipInfo(os.path.relpath(path, parent).replace(os.sep, "/"), FIXED_DATE)
            entry.external_attr = 0o644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                archive.writestr(entry, data.read())


if __name__ == "__main__":
    main()
