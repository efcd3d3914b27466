#!/usr/bin/env python3
"""Writes the seed corpus of the undo-record fuzz target (fuzz/corpus/UndoRecordsFuzz/).

Each input is one byte naming the step kind (0 modify, 2 insert, 3 delete, 4 move) followed by a
chunked stream put together here by hand from the stored layouts: undo steps (format type 1284) with
their insert, modify, delete and move records, and clipboard object lists (format type 1281).
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "UndoRecordsFuzz")


def stream(fmt_type, chunks, version=1281):
    body = b"".join(chunks)
    size = 32 + len(body)
    return b"KWTZ" + struct.pack("<IIiiiq", size, 0x00010002, fmt_type, len(chunks), version, size) + body


def chunk(cid, content=b""):
    return b"CHNK" + struct.pack("<iI", cid, 12 + len(content)) + content


def sub(content):
    return struct.pack("<I", 4 + len(content)) + content


def string(text):
    data = b"\xef\xbb\xbf" + text.encode("utf-8")
    return struct.pack("<i", len(data)) + data


def i32(*values):
    return struct.pack("<" + "i" * len(values), *values)


def path(*indices):
    return i32(len(indices), *indices)


def guid(n):
    return bytes(15) + bytes([n])


NO_METADATA = sub(b"\x00" + i32(0))


def object_data(n, track=0, duration=-1, keywords=""):
    """Property header, base data and the playable part of a visible object (no sub-chunk of its own)."""
    base = NO_METADATA + b"\x01" + i32(track) + guid(n)
    playable = sub(i32(duration, -1, -1, 0) + string(keywords) + i32(0))
    return sub(i32(0)) + sub(base) + playable


def insert(*indices):
    return chunk(256, path(*indices))


def modify(indices, n, duration):
    return chunk(257, path(*indices) + sub(object_data(n, duration=duration)))


def delete(indices, cls, n, alone=1, had_list=0):
    return chunk(258, path(*indices) + sub(string(cls) + object_data(n)) + bytes([alone, had_list]))


def move(old, new, old_track=0, track=0, alone=0, offset=0):
    return chunk(259, path(*old) + path(*new) + i32(old_track, track) + bytes([alone]) + i32(offset))


def object_list(*records):
    return [chunk(1026, i32(len(records)))] + [chunk(1025, string(cls) + object_data(n)) for cls, n in records]


SEEDS = {
    "insert": bytes([2]) + stream(1284, [insert(0), insert(1, 1)]),
    "modify": bytes([0]) + stream(1284, [modify([0], 1, 4000), modify([1, 0], 2, 3000)]),
    "delete": bytes([3]) + stream(1284, [delete([1, 1], "TVisibleSlideShowObject", 9, alone=1),
                                         delete([3], "TCollectionSlideShowObject", 8, had_list=1)]),
    "move": bytes([4]) + stream(1284, [move([0], [2]), move([], [1, 0], old_track=2, track=0)]),
    "missing-object": bytes([0]) + stream(1284, [modify([7, 7], 1, 10)]),
    "unknown-class": bytes([3]) + stream(1284, [delete([0], "TNobodyKnowsThis", 1)]),
    "no-records": bytes([4]) + stream(1284, []),
    "wrong-format": bytes([2]) + stream(1281, [insert(0)]),
    "clipboard-one": bytes([1]) + stream(1281, object_list(("TVisibleSlideShowObject", 5))),
    "clipboard-three": bytes([3]) + stream(1281, object_list(("TVisibleSlideShowObject", 5),
                                                             ("TCollectionSlideShowObject", 6),
                                                             ("TVisibleSlideShowObject", 7))),
    "clipboard-count-too-big": bytes([0]) + stream(1281, [chunk(1026, i32(1000000))]),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
