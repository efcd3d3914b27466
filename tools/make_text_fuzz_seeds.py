#!/usr/bin/env python3
"""Writes the seed corpus of the text-record fuzz target (fuzz/corpus/TextRecordsFuzz/).

Each seed is a selector byte and the bytes of one stored form, put together here from the stored
layout, independently of the C++ writer: 0 a text object record of the current layout, 1 and 2 one
of the old layout (versions 777 and 1000), 3 an effect pair in a plain stream, 4 a pair file.
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "TextRecordsFuzz")


def sub(content=b""):
    return struct.pack("<I", 4 + len(content)) + content


def string(text):
    data = b"\xef\xbb\xbf" + text.encode("utf-8")
    return struct.pack("<i", len(data)) + data


def wide(text):
    data = text.encode("utf-16-le")
    return struct.pack("<i", len(data) // 2) + data


def i32(*values):
    return struct.pack("<" + "i" * len(values), *values)


def f32(*values):
    return struct.pack("<" + "f" * len(values), *values)


def f64(*values):
    return struct.pack("<" + "d" * len(values), *values)


FONT = struct.pack("<ii", 25, 25) + i32(0) + struct.pack("<i", 8) + b"\xef\xbb\xbfArial" + i32(26) + b"\x01"
FORMAT = i32(-1, -16777216) + bytes([1, 2, 1, 3])  # white, black; outline, centre, antialiased, free
RECT = f64(0.25, 0.25, 0.75, 0.75)


def zoom(duration=2000, move_kind=4, layout=-2):
    fields = (i32(8) + f32(5, 5) + b"\x01" + f32(30, 40) + bytes([move_kind, 1, 1]) + i32(5, 2) +
              string("TSpiralPathTextEffectPlugin") + b"\x03\x01")
    if layout == -2:
        oscillations = i32(1) + f32(2, 3, 0.5) + bytes(16) + bytes(16) + i32(1) + f32(1, 4, 0)
        return i32(duration, -2) + sub(fields + oscillations + b"\x01")
    if layout == -1:
        return i32(duration, -1) + fields
    return i32(duration, 12, 0x28000, 0x10000)


def pair(name="Paar"):
    return (string(name) + sub(string("TSimpleZoomVectorTextEffect") + zoom(1500, 5)) +
            sub(string("TRandomVectorTextEffect") + i32(2000) + zoom(2000, 12, -1)))


def path_keys():
    # One rectangle key of the current key layout: header, time and edge, five values, fit mode.
    key = sub(i32(0)) + sub(f64(0) + b"\x00") + sub(f64(0.5, 0.5, 0, 0.5, 0.5)) + sub(b"\x01")
    return i32(1) + string("") + key


def current_record():
    base = sub(b"\x00" + i32(0)) + b"\x01" + i32(0) + bytes(15) + b"\x07"
    playable = i32(5000, -1, -1, 0) + string("") + i32(0)
    text = wide("Am Meer") + FONT + FORMAT + RECT
    return (string("TTextSlideShowObject") + sub(i32(0)) + sub(base) + sub(playable) + sub(b"\x01") + sub(text) +
            sub(b"\x01\x03") + sub(i32(2) + string("") + sub(i32(0)) + sub(f64(0) + b"\x00") + sub(f64(255)) +
                                   sub(i32(0)) + sub(f64(2000) + b"\x00") + sub(f64(0))) +
            sub(path_keys()) + sub(pair()))


def old_record(version):
    out = string("TTextSlideShowObject") + sub(b"\x00" + i32(0)) + sub(bytes(15) + b"\x07") + b"\x01"
    out += i32(3000, -1, 0) + string("") + i32(0) + sub(b"\x01")
    out += (string("Gr\u00fc\u00dfe") if version <= 777 else wide("Gr\u00fc\u00dfe")) + i32(-1) + FORMAT + RECT
    return out + sub() + sub() + sub() + sub() + sub(pair("Alt"))


def pair_file(version=256, fmt_type=1286):
    content = pair()
    body = b"CHNK" + struct.pack("<iI", 256, 12 + len(content)) + content
    size = 32 + len(body)
    return b"KWTZ" + struct.pack("<IIiiiq", size, 0x00010002, fmt_type, 1, version, size) + body


SEEDS = {
    "record-current": b"\x00" + current_record(),
    "record-777": b"\x01" + old_record(777),
    "record-1000": b"\x02" + old_record(1000),
    "pair-stream": b"\x03" + pair(),
    "pair-oldest-zoom": b"\x03" + string("Alt") + sub(string("TSimpleZoomVectorTextEffect") + zoom(1000, 0, 3)) + sub(),
    "pair-file": b"\x04" + pair_file(),
    "pair-file-version-257": b"\x04" + pair_file(257),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
