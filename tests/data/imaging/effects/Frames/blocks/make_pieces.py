#!/usr/bin/env python3
"""Writes the solid-colour frame pieces of this test frame as 8-bit RGBA PNG files."""
import struct
import zlib

PIECES = {  # name: (width, height, (r, g, b))
    "lt.png": (4, 3, (255, 0, 0)),
    "t.png": (5, 3, (0, 255, 0)),
    "rt.png": (4, 3, (0, 0, 255)),
    "r.png": (2, 4, (255, 255, 0)),
    "rb.png": (4, 3, (255, 0, 255)),
    "b.png": (5, 3, (0, 255, 255)),
    "lb.png": (4, 3, (128, 0, 0)),
    "l.png": (2, 4, (0, 128, 0)),
    "llt.png": (1, 3, (0, 0, 128)),
    "rrt.png": (1, 3, (128, 128, 0)),
    "content.png": (3, 3, (128, 0, 128)),
    "t_alt.png": (5, 3, (255, 128, 0)),
}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, rgb):
    row = b"\x00" + bytes(rgb + (255,)) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


for name, (w, h, colour) in PIECES.items():
    with open(name, "wb") as f:
        f.write(png(w, h, colour))
