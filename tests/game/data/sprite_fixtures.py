#!/usr/bin/env python3
"""Writes the sprite fixtures of the game tests into FOLDER (default: beside
this script): 24-bit bottom-up BMP pictures and the metadata files the IDE's
resource builder writes beside them.

  walk.json, walk_00.bmp .. walk_02.bmp   three 8 x 6 frame pictures (red,
                                          green, blue), suffix 2, fps 12
  sheet.json, sheet.bmp                   one 8 x 24 sheet of four 8 x 6
                                          frames (red, green, blue, yellow)
                                          with a magenta colour key column
"""

import json
import os
import struct
import sys

RED, GREEN, BLUE, YELLOW, MAGENTA = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 0, 255)


def write_bmp(path, rows):
    """rows: lists of (r, g, b), from the top."""
    w, h = len(rows[0]), len(rows)
    pitch = (w * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        pixels += line + b"\0" * (pitch - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def solid(w, h, colour):
    return [[colour] * w for _ in range(h)]


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for n, colour in enumerate((RED, GREEN, BLUE)):
        write_bmp(os.path.join(folder, "walk_%02d.bmp" % n), solid(8, 6, colour))
    with open(os.path.join(folder, "walk.json"), "w") as f:
        # loop as a boolean is not an integer: the reader keeps looping on.
        json.dump({"frameWidth": 8, "frameHeight": 6, "totalFrames": 3, "fps": 12, "suffix": 2,
                   "loop": False, "name": "walk"}, f)
    sheet = []
    for colour in (RED, GREEN, BLUE, YELLOW):
        # The last column is the colour key: never drawn.
        sheet += [[colour] * 7 + [MAGENTA] for _ in range(6)]
    write_bmp(os.path.join(folder, "sheet.bmp"), sheet)
    with open(os.path.join(folder, "sheet.json"), "w") as f:
        json.dump({"frameWidth": 8, "frameHeight": 6, "totalFrames": 4, "sheet": 1, "fps": 10, "yoyo": 1,
                   "pivotX": 1, "colliderType": 2, "backgroundcolor": 0xFF00FF}, f)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
