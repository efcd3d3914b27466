#!/usr/bin/env python3
"""Writes tests/data/imaging/VectorTextMai2027.png, the picture the vector text rendering is compared with.

The picture is made without the code under test: the glyphs are rasterized by FreeType's own
antialiasing rasterizer through Pillow (Debian: apt-get install python3-pil; run it with the
system's /usr/bin/python3), and the placement is computed here from the font's tables:

- text "Mai 2027" in Liberation Sans (the file fontconfig picks), em height 48 pixels, no kerning;
- each character advances the pen by its advance width rounded to whole pixels;
- the canvas holds the laid-out text's bounds: one pixel above the line to one pixel below the line
  height (winAscent + winDescent of the OS/2 table, each rounded), one pixel left of the first pen
  position to one pixel right of the last glyph's right edge plus its positive left side bearing;
  so the pen starts at x = 1 and the baseline lies at y = 1 + ascent;
- the glyphs' coverage becomes the alpha of the fill colour #202080; uncovered pixels stay 0.

The outlines drawn by the code under test are unhinted, but Pillow always lets FreeType hint, which
at 48 pixels moves horizontal edges by up to half a pixel. So the coverage is rendered at 16 times
the size (where hinting moves an edge by at most 1/32 of a final pixel) and reduced by averaging
each 16 x 16 block: the exact area each glyph covers in each pixel, to 1/256.
"""
import math
import os
import struct
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFont

TEXT = "Mai 2027"
FAMILY = "Liberation Sans"
EM_PIXELS = 48
SUPERSAMPLING = 16
FILL = (0x20, 0x20, 0x80)
OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "imaging",
                                    "VectorTextMai2027.png"))


class Font:
    """The few tables of a TrueType file that the placement needs."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        count = struct.unpack_from(">H", self.data, 4)[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack_from(">4sIII", self.data, 12 + 16 * i)
            self.tables[tag.decode("latin-1")] = (offset, length)
        head = self.tables["head"][0]
        self.units_per_em = struct.unpack_from(">H", self.data, head + 18)[0]
        self.long_loca = struct.unpack_from(">h", self.data, head + 50)[0] == 1
        os2 = self.tables["OS/2"][0]
        self.win_ascent, self.win_descent = struct.unpack_from(">HH", self.data, os2 + 74)
        self.metric_count = struct.unpack_from(">H", self.data, self.tables["hhea"][0] + 34)[0]

    def glyph_index(self, char):
        """Glyph of a character through the Windows Unicode (format 4) character map."""
        cmap = self.tables["cmap"][0]
        for i in range(struct.unpack_from(">H", self.data, cmap + 2)[0]):
            platform, encoding, offset = struct.unpack_from(">HHI", self.data, cmap + 4 + 8 * i)
            sub = cmap + offset
            if (platform, encoding) != (3, 1) or struct.unpack_from(">H", self.data, sub)[0] != 4:
                continue
            segments = struct.unpack_from(">H", self.data, sub + 6)[0] // 2
            ends = sub + 14
            starts = ends + 2 * segments + 2
            deltas = starts + 2 * segments
            ranges = deltas + 2 * segments
            code = ord(char)
            for s in range(segments):
                end, start = (struct.unpack_from(">H", self.data, a + 2 * s)[0] for a in (ends, starts))
                if start <= code <= end:
                    delta = struct.unpack_from(">h", self.data, deltas + 2 * s)[0]
                    range_offset = struct.unpack_from(">H", self.data, ranges + 2 * s)[0]
                    if range_offset == 0:
                        return (code + delta) & 0xFFFF
                    at = ranges + 2 * s + range_offset + 2 * (code - start)
                    glyph = struct.unpack_from(">H", self.data, at)[0]
                    return (glyph + delta) & 0xFFFF if glyph else 0
            return 0
        raise SystemExit("no Unicode character map")

    def advance(self, glyph):
        hmtx = self.tables["hmtx"][0]
        return struct.unpack_from(">H", self.data, hmtx + 4 * min(glyph, self.metric_count - 1))[0]

    def box(self, glyph):
        """(xMin, xMax) of the glyph's outline in font units; None for a glyph without outline."""
        loca = self.tables["loca"][0]
        if self.long_loca:
            start, end = struct.unpack_from(">II", self.data, loca + 4 * glyph)
        else:
            start, end = (2 * v for v in struct.unpack_from(">HH", self.data, loca + 2 * glyph))
        if start == end:
            return None
        x_min, _, x_max, _ = struct.unpack_from(">hhhh", self.data, self.tables["glyf"][0] + start + 2)
        return x_min, x_max


def main():
    path = subprocess.run(["fc-match", "-f", "%{file}", FAMILY], check=True, capture_output=True,
                          text=True).stdout
    font = Font(path)
    scale = EM_PIXELS / font.units_per_em
    ascent = round(font.win_ascent * scale)
    line_height = ascent + round(font.win_descent * scale)

    pens, pen = [], 0
    right = 0.0
    for char in TEXT:
        glyph = font.glyph_index(char)
        box = font.box(glyph)
        if box is not None:
            if not pens and box[0] < 0:
                pen -= math.floor(box[0] * scale)  # a first glyph reaching left of the pen moves right
            right = max(right, pen + box[1] * scale + max(math.floor(box[0] * scale), 0) + 1)
        pens.append(pen)
        pen += round(font.advance(glyph) * scale)

    width = math.ceil(right) + 1
    height = line_height + 2
    n = SUPERSAMPLING
    large = Image.new("L", (width * n, height * n), 0)
    draw = ImageDraw.Draw(large)
    pillow_font = ImageFont.truetype(path, EM_PIXELS * n)
    for char, x in zip(TEXT, pens):
        draw.text(((1 + x) * n, (1 + ascent) * n), char, fill=255, font=pillow_font, anchor="ls")
    coverage = large.resize((width, height), Image.BOX)
    # A pixel no glyph covers stays 0 altogether, as on a cleared bitmap.
    covered = coverage.point(lambda a: 255 if a else 0)
    channels = [Image.new("L", (width, height), 0) for _ in FILL]
    for channel, value in zip(channels, FILL):
        channel.paste(value, mask=covered)
    picture = Image.merge("RGBA", channels + [coverage])
    picture.save(OUT)
    print(f"{OUT}: {width} x {height}, pens {pens}, baseline {1 + ascent}", file=sys.stderr)


if __name__ == "__main__":
    main()
