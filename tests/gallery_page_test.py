#!/usr/bin/python3
"""The gallery pages as a reader sees them, in a real browser: Chromium,
headless, driven through ChromeDriver, shows each page at a phone's width and
at a desktop's.  At both, nothing is wider than the window (no sideways
scrolling, no caption or command running out of its figure), every picture has
loaded and is scaled to fit, the text is of a readable size; on the phone the
pictures stand one above the other as wide as the text, on the desktop each
formula's two side by side.  A screenshot of each is kept and checked: the
window's size, the page's ground at its corner, and the first picture across
the width the page gave it.

usage: gallery_page_test.py FOLDER PAGE...
Each PAGE is an index.html beside its pictures, or a release zip, whose
gallery/index.html is shown once the zip is unpacked in FOLDER; the
screenshots are kept in FOLDER.  The browser is the chromium and the driver the chromedriver found on
PATH, unless TESSELLUM_CHROMIUM and TESSELLUM_CHROMEDRIVER name others.
"""
import os
import shutil
import struct
import sys
import tempfile
import zipfile
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

folder, pages = sys.argv[1], sys.argv[2:]
shutil.rmtree(folder, ignore_errors=True)
os.makedirs(folder)
for number, page in enumerate(pages):
    if page.endswith(".zip"):
        with zipfile.ZipFile(page) as archive:
            archive.extractall(os.path.join(folder, "zip"))
            pages[number] = os.path.join(folder, "zip", next(n for n in archive.namelist()
                                                              if n.endswith("/gallery/index.html")))
