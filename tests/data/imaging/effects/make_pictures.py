#!/usr/bin/env python3
"""Writes the solid-colour test pictures of the effect tests as 8-bit RGBA PNG files: the pieces of
the test frame in Frames/blocks and the overlay pictures in Images."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

PIECES = {  # name in Frames/blocks: (width, height, (r, g, b))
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


IMAGES = {  # name in Images
    "red.png": (4, 2, (255, 0, 0)),
    "blue.png": (2, 2, (0, 0, 255)),
}

for folder, pictures in (("Frames/blocks", PIECES), ("Images", IMAGES)):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    for name, (w, h, colour) in pictures.items():
        with open(os.path.join(HERE, folder, name), "wb") as f:
            f.write(png(w, h, colour))
