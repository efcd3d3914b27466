#!/usr/bin/python3
"""Writes the small picture fixtures of the codec tests and their reference pixels.

Each picture <name>.<ext> gets <name>.pam: its pixels as decoded by Pillow (an independent decoder),
converted to 8-bit RGBA, in the PAM format (P7, TUPLTYPE RGB_ALPHA). Where Pillow reads a form
differently from the format's definition (32-bit BMP alpha), the reference is the pixels written.
BMP forms Pillow cannot write (16-bit bit fields, RLE, OS/2 header, top-down) are written here byte by
byte, with their reference pixels computed from the definition.

TIFF layouts Pillow cannot write (planar, tiled, 16 bits) and the PNM forms it does not write (plain
ones, 16-bit colour, odd maxvals) are written here byte by byte; their references are still Pillow's
reading, checked against the samples written. Pillow reads 16-bit grey at 16 bits: the reference
takes the high byte for TIFF (as Pillow does for 16-bit colour) and scales maxval to 255 for PNM.

Needs python3-pil (Debian). Run from anywhere: /usr/bin/python3 tests/data/codecs/make_fixtures.py
"""
import io
import os
import struct
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 19, 13  # odd sizes: row padding and partial 8x8 blocks get exercised


def pattern(alpha=False):
    im = Image.new("RGBA", (W, H))
    for y in range(H):
        for x in range(W):
            r = (x * 255) // (W - 1)
            g = (y * 255) // (H - 1)
            b = ((x * 7 + y * 13) * 11) % 256
            a = 255
            if alpha:
                a = (255, 200, 128, 0)[(x // 3 + y // 2) % 4]
            im.putpixel((x, y), (r, g, b, a))
    return im


def smooth():
    # A smooth picture, so JPEG's error stays small and the comparison is meaningful.
    im = Image.new("RGB", (W * 2, H * 2))
    for y in range(im.height):
        for x in range(im.width):
            im.putpixel((x, y), (x * 6, y * 9, 128 + (x - y) * 2))
    return im


def write_pam(path, im):
    im = im.convert("RGBA")
    header = f"P7\nWIDTH {im.width}\nHEIGHT {im.height}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
    with open(path, "wb") as f:
        f.write(header.encode("ascii"))
        f.write(im.tobytes())


def save(name, im, fmt, reference=None, **options):
    path = os.path.join(HERE, name)
    im.save(path, fmt, **options)
    ref = reference if reference is not None else Image.open(path).convert("RGBA")
    write_pam(os.path.splitext(path)[0] + ".pam", ref)


def write_raw(name, data, reference):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    write_pam(os.path.join(HERE, os.path.splitext(name)[0] + ".pam"), reference)


def bmp_file(info, palette, pixels):
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


def info40(width, height, bits, compression=0, image_size=0, colors=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, image_size, 2835, 2835, colors, 0)


def bmp_565():
    # 16 bits, BI_BITFIELDS 5-6-5, bottom-up. Reference: channels widened by repeating their bits.
    src = pattern().convert("RGB")
    rows, ref = [], Image.new("RGB", (W, H))
    for y in range(H):
        row = b""
        for x in range(W):
            r, g, b = src.getpixel((x, y))
            r5, g6, b5 = r >> 3, g >> 2, b >> 3
            row += struct.pack("<H", r5 << 11 | g6 << 5 | b5)
            ref.putpixel((x, y), ((r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2)))
        rows.append(row + b"\0" * ((-len(row)) % 4))
    data = b"".join(reversed(rows))
    info = info40(W, H, 16, 3, len(data)) + struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    write_raw("bmp16_565.bmp", bmp_file(info, b"", data), ref)


def bmp_top_down_24():
    src = pattern().convert("RGB")
    rows = []
    for y in range(H):
        row = b"".join(bytes((b, g, r)) for r, g, b in (src.getpixel((x, y)) for x in range(W)))
        rows.append(row + b"\0" * ((-len(row)) % 4))
    data = b"".join(rows)
    write_raw("bmp24_topdown.bmp", bmp_file(info40(W, -H, 24, 0, len(data)), b"", data), src)


def bmp_rle8():
    # Runs, an absolute run, end of line codes and a delta skip; skipped pixels take colour 0.
    palette = [(0, 0, 0), (255, 0, 0), (0, 128, 255), (10, 200, 30), (250, 250, 250)]
    width, height = 10, 4
    idx = [[0] * width for _ in range(height)]  # top-down indices of the reference
    lines = []
    # stored bottom row (y = height-1) first
    lines.append(bytes([10, 1, 0, 0]))                                  # 10 x index 1
    lines.append(bytes([3, 2, 0, 5, 3, 4, 3, 4, 3, 0, 2, 4, 0, 0]))     # 3 x 2, absolute 3 4 3 4 3, 2 x 4
    lines.append(bytes([4, 3, 0, 2, 3, 1]))                             # 4 x 3, then delta (3 right, 1 up)
    lines.append(bytes([2, 4, 0, 1]))                                   # at x=7 of the top row: 2 x 4, end
    idx[3] = [1] * 10
    idx[2] = [2, 2, 2, 3, 4, 3, 4, 3, 4, 4]
    idx[1] = [3, 3, 3, 3, 0, 0, 0, 0, 0, 0]
    idx[0] = [0, 0, 0, 0, 0, 0, 0, 4, 4, 0]
    data = b"".join(lines)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette) + b"\0" * 4 * (256 - len(palette))
    ref = Image.new("RGB", (width, height))
    for y in range(height):
        for x in range(width):
            ref.putpixel((x, y), palette[idx[y][x]])
    write_raw("bmp8_rle.bmp", bmp_file(info40(width, height, 8, 1, len(data), 256), pal, data), ref)


def bmp_os2():
    # BITMAPCOREHEADER (12 bytes), 4 bits, 3-byte palette entries.
    palette = [(i * 16, 255 - i * 16, (i * 40) % 256) for i in range(16)]
    width, height = 7, 3
    rows, ref = [], Image.new("RGB", (width, height))
    for y in range(height):
        nibbles = [(x + y * 3) % 16 for x in range(width)]
        for x, n in enumerate(nibbles):
            ref.putpixel((x, y), palette[n])
        nibbles.append(0)
        row = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, width + 1, 2))
        rows.append(row + b"\0" * ((-len(row)) % 4))
    data = b"".join(reversed(rows))
    info = struct.pack("<IHHHH", 12, width, height, 1, 4)
    pal = b"".join(bytes((b, g, r)) for r, g, b in palette)
    write_raw("bmp4_os2.bmp", bmp_file(info, pal, data), ref)


