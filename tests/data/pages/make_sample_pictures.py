#!/usr/bin/env python3
"""Writes the pictures the sample calendar tests put on their pages: three 192 x 128 colour pictures
as binary PPM files, each a landscape-like scene (sky gradient, a sun, hills) in its own palette, so
that a page shows at a glance which picture went where and how it was cropped."""
import math
import os

W, H = 192, 128
SCENES = {
    "sommer.ppm": ((90, 160, 230), (200, 230, 255), (250, 220, 60), (60, 150, 60)),
    "herbst.ppm": ((230, 150, 80), (255, 220, 170), (255, 250, 220), (150, 90, 40)),
    "winter.ppm": ((40, 50, 110), (120, 140, 200), (240, 240, 255), (230, 235, 245)),
}


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def scene(top, bottom, sun, hill):
    rows = []
    for y in range(H):
        row = bytearray()
        for x in range(W):
            colour = mix(top, bottom, y / (H - 1))
            if (x - 140) ** 2 + (y - 34) ** 2 <= 18 ** 2:
                colour = sun
            ground = 92 + 14 * math.sin(x / 23.0) + 6 * math.sin(x / 7.0)
            if y >= ground:
                colour = mix(hill, (0, 0, 0), min(0.5, (y - ground) / 80.0))
            row += bytes(colour)
        rows.append(bytes(row))
    return b"P6\n%d %d\n255\n" % (W, H) + b"".join(rows)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, colours in SCENES.items():
        with open(os.path.join(here, name), "wb") as out:
            out.write(scene(*colours))
