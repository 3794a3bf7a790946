#!/usr/bin/env python3
"""Writes the GMAP files the grid-map tests read back (run from this folder)."""
import struct


def gmap(width, height, tw, th, cells, version=1, signature=b"GMAP"):
    return signature + struct.pack("<BHHBBB", version, width, height, tw, th, 0) + bytes(cells)


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


# Cell (c, r) of the pattern holds (7c + 3r) mod 256; one trailing byte is not read.
write("pattern.gmap", gmap(5, 3, 16, 8, [(7 * c + 3 * r) % 256 for r in range(3) for c in range(5)]) + b"\xAA")
write("short_cells.gmap", gmap(2, 2, 8, 8, []))
write("huge_claim.gmap", gmap(65535, 65535, 16, 16, [1, 2, 3]))
write("bad_signature.gmap", gmap(1, 1, 8, 8, [0], signature=b"GMAQ"))
write("version2.gmap", gmap(1, 1, 8, 8, [0], version=2))
write("zero_size.gmap", gmap(0, 4, 8, 8, []))
write("header_short.gmap", b"GMAP\x01\x02")