def psd(name, compressed):
    # Photoshop file of 3 channels, 8 bits, RGB mode, no colour table, resources or layers; the
    # composite image planar, raw or PackBits-coded (one literal packet per row). Pillow reads it back.
    src = pattern().convert("RGB")
    planes = [[bytes(src.getpixel((x, y))[c] for x in range(W)) for y in range(H)] for c in range(3)]
    header = b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, H, W, 8, 3) + struct.pack(">III", 0, 0, 0)
    if compressed:
        rows = [bytes([W - 1]) + row for plane in planes for row in plane]
        body = struct.pack(">H", 1) + b"".join(struct.pack(">H", len(r)) for r in rows) + b"".join(rows)
    else:
        body = struct.pack(">H", 0) + b"".join(row for plane in planes for row in plane)
    path = os.path.join(HERE, name)
    with open(path, "wb") as f:
        f.write(header + body)
    write_pam(os.path.splitext(path)[0] + ".pam", Image.open(path).convert("RGBA"))


def packbits(data):
    # PackBits: a run of 3 to 128 equal bytes as 257 - n and the byte, else up to 128 bytes as n - 1
    # and the bytes.
    out, i = bytearray(), 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 128 and data[i + run] == data[i]:
            run += 1
        if run >= 3:
            out += bytes([257 - run, data[i]])
            i += run
            continue
        j = i
        while j < len(data) and j - i < 128 and not (j + 2 < len(data) and data[j] == data[j + 1] == data[j + 2]):
            j += 1
        out += bytes([j - i - 1]) + data[i:j]
        i = j
    return bytes(out)


