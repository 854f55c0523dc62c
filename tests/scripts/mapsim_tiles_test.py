#!/usr/bin/env python3
"""The map simulator's tiles: the pictures of its per-pixel rule, byte for
byte, for tiles of several zoom levels and places (negative ones too)."""
import importlib.util
import os
import struct
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SPEC = importlib.util.spec_from_file_location(
    "mapsim", os.path.join(HERE, "..", "..", "tools", "mapsim", "mapsim.py"))
mapsim = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(mapsim)


def decoded(png):
    """Width, height and the unfiltered rows of an RGB PNG."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, size = 8, b"", None
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        data = png[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", png[pos + 8 + length:pos + 12 + length])[0]
        assert crc == zlib.crc32(kind + data) & 0xFFFFFFFF, kind
        if kind == b"IHDR":
            size = struct.unpack(">IIBBBBB", data)
        elif kind == b"IDAT":
            idat += data
        pos += 12 + length
    return size, zlib.decompress(idat)


class TileTest(unittest.TestCase):
    def test_every_pixel_follows_the_rule(self):
        for key in [(0, 0, 0), (3, 5, -2), (12, 3371, 1552), (18, -215000, 99000), (7, 39, 41)]:
            with self.subTest(tile=key):
                z, x, y = key
                base = (232 - (x * 37 % 40), 236 - (y * 53 % 40), 220 + (z * 7 % 30))
                size, raw = decoded(mapsim.tile(z, x, y))
                self.assertEqual(size, (256, 256, 8, 2, 0, 0, 0))
                want = bytearray()
                for py in range(256):
                    want.append(0)
                    for px in range(256):
                        want.extend(mapsim.tile_pixel(base, px, py))
                self.assertEqual(raw, bytes(want))

    def test_the_rule_draws_grid_edge_and_tint(self):
        base = (1, 2, 3)
        cases = [((0, 100), mapsim.GRID), ((100, 64), mapsim.GRID), ((1, 100), mapsim.EDGE),
                 ((100, 1), mapsim.EDGE), ((2, 2), base), ((255, 255), base)]
        for (px, py), colour in cases:
            with self.subTest(pixel=(px, py)):
                self.assertEqual(mapsim.tile_pixel(base, px, py), colour)


if __name__ == "__main__":
    unittest.main()
