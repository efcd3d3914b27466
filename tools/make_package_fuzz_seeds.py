#!/usr/bin/env python3
"""Writes the seed corpus of the package fuzz target (fuzz/corpus/PackageFuzz/).

The bytes are put together here by hand from the stored layout, independently of the C++ writer:
the chunked-stream header of format type 1296, data chunks (ID 257), item chunks (ID 256) and the
20-byte "EPKG" trailer of a package appended to a host file.
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "PackageFuzz")


def header(size, chunks, fmt_type=1296, fmt_version=256):
    return b"KWTZ" + struct.pack("<IIiiiq", size & 0xFFFFFFFF, 0x00010002, fmt_type, chunks, fmt_version, size)


def chunk(cid, content):
    return b"CHNK" + struct.pack("<iI", cid, 12 + len(content)) + content


def string(text):
    data = b"\xef\xbb\xbf" + text.encode("utf-8")
    return struct.pack("<i", len(data)) + data


def item(offset, size, name, cls="TPackageFileListItem"):
    body = struct.pack("<qq", offset, size) + string(name)
    return chunk(256, string(cls) + struct.pack("<I", 4 + len(body)) + body)


def package(files, fmt_type=1296, cls="TPackageFileListItem", total_extra=0):
    body = b""
    for name, data in files:
        offset = 32 + len(body) + 12
        body += chunk(257, data) + item(offset, len(data), name, cls)
    return header(32 + len(body) + total_extra, 2 * len(files), fmt_type) + body


def appended(host, files):
    pkg = package(files, total_extra=20)
    trailer = b"EPKG" + struct.pack("<qq", len(host), len(pkg) + 12)
    return host + pkg + trailer


seeds = {
    "one_file": package([("a.txt", b"0123456789")]),
    "empty_file": package([("empty", b"")]),
    "three_files": package([("pics\\a.jpg", b"\xff\xd8\xff"), ("b.PNG", b"\x89PNG"), ("c.txt", b"hello")]),
    "type_1295": package([("a.txt", b"x")], fmt_type=1295),
    "unknown_class": package([("a.txt", b"x")], cls="TNoSuchItem"),
    "appended": appended(b"\x7fELF host bytes" * 4, [("a.txt", b"0123456789"), ("b.bin", bytes(range(40)))]),
    "appended_empty_host": appended(b"", [("x", b"y")]),
    "trailer_only": b"EPKG" + struct.pack("<qq", 0, 44),
}

os.makedirs(OUT, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
print(f"{len(seeds)} seeds in {OUT}")
