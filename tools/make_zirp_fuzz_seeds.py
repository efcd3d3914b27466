#!/usr/bin/env python3
"""Writes the seed corpus of the chunked-stream fuzz target (fuzz/corpus/ZirpStreamFuzz/).

The bytes are put together here by hand from the stored layout, independently of the C++ writer:
file header, chunks, sub-chunks with and without identifier, every value kind, nested streams.
"""
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "ZirpStreamFuzz")


def header(size, chunks, fmt_type=1296, fmt_version=256, version=0x00010002):
    return b"KWTZ" + struct.pack("<IIiiiq", size & 0xFFFFFFFF, version, fmt_type, chunks, fmt_version, size)


def stream(body, chunks, **kw):
    return header(32 + len(body), chunks, **kw) + body


def chunk(cid, content):
    return b"CHNK" + struct.pack("<iI", cid, 12 + len(content)) + content


def sub(content, sid=0):
    if sid:
        return struct.pack("<II", (8 + len(content)) | 0x80000000, sid) + content
    return struct.pack("<I", 4 + len(content)) + content


def string(text):
    data = b"\xef\xbb\xbf" + text.encode("utf-8")
    return struct.pack("<i", len(data)) + data


def ansi(data):
    return struct.pack("<i", len(data)) + data


def wide(text):
    data = text.encode("utf-16-le")
    return struct.pack("<i", len(data) // 2) + data


def font(name, size, color, style):
    n = b"\xef\xbb\xbf" + name.encode("utf-8")
    rec = struct.pack("<iii", 17 + len(n), color, len(n)) + n + struct.pack("<iB", size, style)
    return struct.pack("<i", len(rec)) + rec


EXT_ONE = bytes.fromhex("0000000000000080ff3f")
EXT_PI = bytes.fromhex("35c26821a2da0fc90040")
GUID = bytes.fromhex("3bffa3ee266b444d8ee7eb221baf619a")

values = (string("") + string("abc") + string("Grüße €") + ansi(b"AB\x80") + wide("Ä𝄞") + b"\x01" + b"\x07"
          + struct.pack("<HiIqfd", 65535, -5, 7, -1, 1.5, 45000.25) + EXT_ONE + EXT_PI + GUID
          + string("TObject") + font("Arial", 12, 0xFF, 5) + struct.pack("<i", -1) + struct.pack("<4d", 0, 1, 2, 3))

nested_body = chunk(1, sub(struct.pack("<i", 42), 3))
nested = stream(nested_body, 1)

seeds = {
    "empty_file": stream(b"", 0),
    "two_chunks": stream(chunk(1, struct.pack("<i", 1)) + chunk(2, struct.pack("<i", 2)), 2),
    "empty_chunk_257": stream(chunk(257, b""), 1),
    "subchunks": stream(chunk(256, sub(b"") + sub(b"", 5) + sub(sub(string("x"), 9) + sub(b"\x01\x02"), 7)), 1),
    "values": stream(chunk(10, sub(values, 1) + values), 1),
    "nested_stream": stream(chunk(5, nested + struct.pack("<i", 7)), 1),
    "nested_in_subchunk": stream(chunk(5, sub(nested, 2)), 1),
    "old_header": header(1000, 0, version=0x00010001)[:24] + struct.pack("<q", 5) + chunk(1, b""),
    "legacy_ansi_string": stream(chunk(1, ansi(b"AB") + ansi(b"\xe4\xf6\xfc")), 1),
    "package_with_trailer": stream(chunk(256, string("a.txt")) + chunk(257, b"hello"), 2) + b"T" * 20,
    "unfinished_writer": header(0, 0, fmt_type=0, fmt_version=0) + b"CHNK" + struct.pack("<ii", 0, 0) + b"\x00" * 4,
    "top_level_subchunks": stream(sub(string("top"), 4) + chunk(1, b""), 1),
    "deep_nesting": stream(chunk(1, sub(sub(sub(sub(sub(struct.pack("<i", 1), 1), 2), 3), 4), 5)), 1),
}

os.makedirs(OUT, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
print(f"{len(seeds)} seeds in {os.path.normpath(OUT)}", file=sys.stderr)