def psd_rle16(name):
    # Photoshop file of 3 channels, 16 bits, RGB mode, no colour table, resources or layers, of odd
    # height; the composite image PackBits-coded, each row of two-byte samples packed on its own: a
    # run (the first 4 samples of a row are one value whose two bytes are equal), then literals.
    # Pillow does not read 16-bit Photoshop files: the reference is the high byte of each sample
    # written, what an 8-bit picture keeps of a 16-bit sample (as of raw 16-bit data).
    def value(x, y, c):
        return ((y * 40 + c * 80) & 0xFF) * 257 if x < 4 else sample16(x, y, c)

    rows = [b"".join(struct.pack(">H", value(x, y, c)) for x in range(W)) for c in range(3) for y in range(H)]
    packed = [packbits(row) for row in rows]
    header = b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, H, W, 16, 3) + struct.pack(">III", 0, 0, 0)
    body = struct.pack(">H", 1) + b"".join(struct.pack(">H", len(r)) for r in packed) + b"".join(packed)
    ref = Image.new("RGBA", (W, H))
    for y in range(H):
        for x in range(W):
            ref.putpixel((x, y), tuple(value(x, y, c) >> 8 for c in range(3)) + (255,))
    write_raw(name, header + body, ref)


# 16-bit samples whose low byte matters: rounding and taking the high byte give different answers.
def sample16(x, y, c):
    return ((x * 3449 + y * 1987 + c * 7919) * 13 + 0x80) % 65536


# Alpha values that show a premultiplying reader's loss: 1 and 2 leave almost no colour behind.
LOW_ALPHAS = (255, 1, 128, 0, 2, 254, 40)


def low_alpha_pattern():
    im = pattern()
    for y in range(H):
        for x in range(W):
            r, g, b, _ = im.getpixel((x, y))
            im.putpixel((x, y), (r, g, b, LOW_ALPHAS[(x + 2 * y) % len(LOW_ALPHAS)]))
    return im


def tiff_file(width, height, samples, bits, photometric, extra=(), planar=False, tile=None, rows_per_strip=None,
              deflate=False, big_endian=False):
    """A TIFF file of samples[y][x] = tuple of per-pixel samples, in strips or tiles."""
    e = ">" if big_endian else "<"
    spp = len(samples[0][0])
    fmt = e + ("B" if bits == 8 else "H")

    def pack(values):
        return b"".join(struct.pack(fmt, v) for v in values)

    planes = list(range(spp)) if planar else [None]
    blocks = []
    for plane in planes:
        chans = [plane] if planar else list(range(spp))
        if tile:
            tw, tl = tile
            for ty in range(0, height, tl):
                for tx in range(0, width, tw):
                    vals = []
                    for y in range(ty, ty + tl):
                        for x in range(tx, tx + tw):
                            inside = x < width and y < height
                            vals += [samples[y][x][c] if inside else 0 for c in chans]
                    blocks.append(pack(vals))
        else:
            for sy in range(0, height, rows_per_strip):
                vals = [samples[y][x][c] for y in range(sy, min(height, sy + rows_per_strip)) for x in range(width)
                        for c in chans]
                blocks.append(pack(vals))
    if deflate:
        blocks = [zlib.compress(b) for b in blocks]
    data, offsets = b"", []
    for b in blocks:
        offsets.append(8 + len(data))
        data += b + b"\0" * (len(b) % 2)
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [bits] * spp), (259, 3, [8 if deflate else 1]),
               (262, 3, [photometric]), (277, 3, [spp]), (284, 3, [2 if planar else 1])]
    if tile:
        entries += [(322, 4, [tile[0]]), (323, 4, [tile[1]]), (324, 4, offsets), (325, 4, [len(b) for b in blocks])]
    else:
        entries += [(273, 4, offsets), (278, 4, [rows_per_strip]), (279, 4, [len(b) for b in blocks])]
    if extra:
        entries.append((338, 3, list(extra)))
    entries.sort()
    ifd_at = 8 + len(data)
    out_of_line = ifd_at + 2 + 12 * len(entries) + 4
    ifd, tail = struct.pack(e + "H", len(entries)), b""
    for tag, typ, values in entries:
        f = e + ("H" if typ == 3 else "I")
        raw = b"".join(struct.pack(f, v) for v in values)
        if len(raw) <= 4:
            ifd += struct.pack(e + "HHI", tag, typ, len(values))[:8] + raw + b"\0" * (4 - len(raw))
        else:
            ifd += struct.pack(e + "HHII", tag, typ, len(values), out_of_line + len(tail))
            tail += raw
    ifd += struct.pack(e + "I", 0)
    return (b"MM\0*" if big_endian else b"II*\0") + struct.pack(e + "I", ifd_at) + data + ifd + tail