# A phone held upright (CSS pixels), and a laptop's window.
WIDTHS = {"phone": (390, 844, True), "desktop": (1366, 900, False)}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def decoded_png(path):
    """Width, height and rows of RGB(A) bytes of an 8-bit PNG without interlace."""
    with open(path, "rb") as image:
        data = image.read()
    at, chunks = 8, {}
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, []).append(data[at + 8:at + 8 + length])
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][0][:10])
    channels = {2: 3, 6: 4}[colour]
    raw, stride = zlib.decompress(b"".join(chunks[b"IDAT"])), width * channels
    rows, previous = [], bytearray(stride)
    for r in range(height):
        kind, line = raw[r * (stride + 1)], bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = previous[i], previous[i - channels] if i >= channels else 0
            p = a + b - c
            paeth = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c
            line[i] = (line[i] + (0, a, b, (a + b) // 2, paeth)[kind]) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def colours_of(width, channels, rows):
    return {tuple(row[i:i + 3]) for row in rows for i in range(0, width * channels, channels)}


# What the page shows, measured in the browser: the window's width against
# the page's, every element wider than its box, the pictures' sizes and
# places, the body text's size.
MEASURE = """
const wide = [...document.querySelectorAll('body *')].filter(e => e.scrollWidth > e.clientWidth + 1 &&
    getComputedStyle(e).overflowX !== 'hidden').map(e => e.tagName + ' ' + e.className);
const pictures = [...document.images].map(i => { const r = i.getBoundingClientRect();
    return {src: i.getAttribute('src'), complete: i.complete, natural: i.naturalWidth,
            left: r.left, right: r.right, top: r.top + window.scrollY, width: r.width, height: r.height,
            section: i.closest('section').querySelector('h2').textContent}; });
const text = document.querySelector('blockquote p').getBoundingClientRect();
// A body without a colour of its own shows the browser's white.
const colour = getComputedStyle(document.body).backgroundColor.match(/[\\d.]+/g).map(Number);
const ground = colour.length == 4 && colour[3] == 0 ? [255, 255, 255] : colour.slice(0, 3);
return {window: window.innerWidth, page: document.documentElement.scrollWidth, wide: wide, pictures: pictures,
        fontSize: parseFloat(getComputedStyle(document.body).fontSize), textLeft: text.left, textWidth: text.width,
        ground: ground};
"""

options = webdriver.ChromeOptions()
options.binary_location = os.environ.get("TESSELLUM_CHROMIUM") or shutil.which("chromium") or "chromium"
profile = tempfile.mkdtemp(prefix="gallery-chromium-")
# Headless, and without the connections a browser makes by itself, which a
# machine without a network refuses; Chromium refuses to start as root
# without --no-sandbox.
for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"):
    options.add_argument(flag)
if hasattr(os, "geteuid") and os.geteuid() == 0:
    options.add_argument("--no-sandbox")
driver_path = os.environ.get("TESSELLUM_CHROMEDRIVER") or shutil.which("chromedriver") or "chromedriver"
driver = webdriver.Chrome(service=Service(driver_path), options=options)
try:
    for number, page in enumerate(pages):
        for name, (width, height, mobile) in WIDTHS.items():
            where = f"page {page} at {name} width {width}"
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
            driver.get("file://" + os.path.abspath(page))
            shown = driver.execute_script(MEASURE)
            check(shown["page"] <= shown["window"], f"{where}: the page is {shown['page']} px wide")
            check(not shown["wide"], f"{where}: wider than their boxes: {shown['wide']}")
            check(shown["fontSize"] >= 16, f"{where}: text of {shown['fontSize']} px")
            pictures = shown["pictures"]
            check(len(pictures) == 6, f"{where}: {len(pictures)} pictures")
            for picture in pictures:
                check(picture["complete"] and picture["natural"] == 800,
                      f"{where}: {picture['src']} did not load ({picture['natural']} px)")
                check(0 <= picture["left"] and picture["right"] <= shown["window"],
                      f"{where}: {picture['src']} spans {picture['left']} to {picture['right']}")
                check(abs(picture["height"] * 4 - picture["width"] * 3) <= 4,
                      f"{where}: {picture['src']} shown {picture['width']}x{picture['height']}")
            by_section = {}
            for picture in pictures:
                by_section.setdefault(picture["section"], []).append(picture)
            for section, pair in by_section.items():
                first, second = pair[0], pair[-1]
                if mobile:
                    check(first["width"] >= 0.9 * (shown["window"] - 2 * shown["textLeft"]) and
                          second["top"] > first["top"] + first["height"],
                          f"{where}, {section}: pictures of {first['width']} px, not one above the other "
                          "as wide as the text")
                else:
                    check(abs(first["top"] - second["top"]) < 1 and second["left"] > first["right"],
                          f"{where}, {section}: the pictures are not side by side")
            # The text's lines stay short enough to read, on the desktop too.
            check(shown["textWidth"] <= 0.8 * 1366, f"{where}: lines {shown['textWidth']} px long")
            # The first picture at the window's top: in the screenshot it
            # spans, on the page's ground, the width the page gave it.
            box = driver.execute_script("const i = document.images[0]; i.scrollIntoView({block: 'start'}); "
                                        "const r = i.getBoundingClientRect(); return [r.left, r.top, r.width, r.height];")
            screenshot = os.path.join(folder, f"page{number}-{name}.png")
            driver.save_screenshot(screenshot)
            shot_width, shot_height, channels, rows = decoded_png(screenshot)
            check((shot_width, shot_height) == (width, height),
                  f"{where}: a screenshot of {shot_width}x{shot_height}")
            ground = tuple(shown["ground"])
            check(tuple(rows[0][:3]) == ground, f"{where}: the corner is {tuple(rows[0][:3])}, not the page's ground")
            middle = rows[min(shot_height - 1, int(box[1] + box[3] / 2))]
            painted = [x for x in range(shot_width) if tuple(middle[x * channels:x * channels + 3]) != ground]
            # The first stretch painted, up to the ground beside the picture.
            stretch = [x for i, x in enumerate(painted) if x - painted[0] == i]
            check(stretch and abs(stretch[0] - box[0]) <= 1 and abs(stretch[-1] + 1 - (box[0] + box[2])) <= 1,
                  f"{where}: the picture paints {stretch[:1]} to {stretch[-1:]}, not {box[0]} to {box[0] + box[2]}")
            check(len(colours_of(shot_width, channels, rows)) > 50,
                  f"{where}: the screenshot holds {len(colours_of(shot_width, channels, rows))} colours")
finally:
    driver.quit()
    shutil.rmtree(profile, ignore_errors=True)

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
