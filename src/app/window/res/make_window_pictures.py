#!/usr/bin/env python3
"""Draws the window frame's pictures (home page tiles, title-bar background,
logo, window buttons, tab backgrounds and tab icons) as PNG files under
darkgreen/png/ and lists them in ../window_skin.qrc. Run it after changing a
drawing; the PNG files are committed, so the build needs no drawing tools.
The canvas comes from the skin's own picture script."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "core", "res"))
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


TILES = [
    ("01_MainView", 0), ("02_RemotePB", 1), ("03_LocalPB", 2), ("04_Log", 3), ("05_File", 4), ("06_Face", 5),
    ("22_Topology", 21), ("17_Attendance", 16), ("19_AI_Search", 15), ("20_Data_Analysis", 19), ("21_Scene", 20),
    ("07_Device", 6), ("08_AlarmConfig", 7), ("09_Cruise", 8), ("10_Account", 9), ("11_Record", 10),
    ("12_Config", 11), ("13_Intelligent", 12), ("16_AISearch", 18), ("14_Map", 13), ("23_MapView", 22),
]


def tiles():
    for name, index in TILES:
        operation = int(name[:2]) <= 6 or index in (15, 16, 19, 20, 21)
        base = (0, 153, 176, 255) if operation else (38, 139, 210, 255)
        hover = tuple(min(255, v + 40) for v in base[:3]) + (255,)
        for suffix, colour in (("", base), ("_hover", hover)):
            c = Canvas(140, 140)
            panel(c, 4, 4, 136, 136, colour)
            label = str(index)
            text(c, 70 - (len(label) * 4 * 8 - 8) // 2, 40, label, 8, WHITE)
            c.save("home/controlPanel/" + name + suffix)
    c = Canvas(27, 27)
    c.disc(13.5, 13.5, 12, (38, 139, 210, 255))
    c.rect(12, 11, 15, 21, WHITE)
    c.rect(12, 6, 15, 9, WHITE)
    c.save("home/controlPanel/MenuInfo")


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


def window_buttons():
    def sprite(name, glyph, frames=4, w=24, h=24):
        c = Canvas(w * frames, h)
        backs = ((0, 0, 0, 0), (70, 90, 80, 255), (30, 120, 80, 255), (0, 0, 0, 0))
        for i in range(frames):
            c.rect(i * w, 0, i * w + w, h, backs[i])
            glyph(c, i * w)
        c.save(name)

    sprite("home/Header/mini", lambda c, o: c.rect(o + 6, 15, o + 18, 17, WHITE))
    sprite("home/Header/max", lambda c, o: c.frame(o + 6, 6, o + 18, 18, WHITE))
    sprite("home/Header/restore", lambda c, o: [c.frame(o + 9, 5, o + 19, 15, WHITE), c.frame(o + 5, 9, o + 15, 19, WHITE)])
    sprite("home/Header/close", lambda c, o: [c.line(o + 7, 7, o + 16, 16, WHITE), c.line(o + 16, 7, o + 7, 16, WHITE)])
    sprite("home/Header/userSwitch", lambda c, o: [c.disc(o + 12, 8, 4, WHITE), c.rect(o + 6, 14, o + 18, 19, WHITE)])
    sprite("home/Header/view", lambda c, o: [c.frame(o + 5, 5, o + 12, 12, WHITE), c.frame(o + 13, 5, o + 20, 12, WHITE),
                                             c.frame(o + 5, 13, o + 12, 20, WHITE), c.frame(o + 13, 13, o + 20, 20, WHITE)])
    sprite("home/Header/player", lambda c, o: [c.line(o + 8, 6 + i, o + 8 + i, 12, WHITE) for i in range(7)] +
           [c.line(o + 8, 18 - i, o + 8 + i, 12, WHITE) for i in range(7)])
    sprite("home/Header/Upgrade", lambda c, o: [c.rect(o + 11, 8, o + 14, 19, WHITE)] +
           [c.line(o + 12 - i, 5 + i, o + 12 + i, 5 + i, WHITE) for i in range(5)])
    sprite("home/Header/tab_dropdown", lambda c, o: [c.line(o + 6 + i, 26 + i, o + 18 - i, 26 + i, WHITE) for i in range(6)],
           frames=3, w=24, h=56)
    sprite("home/Header/TabClose", lambda c, o: [c.line(o + 4, 4, o + 11, 11, WHITE), c.line(o + 11, 4, o + 4, 11, WHITE)],
           frames=3, w=16, h=16)
    sprite("common/Add", lambda c, o: [c.rect(o + 9, 4, o + 11, 16, WHITE), c.rect(o + 4, 9, o + 16, 11, WHITE)],
           frames=3, w=20, h=20)


# Tab icons of the pages, idle and current ("_on"), with the page's number.
TAB_ICONS = [
    ("HomeTab", "0"), ("MainViewTab", "1"), ("RemotePBTab", "2"), ("LocalPBTab", "3"), ("LogTab", "4"),
    ("FileTab", "5"), ("HumanTab", "6"), ("DeviceTab", "7"), ("AlarmConfigTab", "8"), ("CruiseTab", "9"),
    ("AccountTab", "10"), ("RecordTab", "11"), ("SystemTab", "12"), ("IntelligentTab", "13"), ("MapTab", "14"),
    ("AI_Search", "15"), ("Attendance", "16"), ("Repeat_Visitors", "17"), ("FaceTab", "18"),
    ("Data_Analysis", "19"), ("TopologyTab", "21"), ("MapViewTab", "22"), ("AlarmTab", "23"),
]


def tab_icons():
    for name, label in TAB_ICONS:
        for suffix, colour in (("", (129, 147, 163, 255)), ("_on", WHITE)):
            c = Canvas(30, 26)
            c.frame(1, 1, 29, 25, colour)
            if name == "HomeTab":
                for i in range(8):
                    c.line(15 - i * 3 // 2, 5 + i, 15 + i * 3 // 2, 5 + i, colour)
                c.rect(9, 13, 21, 22, colour)
            else:
                text(c, 15 - (len(label) * 8 - 2) // 2, 8, label, 2, colour)
            c.save("home/Header/" + name + suffix)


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
    tiles()
    title_bar()
    window_buttons()
    tab_icons()
    write_qrc()
