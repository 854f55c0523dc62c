#!/usr/bin/env python3
"""Draws the window frame's plain pictures (title-bar background, tab
backgrounds) as PNG files under darkgreen/png/ and lists them in
../window_skin.qrc. The logo, home page tiles, tab icons and window buttons are
drawn from the icon theme at build time (src/core/skin/icons.map). Run it after changing a
drawing; the PNG files are committed, so the build needs no drawing tools.
The canvas comes from the skin's own picture script."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "core", "res"))
import make_pictures as mp  # noqa: E402

mp.OUT = os.path.join(HERE, "darkgreen", "png")
Canvas = mp.Canvas

def title_bar():
    c = Canvas(400, 56)
    for y in range(56):
        shade = (20 + y // 4, 60 + y // 3, 56 + y // 4, 255)
        c.rect(0, y, 400, y + 1, shade)
    c.save("home/Header/TitleBar_bk")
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
