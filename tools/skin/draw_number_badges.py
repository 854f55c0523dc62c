#!/usr/bin/env python3
"""Draws the row number badges of the skin ("common/1-b" to "common/10-b"):
a ring with the row's number inside, in the one-colour line style of the
skin's other small pictures. The digits are drawn as strokes, not set in a
font, so that the pictures look the same on every machine. Writes
number-1.svg ... number-10.svg into the skin's own drawings (src/core/skin/svg
by default); icons.map colours and sizes them at build time.

    tools/skin/draw_number_badges.py [OUTPUT_FOLDER]
"""
import os
import sys

# Each digit as a stroked path in a box 4 wide and 7 high (y down).
DIGITS = {
    '0': 'M2 0C0.8 0 0 1.4 0 3.5C0 5.6 0.8 7 2 7C3.2 7 4 5.6 4 3.5C4 1.4 3.2 0 2 0Z',
    '1': 'M0.9 1.5L2.6 0V7',
    '2': 'M0.2 1.7C0.3 0.6 1.1 0 2.1 0C3.2 0 3.9 0.7 3.9 1.8C3.9 3 3 3.8 0.2 7H4',
    '3': 'M0.3 0.8C0.8 0.3 1.4 0 2.1 0C3.1 0 3.8 0.7 3.8 1.7C3.8 2.8 3 3.4 1.7 3.4'
         'C3.1 3.4 4 4.1 4 5.2C4 6.3 3.1 7 2 7C1.2 7 0.5 6.7 0.1 6.2',
    '4': 'M3 7V0L0 4.8H4.2',
    '5': 'M3.8 0H0.8L0.4 3.3C0.9 2.9 1.5 2.7 2.1 2.7C3.3 2.7 4 3.6 4 4.8C4 6.2 3.1 7 2 7'
         'C1.2 7 0.6 6.7 0.1 6.2',
    '6': 'M3.6 0.4C3.2 0.1 2.7 0 2.2 0C0.9 0 0.1 1.5 0.1 3.8C0.1 5.9 0.9 7 2.1 7'
         'C3.3 7 4 6.1 4 4.9C4 3.7 3.3 2.9 2.1 2.9C1 2.9 0.3 3.6 0.1 4.4',
    '7': 'M0 0H4L1.4 7',
    '8': 'M2 3.4C0.9 3.4 0.3 2.8 0.3 1.8C0.3 0.7 1 0 2 0C3 0 3.7 0.7 3.7 1.8'
         'C3.7 2.8 3.1 3.4 2 3.4C0.8 3.4 0 4.1 0 5.2C0 6.3 0.8 7 2 7C3.2 7 4 6.3 4 5.2'
         'C4 4.1 3.2 3.4 2 3.4Z',
    '9': 'M0.4 6.6C0.8 6.9 1.3 7 1.8 7C3.1 7 3.9 5.5 3.9 3.2C3.9 1.1 3.1 0 1.9 0'
         'C0.7 0 0 0.9 0 2.1C0 3.3 0.7 4.1 1.9 4.1C3 4.1 3.7 3.4 3.9 2.6',
}
DIGIT_W, DIGIT_H, GAP = 4.0, 7.0, 1.2
SIZE = 16.0  # view box
RING_R, RING_STROKE = 7.1, 1.1
DIGIT_STROKE = 1.35  # in view box units, whatever the digits' scale


def badge(number):
    text = str(number)
    width = len(text) * DIGIT_W + (len(text) - 1) * GAP
    # One digit stands 7.4 units high; two shrink to fit inside the ring.
    scale = 7.4 / DIGIT_H if len(text) == 1 else 8.6 / width
    x0 = (SIZE - width * scale) / 2
    y0 = (SIZE - DIGIT_H * scale) / 2
    parts = []
    for i, d in enumerate(text):
        x = x0 + i * (DIGIT_W + GAP) * scale
        parts.append('  <path transform="translate(%.3f %.3f) scale(%.4f)" stroke-width="%.4f" d="%s"/>'
                     % (x, y0, scale, DIGIT_STROKE / scale, DIGITS[d]))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">\n'
            ' <!-- Row number %d: a ring with the number inside (drawn by tools/skin/draw_number_badges.py). -->\n'
            ' <g fill="none" stroke="#444444" stroke-linecap="round" stroke-linejoin="round">\n'
            '  <circle cx="8" cy="8" r="%.2f" stroke-width="%.2f"/>\n'
            '%s\n'
            ' </g>\n'
            '</svg>\n') % (number, RING_R, RING_STROKE, '\n'.join(parts))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'src', 'core', 'skin', 'svg')
    for n in range(1, 11):
        with open(os.path.join(out, 'number-%d.svg' % n), 'w') as f:
            f.write(badge(n))


if __name__ == '__main__':
    main()
