#!/usr/bin/env python3
"""Writes the gallery page: each formula's name, equation label and description
as the module's catalogue gives them (read through tessellum-info --json), and
the pictures that gallery/views.txt lists for it, each with its view's
parameters.  The pictures stand side by side where the window is wide enough
and one above the other, as wide as the screen, where it is not.

usage: gallery_page.py --views VIEWS --folder FOLDER --size WxH --maker NAME
                       --maker-url URL [--package-page PAGE] -- INFO-COMMAND...

The info command's output is kept as FOLDER/catalogue.json; the page is
FOLDER/index.html, where each picture also shows the tessellum-render command
that renders it.  --package-page writes a second page for the release zip,
which holds the pictures but none of the tools: it names only what the zip
holds.  Every text from the module is HTML-escaped.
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


def command(view, size):
    """The tessellum-render command line that renders the view's picture."""
    words = ["tessellum-render", "--formula", str(view["formula"])]
    for option, field in (("--centre", "centre"), ("--width", "width"), ("--iterations", "iterations"),
                          ("--speed", "speed")):
        if view[field] != "-":
            words += [option, view[field]]
    return " ".join(words + ["--size", size, "--output", view["file"]])


def parameters(view):
    """The view's parameters as a reader wants them: the defaults said in words."""
    if view["centre"] == "-":
        frame = "the whole figure with a 5% margin"
    else:
        frame = f"centre {view['centre'].replace(',', ', ')}; width {view['width']}"
    return f"{frame}; iteration limit {view['iterations']}; colour speed {view['speed']}"


def picture_html(view, size, with_commands):
    title, file = html.escape(view["title"]), html.escape(view["file"])
    width, height = size.split("x")
    caption = f"<strong>{title}</strong><span class=\"view\">{html.escape(parameters(view))}</span>"
    if with_commands:
        caption += f"<code>{html.escape(command(view, size))}</code>"
    return (f'      <figure><a href="{file}"><img src="{file}" width="{width}" height="{height}" alt="{title}"></a>\n'
            f"        <figcaption>{caption}</figcaption></figure>\n")


STYLE = """:root { color-scheme: dark; }
* { box-sizing: border-box; }
body { margin: 0; background: #10141c; color: #e4e7ec;
       font: 17px/1.55 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; }
header, section, footer { max-width: 1440px; margin: 0 auto; padding: 0 clamp(12px, 4vw, 40px); }
header { padding-top: 2rem; padding-bottom: 1rem; }
h1 { font-size: clamp(1.7rem, 5vw, 2.6rem); margin: 0 0 0.4rem; letter-spacing: 0.02em; }
h2 { font-size: clamp(1.3rem, 3.5vw, 1.8rem); margin: 2.2rem 0 0.2rem; }
p, blockquote { max-width: 70ch; }
blockquote { margin: 0.8rem 0 1.2rem; padding: 0 0 0 1rem; border-left: 3px solid #2a6f97; color: #c5cad3; }
a { color: #8ecae6; }
.label { color: #9aa3b2; margin: 0; }
.pictures { display: grid; grid-template-columns: repeat(auto-fit, minmax(min(100%, 440px), 1fr)); gap: 1.5rem; }
figure { margin: 0; min-width: 0; }
img { display: block; width: 100%; height: auto; border-radius: 6px; background: #000; }
figcaption { margin-top: 0.5rem; font-size: 0.9rem; overflow-wrap: anywhere; }
figcaption strong, figcaption .view { display: block; }
figcaption .view { color: #9aa3b2; }
code { display: block; margin-top: 0.35rem; padding: 0.4rem 0.6rem; border-radius: 4px; background: #1b2230;
       font-size: 0.85rem; overflow-wrap: anywhere; }
footer { margin-top: 3rem; padding-top: 1rem; padding-bottom: 2rem; border-top: 1px solid #273042; color: #9aa3b2; }
"""


def page(catalogue, views, size, maker, maker_url, with_commands):
    if with_commands:
        intro = (f"What {html.escape(catalogue['module'])} draws, rendered by tessellum-render through the "
                 "module's CalcPointFloat, one count per pixel centre.  The command under each picture renders "
                 "it again, byte for byte; the picture carries it too, and "
                 "<code class=\"inline\">tessellum-render --from PICTURE</code> reads it back.")
    else:
        intro = ("What Tessellum.dll draws: each picture holds one count per pixel centre, computed by the "
                 "DLL's CalcPointFloat as a host computes it, with the view it shows written beneath.")
    parts = ["<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n",
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n",
             f"<title>Tessellum gallery</title>\n<style>\n{STYLE}code.inline {{ display: inline; padding: 0.1rem "
             "0.3rem; }\n</style>\n</head>\n<body>\n",
             f"<header>\n<h1>Tessellum gallery</h1>\n<p>{intro}</p>\n</header>\n"]
    for entry in catalogue["formulas"]:
        if entry["name"] is None:
            continue
        parts.append(f"<section>\n  <h2>{entry['formula']}: {html.escape(entry['name'])}</h2>\n")
        parts.append(f"  <p class=\"label\">Equation label {html.escape(entry['equationLabel'] or '')}</p>\n")
        parts.append("  <blockquote>\n")
        for paragraph in paragraphs(entry["description"] or ""):
            # The maker's address, where a description gives it, is a link.
            linked = html.escape(paragraph).replace(
                html.escape(maker_url), f'<a href="{html.escape(maker_url)}">{html.escape(maker_url)}</a>')
            parts.append(f"    <p>{linked}</p>\n")
        parts.append("  </blockquote>\n  <div class=\"pictures\">\n")
        parts.extend(picture_html(view, size, with_commands) for view in views if view["formula"] == entry["formula"])
        parts.append("  </div>\n</section>\n")
    parts.append(f'<footer><p>Made by {html.escape(maker)}: <a href="{html.escape(maker_url)}">'
                 f"{html.escape(maker_url)}</a></p></footer>\n")
    parts.append("</body>\n</html>\n")
    return "".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--views", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--size", required=True)
    parser.add_argument("--maker", required=True)
    parser.add_argument("--maker-url", required=True)
    parser.add_argument("--package-page")
    parser.add_argument("info_command", nargs="+")
    arguments = parser.parse_args()

    os.makedirs(arguments.folder, exist_ok=True)
    catalogue = read_catalogue(arguments.info_command, os.path.join(arguments.folder, "catalogue.json"))
    views = read_views(arguments.views)
    known = {entry["formula"] for entry in catalogue["formulas"] if entry["name"] is not None}
    for view in views:
        if view["formula"] not in known:
            sys.exit(f"gallery_page.py: {view['file']} shows formula {view['formula']}, which the module lacks")
    pages = [(os.path.join(arguments.folder, "index.html"), True)]
    if arguments.package_page:
        pages.append((arguments.package_page, False))
    for path, with_commands in pages:
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(page(catalogue, views, arguments.size, arguments.maker, arguments.maker_url, with_commands))


if __name__ == "__main__":
    main()