def pillow_reference(path, expected):
    """Pillow's reading of path as 8-bit RGBA, checked against the pixels the file was written to hold."""
    im = Image.open(path)
    if im.mode.startswith("I;16"):  # 16-bit grey: its high byte, as Pillow reads 16-bit colour
        grey = [v >> 8 for v in im.getdata()]
        im = Image.new("L", im.size)
        im.putdata(grey)
    ref = im.convert("RGBA")
    assert list(ref.getdata()) == [p for row in expected for p in row], path
    return ref


def tiff_handmade(name, bits, grey, alpha, **layout):
    """A hand-written TIFF of the pattern (16-bit samples from sample16), unassociated alpha if asked."""
    base = low_alpha_pattern()
    samples, expected = [], []
    for y in range(H):
        row_s, row_e = [], []
        for x in range(W):
            r, g, b, a = base.getpixel((x, y))
            colour = [r] if grey else [r, g, b]
            s = colour + ([a] if alpha else [])
            if bits == 16:
                s = [sample16(x, y, c) for c in range(len(s) - (1 if alpha else 0))] + \
                    ([min(65535, a * 257 + (x % 2) * 0x7F)] if alpha else [])
            row_s.append(tuple(s))
            v = [c >> 8 for c in s] if bits == 16 else s
            rgb = (v[0], v[0], v[0]) if grey else tuple(v[:3])
            row_e.append(rgb + ((v[-1],) if alpha else (255,)))
        samples.append(row_s)
        expected.append(row_e)
    extra = (2,) if alpha else ()
    path = os.path.join(HERE, name)
    with open(path, "wb") as f:
        f.write(tiff_file(W, H, samples, bits, 1 if grey else 2, extra, **layout))
    write_pam(os.path.splitext(path)[0] + ".pam", pillow_reference(path, expected))


