#!/usr/bin/env python3
"""Writes mask.png, the mask picture of the effects benchmark: 480 x 270 (the 16:9 of the pictures it
masks), opaque grey levels, white inside an ellipse that fills the picture, falling off to black
over its outer tenth. Run it from this folder."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 480, 270


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def level(x, y):
    u = (x + 0.5 - WIDTH / 2) / (WIDTH / 2)
    v = (y + 0.5 - HEIGHT / 2) / (HEIGHT / 2)
    d = (u * u + v * v) ** 0.5
    return max(0, min(255, round((1 - d) / 0.1 * 255)))


def main():
    rows = b""
    for y in range(HEIGHT):
        row = b"\x00"
        for x in range(WIDTH):
            g = level(x, y)
            row += bytes((g, g, g, 255))
        rows += row
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(os.path.join(HERE, "mask.png"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
