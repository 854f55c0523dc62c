#!/usr/bin/env python3
"""Draws the skin pictures of the video-page pop-ups, the tool box and the
table delegates as PNG files under png/res/darkgreen/png/. The results are
committed, so the build needs no drawing tools; run it again only to change a
drawing."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "png", "res", "darkgreen", "png")

WHITE = (255, 255, 255, 255)
LIGHT = (221, 221, 221, 255)
GREY = (119, 119, 119, 255)
MID = (154, 154, 154, 255)
DARK = (85, 85, 85, 255)
RED = (228, 51, 51, 255)
BLUE = (51, 110, 211, 255)
GREEN = (47, 180, 90, 255)
YELLOW = (255, 212, 0, 255)
ORANGE = (255, 140, 0, 255)
HOVER = (255, 210, 127, 255)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0, 0, 0, 0] for _ in range(w * h)]

    def put(self, x, y, c):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c, t=1):
        self.rect(x0, y0, x1, y0 + t - 1, c)
        self.rect(x0, y1 - t + 1, x1, y1, c)
        self.rect(x0, y0, x0 + t - 1, y1, c)
        self.rect(x1 - t + 1, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c, t=2):
        n = max(abs(x1 - x0), abs(y1 - y0), 1) * 2
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i / n
            y = y0 + (y1 - y0) * i / n
            for dx in range(t):
                for dy in range(t):
                    self.put(round(x - t / 2 + 0.5) + dx, round(y - t / 2 + 0.5) + dy, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def ring(self, cx, cy, r, c, t=2):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if r - t <= d <= r:
                    self.put(x, y, c)

    def polygon(self, pts, c):
        for y in range(self.h):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(self.w):
                    if xs[i] <= x + 0.5 <= xs[i + 1]:
                        self.put(x, y, c)

    def paste(self, other, ox):
        for y in range(other.h):
            for x in range(other.w):
                self.put(ox + x, y, other.px[y * other.w + x])

    def save(self, name):
        path = os.path.join(OUT, name + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        raw = b"".join(b"\x00" + bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
                       for y in range(self.h))

        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


def speaker(c):
    c.polygon([(3, 7), (8, 7), (14, 2), (14, 18), (8, 13), (3, 13)], WHITE)


def volume_pictures():
    c = Canvas(24, 20); speaker(c); c.line(17, 6, 20, 10, WHITE); c.line(20, 10, 17, 14, WHITE); c.save("preview/soundOn")
    c = Canvas(24, 20); speaker(c); c.line(16, 6, 22, 14, RED); c.line(22, 6, 16, 14, RED); c.save("preview/soundOff")
    for name, col in (("Light_on", YELLOW), ("Light_off", GREY)):
        c = Canvas(24, 20); c.disc(12, 8, 6, col); c.rect(9, 15, 15, 18, LIGHT); c.save("preview/" + name)
    for name, col in (("Buzzer_on", ORANGE), ("Buzzer_off", GREY)):
        c = Canvas(24, 20); c.rect(6, 4, 18, 15, col); c.disc(12, 17, 2, col); c.save("preview/" + name)


def aspect_pictures():
    c = Canvas(36, 36); c.frame(4, 8, 31, 27, WHITE, 2); c.line(8, 17, 14, 17, WHITE); c.line(22, 17, 28, 17, WHITE)
    c.save("view/Stretch")
    c = Canvas(36, 36); c.frame(4, 8, 31, 27, WHITE, 2); c.frame(11, 13, 24, 22, WHITE, 2); c.save("view/Original")
    c = Canvas(36, 36); c.frame(6, 7, 29, 28, WHITE, 2); c.rect(10, 16, 25, 19, WHITE); c.save("view/Scale43")
    c = Canvas(36, 36); c.frame(2, 9, 33, 26, WHITE, 2); c.rect(7, 16, 28, 19, WHITE); c.save("view/Scale169")


def marks():
    c = Canvas(18, 18); c.polygon([(3, 6), (15, 6), (9, 13)], WHITE); c.save("Alarm/AlarmOpen")
    c = Canvas(18, 18); c.polygon([(6, 3), (13, 9), (6, 15)], WHITE); c.save("Alarm/AlarmClose")
    c = Canvas(20, 20); c.disc(10, 10, 8, GREEN); c.line(6, 10, 9, 13, WHITE); c.line(9, 13, 14, 7, WHITE)
    c.save("Alarm/Processed")
    c = Canvas(20, 20); c.disc(10, 10, 8, RED); c.rect(9, 5, 10, 11, WHITE); c.rect(9, 13, 10, 14, WHITE)
    c.save("Alarm/UnProcess")
    c = Canvas(16, 16); c.rect(1, 1, 14, 14, WHITE); c.frame(1, 1, 14, 14, MID); c.save("playback/Checkbox_unselected")
    c = Canvas(16, 16); c.rect(1, 1, 14, 14, BLUE); c.line(4, 8, 7, 11, WHITE); c.line(7, 11, 12, 5, WHITE)
    c.save("playback/Checkbox_selected")
    c = Canvas(16, 16); c.rect(1, 1, 14, 14, BLUE); c.rect(4, 7, 11, 8, WHITE); c.save("playback/Checkbox_partialselected")
    c = Canvas(20, 20); c.polygon([(5, 8), (15, 8), (10, 13)], DARK); c.save("login/DownInput")
    c = Canvas(20, 20); c.polygon([(5, 8), (15, 8), (10, 13)], WHITE); c.save("login/WhiteDownInput")
    c = Canvas(16, 16); c.polygon([(10, 3), (5, 8), (10, 13)], DARK); c.save("preview/hide")
    c = Canvas(16, 16); c.polygon([(6, 3), (11, 8), (6, 13)], DARK); c.save("preview/show")
    c = Canvas(18, 18); c.rect(2, 4, 15, 15, ORANGE); c.rect(2, 4, 15, 6, RED); c.rect(5, 2, 6, 5, DARK); c.rect(11, 2, 12, 5, DARK)
    c.save("faceID/Holiday")
    for name, col in (("Lp_Init", GREY), ("Lp_Uploading", BLUE), ("Lp_Failed", RED), ("Lp_Success", GREEN)):
        c = Canvas(20, 20); c.disc(10, 10, 8, col); c.save("faceID/" + name)
    c = Canvas(24, 24); c.rect(3, 6, 16, 17, BLUE); c.polygon([(16, 10), (21, 7), (21, 16), (16, 13)], BLUE)
    c.line(10, 9, 10, 15, WHITE); c.line(7, 12, 13, 12, WHITE); c.save("model/ch_sceneSetup")


def preset_strips():
    def strip(name, draw):
        out = Canvas(80, 20)
        for i, col in enumerate((LIGHT, HOVER, ORANGE, GREY)):
            c = Canvas(20, 20); draw(c, col); out.paste(c, i * 20)
        out.save("preview/" + name)
    strip("preset_call", lambda c, col: (c.ring(10, 11, 6, col), c.line(10, 2, 10, 7, col)))
    strip("preset_add", lambda c, col: (c.line(10, 4, 10, 16, col), c.line(4, 10, 16, 10, col)))
    strip("preset_delete", lambda c, col: (c.line(5, 5, 15, 15, col), c.line(15, 5, 5, 15, col)))


def row_button_strips():
    def strip(name, draw):
        out = Canvas(80, 20)
        for i, col in enumerate((LIGHT, HOVER, ORANGE, GREY)):
            c = Canvas(20, 20); draw(c, col); out.paste(c, i * 20)
        out.save(name)
    strip("AIScene/AISetting", lambda c, col: (c.ring(10, 10, 7, col), c.rect(9, 6, 10, 14, col)))
    strip("playback/TagPlay", lambda c, col: c.polygon([(6, 4), (16, 10), (6, 16)], col))
    strip("playback/Backup", lambda c, col: (c.frame(4, 10, 15, 16, col), c.line(10, 3, 10, 11, col), c.line(7, 7, 10, 10, col), c.line(13, 7, 10, 10, col)))
    strip("playback/Lock", lambda c, col: (c.rect(5, 9, 14, 16, col), c.frame(7, 3, 12, 9, col)))
    strip("playback/Unlock", lambda c, col: (c.rect(5, 9, 14, 16, col), c.frame(7, 2, 12, 6, col), c.rect(11, 6, 12, 9, (0, 0, 0, 0))))


def big_strips():
    def strip(name, draw):
        out = Canvas(192, 48)
        for i, col in enumerate((LIGHT, HOVER, ORANGE, GREY)):
            c = Canvas(48, 48); draw(c, col); out.paste(c, i * 48)
        out.save(name)
    strip("playback/Stop", lambda c, col: c.rect(16, 16, 31, 31, col))
    strip("playback/ClearSmart", lambda c, col: (c.frame(15, 17, 32, 36, col, 2), c.line(12, 13, 35, 13, col, 3)))
    strip("faceID/attendance_detail", lambda c, col: (c.frame(12, 10, 35, 37, col, 2), c.line(17, 18, 30, 18, col), c.line(17, 24, 30, 24, col), c.line(17, 30, 26, 30, col)))


if __name__ == "__main__":
    volume_pictures()
    aspect_pictures()
    marks()
    preset_strips()
    row_button_strips()
    big_strips()
