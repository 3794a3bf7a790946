#!/usr/bin/env python3
"""BMP files made by real encoders for the reader's tests, and a pixel dump.

  bmp_fixtures.py make FOLDER   writes pattern.png and, from it, p24.bmp and
                                p32.bmp (Pillow) and m565.bmp, m555.bmp and
                                m32.bmp (ImageMagick's convert, bit fields)
  bmp_fixtures.py dump FILE     prints "W H" and then one RRGGBB per pixel,
                                row by row from the top, as Pillow reads FILE

The pattern is the one the tests compute: every component a multiple of 8, so
no encoder's rounding to 5 bits can differ from another's.
"""

import os
import shutil
import subprocess
import sys

from PIL import Image

W, H = 5, 3


def colour(x, y):
    return ((x * 48 + 8) & 0xF8, (y * 64 + x * 16) & 0xF8, (255 - x * 40) & 0xF8)


def convert_program():
    return "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else shutil.which("convert")


def make(folder):
    image = Image.new("RGB", (W, H))
    for y in range(H):
        for x in range(W):
            image.putpixel((x, y), colour(x, y))
    png = os.path.join(folder, "pattern.png")
    image.save(png)
    image.save(os.path.join(folder, "p24.bmp"))
    image.convert("RGBA").save(os.path.join(folder, "p32.bmp"))
    convert = convert_program()
    for name, options in (("m565.bmp", ["-define", "bmp:subtype=RGB565"]),
                          ("m555.bmp", ["-define", "bmp:subtype=RGB555"]),
                          ("m32.bmp", ["-alpha", "on"])):
        subprocess.run([convert, png] + options + [os.path.join(folder, name)], check=True)


def dump(path):
    image = Image.open(path).convert("RGB")
    print(image.width, image.height)
    for y in range(image.height):
        print(" ".join("%02X%02X%02X" % image.getpixel((x, y)) for x in range(image.width)))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "dump":
        dump(sys.argv[2])
    else:
        sys.exit(__doc__)
