#!/usr/bin/env python3
"""Draws the live cell's own pictures: the loading picture shown while a
stream opens (a BMP, as the main window keeps it) and the customer idle
pictures (logo and privacy). Run it after changing a drawing; the files are
committed, so the build needs no drawing tools."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "png", "res", "darkgreen", "png")

# The loading picture's background; the cell tests look for it.
LOADING_BG = (16, 48, 72)
LOADING_DOT = (150, 200, 230)
LOGO_BG = (28, 36, 60)
PRIVACY_BG = (60, 60, 60)
WHITE = (235, 235, 235)


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [list(bg) for _ in range(w * h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def save_png(self, name):
        path = os.path.join(OUT, name + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        raw = b"".join(b"\x00" + bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
                       for y in range(self.h))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)

    def save_bmp(self, name):
        path = os.path.join(OUT, name + ".bmp")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        stride = (self.w * 3 + 3) & ~3
        rows = []
        for y in range(self.h - 1, -1, -1):
            row = b"".join(bytes((p[2], p[1], p[0])) for p in self.px[y * self.w:(y + 1) * self.w])
            rows.append(row + b"\x00" * (stride - len(row)))
        pixels = b"".join(rows)
        header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + pixels)


def loading():
    c = Canvas(320, 180, LOADING_BG)
    # A ring of twelve dots, fading round the ring like a spinner.
    for i in range(12):
        a = 2 * math.pi * i / 12
        k = 0.25 + 0.75 * i / 11
        colour = tuple(int(LOADING_BG[j] + (LOADING_DOT[j] - LOADING_BG[j]) * k) for j in range(3))
        c.disc(160 + 34 * math.cos(a), 90 + 34 * math.sin(a), 6, colour)
    c.save_bmp("common/Loading")


def logo():
    c = Canvas(320, 180, LOGO_BG)
    # A camera: body, lens and mount.
    c.rect(110, 70, 190, 110, WHITE)
    c.rect(190, 78, 212, 102, WHITE)
    c.disc(150, 90, 14, LOGO_BG)
    c.disc(150, 90, 8, WHITE)
    c.rect(144, 110, 156, 130, WHITE)
    c.save_png("customer/logo")


def privacy():
    c = Canvas(320, 180, PRIVACY_BG)
    # A padlock: shackle and body.
    c.disc(160, 78, 22, WHITE)
    c.disc(160, 78, 14, PRIVACY_BG)
    c.rect(130, 80, 190, 125, WHITE)
    c.disc(160, 98, 6, PRIVACY_BG)
    c.rect(157, 100, 163, 115, PRIVACY_BG)
    c.save_png("customer/privacy")


if __name__ == "__main__":
    loading()
    logo()
    privacy()