def tiff_associated():
    """RGBA with associated (premultiplied) alpha, 8 bits. Pillow divides back rounding down."""
    base = low_alpha_pattern()
    samples, expected = [], []
    for y in range(H):
        row_s, row_e = [], []
        for x in range(W):
            r, g, b, a = base.getpixel((x, y))
            pre = [(c * a + 127) // 255 for c in (r, g, b)]
            row_s.append(tuple(pre + [a]))
            back = pre if a in (0, 255) else [min(255, c * 255 // a) for c in pre]
            row_e.append(tuple(back + [a]))
        samples.append(row_s)
        expected.append(row_e)
    path = os.path.join(HERE, "tiff_rgba_associated.tif")
    with open(path, "wb") as f:
        f.write(tiff_file(W, H, samples, 8, 2, (1,), rows_per_strip=3, deflate=True))
    write_pam(os.path.splitext(path)[0] + ".pam", pillow_reference(path, expected))


def tiff_fixtures():
    save("tiff_rgba_lzw.tif", low_alpha_pattern(), "TIFF", compression="tiff_lzw")
    save("tiff_grey_alpha.tif", low_alpha_pattern().convert("LA"), "TIFF", compression="tiff_adobe_deflate")
    tiff_handmade("tiff_rgba_planar_tiled.tif", 8, False, True, planar=True, tile=(16, 16), deflate=True)
    tiff_handmade("tiff_rgba16_planar.tif", 16, False, True, planar=True, rows_per_strip=4, deflate=True,
                  big_endian=True)
    tiff_handmade("tiff_rgb16_tiled.tif", 16, False, False, tile=(16, 16))
    tiff_handmade("tiff_grey16.tif", 16, True, False, rows_per_strip=5, deflate=True)
    tiff_associated()


def scaled(v, maxval):
    return (v * 255 + maxval // 2) // maxval


def pnm_handmade(name, header, body, expected):
    path = os.path.join(HERE, name)
    with open(path, "wb") as f:
        f.write(header + body)
    write_pam(os.path.splitext(path)[0] + ".pam", pillow_reference(path, expected))


def pnm_fixtures():
    # 16-bit grey as Pillow writes it (P5, maxval 65535).
    grey16 = Image.new("I", (W, H))
    grey16.putdata([sample16(x, y, 0) for y in range(H) for x in range(W)])
    path = os.path.join(HERE, "pgm_grey16.pgm")
    grey16.save(path, "PPM")
    back = Image.open(path)
    assert back.mode == "I" and list(back.getdata()) == list(grey16.getdata())
    ref = Image.new("L", (W, H))
    ref.putdata([scaled(v, 65535) for v in back.getdata()])
    write_pam(os.path.splitext(path)[0] + ".pam", ref)

    # Raw colour of 16 bits at full and at an odd maxval (odd: no sample scales to exactly .5).
    for name, maxval in (("ppm_rgb16.ppm", 65535), ("ppm_rgb16_999.ppm", 999)):
        vals = [[tuple(sample16(x, y, c) % (maxval + 1) for c in range(3)) for x in range(W)] for y in range(H)]
        body = b"".join(struct.pack(">HHH", *p) for row in vals for p in row)
        expected = [[tuple(scaled(v, maxval) for v in p) + (255,) for p in row] for row in vals]
        pnm_handmade(name, b"P6\n# sixteen bits\n%d %d\n%d\n" % (W, H, maxval), body, expected)

    # Raw colour of 8 bits at maxval 7, comments between the header's numbers.
    vals = [[tuple((x + y * c) % 8 for c in range(3)) for x in range(W)] for y in range(H)]
    pnm_handmade("ppm_maxval7.ppm", b"P6 %d #width\n%d\t7\r" % (W, H), bytes(v for row in vals for p in row for v in p),
                 [[tuple(scaled(v, 7) for v in p) + (255,) for p in row] for row in vals])

    # Plain grey (maxval 15) and colour, numbers spread over lines of any length, a comment among them.
    vals = [[(x * 3 + y) % 16 for x in range(W)] for y in range(H)]
    text = "P2\n%d %d\n15\n" % (W, H)
    for y, row in enumerate(vals):
        text += "  ".join(str(v) for v in row) + ("\n# a comment\n" if y == 3 else "\r\n" if y % 2 else "\t")
    pnm_handmade("pgm_plain.pgm", text.encode(), b"", [[(scaled(v, 15),) * 3 + (255,) for v in row] for row in vals])
    vals = [[((x * 13) % 256, (y * 19) % 256, (x * y) % 256) for x in range(W)] for y in range(H)]
    text = "P3 %d %d 255\n" % (W, H) + "\n".join(" ".join("%d %d %d" % p for p in row) for row in vals) + "\n"
    pnm_handmade("ppm_plain.ppm", text.encode(), b"", [[p + (255,) for p in row] for row in vals])

    # Bitmaps: raw as Pillow writes it (rows of 19 pixels padded to 3 bytes), plain without spaces.
    bits = [[(x * x + y * 3) % 5 < 2 for x in range(W)] for y in range(H)]
    bw = [[(0, 0, 0, 255) if b else (255, 255, 255, 255) for b in row] for row in bits]
    bitmap = Image.new("1", (W, H))
    bitmap.putdata([0 if b else 255 for row in bits for b in row])
    bitmap.save(os.path.join(HERE, "pbm_raw.pnm"), "PPM")
    write_pam(os.path.join(HERE, "pbm_raw.pam"), pillow_reference(os.path.join(HERE, "pbm_raw.pnm"), bw))
    text = "P1\n# plain\n%d %d\n" % (W, H) + "\n".join("".join("1" if b else "0" for b in row) for row in bits)
    pnm_handmade("pbm_plain.pnm", text.encode(), b"", bw)


def main():
    rgba, rgb = pattern(alpha=True), pattern().convert("RGB")
    pal = rgb.quantize(16)
    pal_t = pal.copy()
    pal_t.info["transparency"] = 3

    save("png_rgba8.png", rgba, "PNG")
    save("png_rgb8.png", rgb, "PNG")
    save("png_palette_trns.png", pal_t, "PNG", transparency=3)
    save("png_grey1.png", rgb.convert("1"), "PNG")
    # Pillow clips 16-bit grey to 255 when converting; the reference is the 8-bit grey written (v * 257).
    grey = rgb.convert("L")
    save("png_grey16.png", grey.convert("I").point(lambda v: v * 257).convert("I;16"), "PNG", reference=grey)

    s = smooth()
    save("jpeg_baseline.jpg", s, "JPEG", quality=90)
    save("jpeg_progressive.jpg", s, "JPEG", quality=85, progressive=True)
    save("jpeg_grey.jpg", s.convert("L"), "JPEG", quality=90)
    save("jpeg_444.jpg", s, "JPEG", quality=95, subsampling=0)

    # CMYK as Adobe writes it (inverted); left half red (C 0, M 255, Y 255, K 0), right half K 128.
    # Pillow's own CMYK conversion is not the multiplicative one, so the test checks colours directly.
    cmyk = Image.new("CMYK", (16, 8), (0, 255, 255, 0))
    cmyk.paste((0, 0, 0, 128), (8, 0, 16, 8))
    cmyk.save(os.path.join(HERE, "jpeg_cmyk.jpg"), "JPEG", quality=95)

    save("tiff_rgb_raw.tif", rgb, "TIFF")
    save("tiff_rgb_lzw.tif", rgb, "TIFF", compression="tiff_lzw")
    save("tiff_rgba_deflate.tif", rgba, "TIFF", compression="tiff_adobe_deflate")
    save("tiff_palette.tif", pal, "TIFF")
    save("tiff_grey_packbits.tif", rgb.convert("L"), "TIFF", compression="packbits")
    save("tiff_bilevel_g4.tif", rgb.convert("1"), "TIFF", compression="group4")

    tall = pattern().convert("RGB").resize((W, 40)).quantize(32)
    save("gif_interlaced.gif", tall, "GIF", interlace=True)
    save("gif_transparent.gif", pal_t, "GIF", transparency=3, interlace=False)

    save("bmp24.bmp", rgb, "BMP")
    save("bmp8_palette.bmp", pal, "BMP")
    save("bmp1.bmp", rgb.convert("1"), "BMP")
    # Pillow writes RGBA as 32-bit BI_RGB with the alpha byte, but reads that form without alpha; the
    # written pixels are the reference.
    save("bmp32_alpha.bmp", rgba, "BMP", reference=rgba)
    bmp_565()
    bmp_top_down_24()
    bmp_rle8()
    bmp_os2()

    save("jp2_rgb.jp2", rgb, "JPEG2000", irreversible=False)
    save("jpc_grey.jpc", rgb.convert("L"), "JPEG2000", irreversible=False, no_jp2=True)

    save("tga_rle.tga", rgba, "TGA", compression="tga_rle")
    psd("psd_raw.psd", False)
    psd("psd_rle.psd", True)
    psd_rle16("psd_rle16.psd")
    save("ppm_rgb.ppm", rgb, "PPM")
    save("pgm_grey.pgm", rgb.convert("L"), "PPM")
    tiff_fixtures()
    pnm_fixtures()


if __name__ == "__main__":
    main()
