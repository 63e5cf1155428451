#!/usr/bin/env python3
"""Writes the gallery page: each formula's name, equation label and description
as the module's catalogue gives them (read through tessellum-info --json), and
the pictures that gallery/views.txt lists for it.

usage: gallery_page.py --views VIEWS --folder FOLDER -- INFO-COMMAND...

The info command's output is kept as FOLDER/catalogue.json; the page is
FOLDER/index.html.  Every text from the module is HTML-escaped.
"""
import argparse
import html
import json
import os
import subprocess
import sys


def read_views(path):
    views = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            if not line.strip() or line.startswith("#"):
                continue
            file, formula, centre, width, iterations, speed, title = line.split(None, 6)
            views.append(dict(file=file, formula=int(formula), centre=centre, width=width,
                              iterations=iterations, speed=speed, title=title.strip()))
    return views


def read_catalogue(command, keep_as):
    # Wine's background processes may keep a pipe open after the program ends;
    # a file has no such reader to wait for.
    with open(keep_as, "wb") as output:
        status = subprocess.run(command, stdout=output, stdin=subprocess.DEVNULL).returncode
    if status != 0:
        sys.exit(f"gallery_page.py: {' '.join(command)} ended with status {status}")
    with open(keep_as, encoding="utf-8") as text:
        return json.load(text)


def paragraphs(description):
    """The description's paragraphs, split where it has an empty line (CR LF CR LF)."""
    return [part for part in description.replace("\r\n", "\n").split("\n\n") if part.strip()]


def picture_html(view):
    caption = (f"{view['title']} (centre {view['centre']}, width {view['width']}, "
               f"limit {view['iterations']}, speed {view['speed']})")
    return (f'      <figure><a href="{html.escape(view["file"])}"><img src="{html.escape(view["file"])}" '
            f'alt="{html.escape(caption)}"></a>\n'
            f"        <figcaption>{html.escape(caption)}</figcaption></figure>\n")


def page(catalogue, views):
    parts = ["<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n",
             "<title>Tessellum gallery</title>\n<style>\n",
             "body { font-family: sans-serif; max-width: 1700px; margin: 2em auto; padding: 0 1em; }\n",
             "figure { display: inline-block; margin: 0 1em 1em 0; vertical-align: top; }\n",
             "img { max-width: 100%; } figcaption { max-width: 800px; font-size: 90%; }\n",
             "</style>\n</head>\n<body>\n<h1>Tessellum gallery</h1>\n",
             f"<p>What {html.escape(catalogue['module'])} draws, rendered by tessellum-render through the "
             "module's CalcPointFloat, one count per pixel centre.</p>\n"]
    for entry in catalogue["formulas"]:
        if entry["name"] is None:
            continue
        parts.append(f"<section>\n  <h2>{entry['formula']}: {html.escape(entry['name'])}</h2>\n")
        parts.append(f"  <p>Equation label <code>{html.escape(entry['equationLabel'] or '')}</code></p>\n")
        parts.append("  <blockquote>\n")
        for paragraph in paragraphs(entry["description"] or ""):
            parts.append(f"    <p>{html.escape(paragraph)}</p>\n")
        parts.append("  </blockquote>\n  <div>\n")
        parts.extend(picture_html(view) for view in views if view["formula"] == entry["formula"])
        parts.append("  </div>\n</section>\n")
    parts.append("</body>\n</html>\n")
    return "".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--views", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("info_command", nargs="+")
    arguments = parser.parse_args()

    os.makedirs(arguments.folder, exist_ok=True)
    catalogue = read_catalogue(arguments.info_command, os.path.join(arguments.folder, "catalogue.json"))
    views = read_views(arguments.views)
    known = {entry["formula"] for entry in catalogue["formulas"] if entry["name"] is not None}
    for view in views:
        if view["formula"] not in known:
            sys.exit(f"gallery_page.py: {view['file']} shows formula {view['formula']}, which the module lacks")
    with open(os.path.join(arguments.folder, "index.html"), "w", encoding="utf-8") as out:
        out.write(page(catalogue, views))


if __name__ == "__main__":
    main()
