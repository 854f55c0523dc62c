#!/usr/bin/env python3
"""Draws the skin pictures of the live cells' controls (fisheye chooser, 3D
cursor) as PNG files under png/res/darkgreen/png/.
Plain Python: a small raster of RGBA pixels, written with zlib. Run it from
this folder after changing a picture; the PNG files are committed.

Button strips hold four states side by side: normal, hover, pressed or
checked, disabled."""
import math
import os
import struct
import zlib

NORMAL = (200, 200, 200, 255)
HOVER = (255, 255, 255, 255)
CHECKED = (255, 210, 55, 255)
DISABLED = (90, 90, 90, 255)
STATES = [NORMAL, HOVER, CHECKED, DISABLED]
# The fisheye chooser sits on a light page: darker pictures there.
LIGHT_PAGE_STATES = [(110, 110, 110, 255), (40, 40, 40, 255), (230, 160, 0, 255), (200, 200, 200, 255)]


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def dot(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.dot(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1.5):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            t = i / n
            self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c)

    def ring(self, cx, cy, r, c, width=1.5, a0=0, a1=360):
        steps = max(24, int(r * 8))
        pts = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
                cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            self.line(x0, y0, x1, y1, c, width)

    def rect(self, x0, y0, x1, y1, c, width=1.5):
        self.line(x0, y0, x1, y0, c, width)
        self.line(x1, y0, x1, y1, c, width)
        self.line(x1, y1, x0, y1, c, width)
        self.line(x0, y1, x0, y0, c, width)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(int(y0), int(y1) + 1):
            for x in range(int(x0), int(x1) + 1):
                self.dot(x, y, c)

    def poly(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            xs = []
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                if (y0 <= y < y1) or (y1 <= y < y0):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(int(math.ceil(a)), int(b) + 1):
                    self.dot(x, y, c)

    def save(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


class Slice:
    """One state of a strip: drawing offset by the slice's x."""

    def __init__(self, canvas, x0, size):
        self.c, self.x0, self.s = canvas, x0, size / 24.0

    def _p(self, x, y):
        return self.x0 + x * self.s, y * self.s

    def line(self, x0, y0, x1, y1, c, w=1.6):
        a, b = self._p(x0, y0), self._p(x1, y1)
        self.c.line(a[0], a[1], b[0], b[1], c, w * self.s)

    def ring(self, x, y, r, c, w=1.6, a0=0, a1=360):
        p = self._p(x, y)
        self.c.ring(p[0], p[1], r * self.s, c, w * self.s, a0, a1)

    def disc(self, x, y, r, c):
        p = self._p(x, y)
        self.c.disc(p[0], p[1], r * self.s, c)

    def rect(self, x0, y0, x1, y1, c, w=1.6):
        a, b = self._p(x0, y0), self._p(x1, y1)
        self.c.rect(a[0], a[1], b[0], b[1], c, w * self.s)

    def fill(self, x0, y0, x1, y1, c):
        a, b = self._p(x0, y0), self._p(x1, y1)
        self.c.fill(a[0], a[1], b[0], b[1], c)

    def poly(self, pts, c):
        self.c.poly([self._p(x, y) for x, y in pts], c)


def strip(path, size, draw, states=STATES):
    cv = Canvas(size * 4, size)
    for i, col in enumerate(states):
        draw(Slice(cv, i * size, size), col)
    cv.save(path)


# The hover bar's buttons are drawn from the icon theme at build time
# (src/core/skin/icons.map).


# ---- fisheye views (48 x 48 slices, drawn on a 24 grid) ----
def boxes(s, c, n, top=6, bottom=18):
    cols = 2 if n <= 4 else 4
    rows = (n + cols - 1) // cols
    w, h = 16 / cols, (bottom - top) / rows
    for i in range(n):
        x, y = 4 + (i % cols) * w, top + (i // cols) * h
        s.rect(x + 0.5, y + 0.5, x + w - 0.5, y + h - 0.5, c, 1.0)


def view(kind):
    def draw(s, c):
        if kind == "Fisheye":
            s.ring(12, 12, 8, c)
            s.ring(12, 12, 3, c, 1.0)
        elif kind == "VR":
            s.ring(12, 12, 8, c)
            s.ring(12, 12, 8, c, 1.0, 200, 340)
            s.line(4, 12, 20, 12, c, 1.0)
        elif kind == "Cylinder":
            s.ring(12, 6, 7, c, 1.0, 180, 360)
            s.ring(12, 18, 7, c, 1.0, 0, 180)
            s.line(5, 6, 5, 18, c)
            s.line(19, 6, 19, 18, c)
        elif kind.endswith("ptz") and kind[0].isdigit() and "_" not in kind:
            boxes(s, c, int(kind[0]))
        elif kind == "panorama":
            s.rect(3, 8, 21, 16, c)
        elif kind == "panorama180":
            s.rect(3, 8, 21, 16, c)
            s.line(12, 8, 12, 16, c, 1.0)
        elif kind == "panorama360":
            s.rect(3, 5, 21, 11, c)
            s.rect(3, 13, 21, 19, c)
        elif kind.startswith("panorama180_"):
            s.rect(3, 4, 21, 11, c)
            boxes(s, c, int(kind.split("_")[1][0]), 13, 20)
        elif kind.startswith("360_"):
            n = kind.split("_")[1]
            s.rect(3, 4, 21, 11, c)
            boxes(s, c, 1 if n == "ptz" else int(n[0]), 13, 20)
    return draw


FISHEYE_VIEWS = ["Fisheye", "VR", "Cylinder", "2ptz", "4ptz", "panorama", "panorama180",
                 "panorama180_3ptz", "panorama180_8ptz", "panorama360", "360_ptz", "360_3ptz",
                 "360_6ptz", "360_8ptz", "3ptz", "8ptz"]


def mount(kind, col):
    cv = Canvas(32, 32)
    s = Slice(cv, 0, 32)
    if kind == "ceil":
        s.line(3, 4, 21, 4, col, 2)
        s.ring(12, 5, 7, col, 1.6, 0, 180)
    elif kind == "desktop":
        s.line(3, 20, 21, 20, col, 2)
        s.ring(12, 19, 7, col, 1.6, 180, 360)
    elif kind == "wall":
        s.line(4, 3, 4, 21, col, 2)
        s.ring(5, 12, 7, col, 1.6, -90, 90)
    else:  # tilt
        s.line(3, 5, 19, 21, col, 2)
        s.ring(9, 15, 7, col, 1.6, -135, 45)
    return cv


def main():
    base = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png/res/darkgreen/png")
    for name in FISHEYE_VIEWS:
        strip(os.path.join(base, "fisheye", name + ".png"), 48, view(name), LIGHT_PAGE_STATES)
    for kind in ["ceil", "wall", "desktop", "tile"]:
        mount(kind, LIGHT_PAGE_STATES[0]).save(os.path.join(base, "fisheye", kind + ".png"))
        mount(kind, LIGHT_PAGE_STATES[2]).save(os.path.join(base, "fisheye", kind + "_on.png"))
    cur = Canvas(24, 24)
    s = Slice(cur, 0, 24)
    s.ring(12, 12, 6, HOVER, 1.2)
    s.line(12, 2, 12, 22, HOVER, 1.2)
    s.line(2, 12, 22, 12, HOVER, 1.2)
    cur.save(os.path.join(base, "preview/3dptz_mouse_icon.png"))
    menu = Canvas(8, 8)
    menu.poly([(0, 2), (8, 2), (4, 7)], NORMAL)
    menu.save(os.path.join(base, "common/menubutton.png"))


if __name__ == "__main__":
    main()
