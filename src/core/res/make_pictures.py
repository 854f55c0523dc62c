#!/usr/bin/env python3
"""Draws the skin's small plain pictures (cell badges, e-map swatches, layout
icons) as PNG files under darkgreen/png/. Tree icons and title-bar sprites
are drawn from the icon theme at build time (src/core/skin/icons.map). Run it after changing a
drawing; the PNG files are committed, so the build needs no drawing tools."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "darkgreen", "png")

GREEN = (46, 184, 114, 255)
GREY = (128, 128, 128, 255)
RED = (220, 50, 47, 255)
BLUE = (38, 139, 210, 255)
YELLOW = (230, 190, 40, 255)
WHITE = (240, 240, 240, 255)
BLACK = (20, 20, 20, 255)
DARK = (40, 48, 44, 255)
ORANGE = (235, 120, 30, 255)
PURPLE = (140, 90, 200, 255)


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(bg) for _ in range(w * h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.put(x, y0, c)
            self.put(x, y1 - 1, c)
        for y in range(y0, y1):
            self.put(x0, y, c)
            self.put(x1 - 1, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def triangle_right(self, x0, y0, size, c):
        for i in range(size):
            for y in range(y0 + i // 2, y0 + size - i // 2):
                self.put(x0 + i // 1, y, c) if i < size else None

    def save(self, name):
        path = os.path.join(OUT, name + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        raw = b"".join(
            b"\x00" + bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
            for y in range(self.h))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def emap_swatches():
    for name, colour in (("red", RED), ("green", GREEN), ("gray", GREY), ("black", BLACK),
                         ("yellow", YELLOW), ("blue", BLUE), ("white", WHITE)):
        c = Canvas(16, 16)
        c.rect(1, 1, 15, 15, colour)
        c.frame(1, 1, 15, 15, DARK)
        c.save("emap/%s-color" % name)


def cell_pictures():
    def letter_box(name, colour, glyph):
        c = Canvas(20, 20)
        c.rect(0, 0, 20, 20, colour)
        glyph(c)
        c.save("model/" + name)

    letter_box("covered", GREY, lambda c: c.rect(4, 4, 16, 16, BLACK))
    letter_box("intelligent", PURPLE, lambda c: c.disc(10, 10, 5, WHITE))
    letter_box("motion", ORANGE, lambda c: [c.line(3, 14, 9, 6, WHITE), c.line(9, 6, 16, 14, WHITE)])
    letter_box("PIR", YELLOW, lambda c: [c.disc(10, 10, 6, WHITE), c.disc(10, 10, 3, YELLOW)])
    letter_box("recording", RED, lambda c: c.disc(10, 10, 5, WHITE))
    letter_box("IO", BLUE, lambda c: [c.rect(5, 4, 7, 16, WHITE), c.frame(10, 4, 16, 16, WHITE)])
    letter_box("SubStream", DARK, lambda c: c.rect(6, 8, 14, 12, WHITE))
    letter_box("MainStream", DARK, lambda c: c.rect(3, 5, 17, 15, WHITE))
    for state, colour in (("Green", GREEN), ("Red", RED)):
        letter_box("%s_Motion" % state, colour, lambda c: [c.line(3, 14, 9, 6, WHITE), c.line(9, 6, 16, 14, WHITE)])
        letter_box("%s_IO" % state, colour, lambda c: [c.rect(5, 4, 7, 16, WHITE), c.frame(10, 4, 16, 16, WHITE)])
        letter_box("%s_Pir" % state, colour, lambda c: [c.disc(10, 10, 6, WHITE), c.disc(10, 10, 3, colour)])
    letter_box("Continous", GREEN, lambda c: c.rect(3, 9, 17, 11, WHITE))
    letter_box("Red_Hdd", RED, lambda c: [c.frame(4, 5, 16, 15, WHITE), c.disc(12, 10, 1.5, WHITE)])
    letter_box("Red_preson", RED, lambda c: [c.disc(10, 6, 3, WHITE), c.rect(6, 10, 14, 17, WHITE)])


# Video-wall layouts: (name, grid size, merged cells as (x, y, span)).
CRUISE = [
    ("Cruise_1", 1, []), ("Cruise_4", 2, []), ("Cruise_6", 3, [(0, 0, 2)]),
    ("Cruise_8", 4, [(0, 0, 3)]), ("Cruise_9", 3, []), ("Cruise_10", 4, [(0, 0, 2), (2, 0, 2)]),
    ("Cruise_10-1", 4, [(1, 1, 2), (1, 0, 1)]), ("Cruise_13", 4, [(1, 1, 2)]),
    ("Cruise_13-1", 4, [(0, 0, 2)]), ("Cruise_14", 4, [(0, 0, 2)]), ("Cruise_16", 4, []),
    ("Cruise_17", 5, [(0, 0, 3)]), ("Cruise_19", 5, [(1, 1, 2)]), ("Cruise_22", 5, [(0, 0, 2)]),
    ("Cruise_25", 5, []), ("Cruise_32", 6, [(0, 0, 2)]), ("Cruise_48", 7, []),
    ("Cruise_64", 8, []), ("Cruise_128", 11, []),
]


def cruise_icons():
    size = 24
    for name, n, merged in CRUISE:
        c = Canvas(size, size)
        c.rect(0, 0, size, size, DARK)
        step = (size - 1) / n
        for i in range(n + 1):
            p = round(i * step)
            c.line(p, 0, p, size - 1, WHITE)
            c.line(0, p, size - 1, p, WHITE)
        for (x, y, span) in merged:
            x0, y0 = round(x * step) + 1, round(y * step) + 1
            x1, y1 = round((x + span) * step), round((y + span) * step)
            c.rect(x0, y0, x1, y1, GREEN)
        c.save("cruise/" + name)


if __name__ == "__main__":
    emap_swatches()
    cell_pictures()
    cruise_icons()


def write_qrc():
    """Lists every picture and style sheet of the skin in ../skin.qrc."""
    root = os.path.dirname(HERE)
    pngs, sheets = [], []
    for folder, _, files in os.walk(os.path.join(HERE, "darkgreen")):
        for f in files:
            rel = os.path.relpath(os.path.join(folder, f), root).replace(os.sep, "/")
            if f.endswith((".png", ".gif", ".bmp", ".svg")):
                pngs.append(rel)
            elif f.endswith(".qss"):
                sheets.append(rel)
    lines = ["<!DOCTYPE RCC>", '<RCC version="1.0">', '  <qresource prefix="/png">']
    lines += ["    <file>%s</file>" % p for p in sorted(pngs)]
    lines += ["  </qresource>", '  <qresource prefix="/qss">']
    lines += ["    <file>%s</file>" % p for p in sorted(sheets)]
    lines += ["  </qresource>", "</RCC>", ""]
    with open(os.path.join(root, "skin.qrc"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    write_qrc()
