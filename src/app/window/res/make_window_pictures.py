#!/usr/bin/env python3
"""Draws the window frame's plain pictures (title-bar background, logo, tab
backgrounds) as PNG files under darkgreen/png/ and lists them in
../window_skin.qrc. The home page tiles, tab icons and window buttons are
drawn from the icon theme at build time (src/skin/icons.map). Run it after changing a
drawing; the PNG files are committed, so the build needs no drawing tools.
The canvas comes from the skin's own picture script."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "core", "res"))
import make_pictures as mp  # noqa: E402

mp.OUT = os.path.join(HERE, "darkgreen", "png")
Canvas = mp.Canvas
WHITE = mp.WHITE

# 3 x 5 digits and the few letters the logo needs.
GLYPHS = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
    "Z": ["111", "001", "010", "100", "111"], "E": ["111", "100", "110", "100", "111"],
}


def text(c, x, y, s, scale, colour):
    for ch in s:
        rows = GLYPHS[ch]
        for r, row in enumerate(rows):
            for k, bit in enumerate(row):
                if bit == "1":
                    c.rect(x + k * scale, y + r * scale, x + (k + 1) * scale, y + (r + 1) * scale, colour)
        x += 4 * scale


def panel(c, x0, y0, x1, y1, colour):
    c.rect(x0 + 2, y0, x1 - 2, y1, colour)
    c.rect(x0, y0 + 2, x1, y1 - 2, colour)


def title_bar():
    c = Canvas(400, 56)
    for y in range(56):
        shade = (20 + y // 4, 60 + y // 3, 56 + y // 4, 255)
        c.rect(0, y, 400, y + 1, shade)
    c.save("home/Header/TitleBar_bk")
    logo = Canvas(180, 56)
    text(logo, 20, 13, "ZEZ", 6, WHITE)
    logo.save("app_name")
    app = Canvas(32, 32)
    panel(app, 0, 0, 32, 32, (0, 153, 176, 255))
    text(app, 4, 8, "Z", 3, WHITE)
    app.save("app")
    for name, colour in (("TabBg_on", (0, 153, 176, 255)), ("TabBg_hover", (40, 90, 90, 255))):
        t = Canvas(56, 56)
        t.rect(0, 0, 56, 56, colour)
        t.save("home/Header/" + name)


def write_qrc():
    root = os.path.dirname(HERE)
    pngs = []
    for folder, _, files in os.walk(os.path.join(HERE, "darkgreen")):
        for f in files:
            if f.endswith(".png"):
                pngs.append(os.path.relpath(os.path.join(folder, f), root).replace(os.sep, "/"))
    lines = ["<!DOCTYPE RCC>", '<RCC version="1.0">', '  <qresource prefix="/png">']
    lines += ["    <file>%s</file>" % p for p in sorted(pngs)]
    lines += ["  </qresource>", "</RCC>", ""]
    with open(os.path.join(root, "window_skin.qrc"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    title_bar()
    write_qrc()
