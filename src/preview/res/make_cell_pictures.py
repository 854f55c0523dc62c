#!/usr/bin/env python3
"""Draws the live cell's own pictures: the loading picture shown while a
stream opens (a BMP, as the main window keeps it) and the customer idle
pictures (logo and privacy). Run it after changing a drawing; the files are
committed, so the build needs no drawing tools."""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "png", "res", "darkgreen", "png")

# The skin's drawing canvas and PNG writer.
sys.path.insert(0, os.path.join(HERE, "..", "..", "core", "res"))
import make_pictures  # noqa: E402

# The loading picture's background; the cell tests look for it.
LOADING_BG = (16, 48, 72, 255)
LOADING_DOT = (150, 200, 230, 255)
LOGO_BG = (28, 36, 60, 255)
PRIVACY_BG = (60, 60, 60, 255)
WHITE = (235, 235, 235, 255)


class Canvas(make_pictures.Canvas):
    def save_png(self, name):
        make_pictures.OUT = OUT
        self.save(name)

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
    # Small: the cell stretches it, and a BMP is stored uncompressed.
    c = Canvas(160, 90, LOADING_BG)
    # A ring of twelve dots, fading round the ring like a spinner.
    for i in range(12):
        a = 2 * math.pi * i / 12
        k = 0.25 + 0.75 * i / 11
        colour = tuple(int(LOADING_BG[j] + (LOADING_DOT[j] - LOADING_BG[j]) * k) for j in range(4))
        c.disc(80 + 17 * math.cos(a), 45 + 17 * math.sin(a), 3, colour)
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
