#!/usr/bin/env python3
"""Writes the seed corpus of the slide-show document fuzz target (fuzz/corpus/SlideShowDocumentFuzz/).

The documents are put together here by hand from the stored layout, independently of the C++ writer:
property sets, object lists with child lists, object records of the old and the current layout,
the extra-data area, the marker and unknown chunks.
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "SlideShowDocumentFuzz")


def document(version, chunks, fmt_type=1281):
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


def guid(n):
    return bytes(15) + bytes([n])


NO_METADATA = sub(b"\x00" + i32(0))


def playable(duration=-1, offset=0, keywords="", current=True):
    data = i32(duration, -1) + (i32(-1) if current else b"") + i32(offset) + string(keywords) + i32(0)
    return sub(data) if current else data


def wide(text):
    data = text.encode("utf-16-le")
    return struct.pack("<i", len(data) // 2) + data


def record(cls, n, track=0, enabled=True, duration=-1, offset=0, keywords="", extra=b""):
    base = NO_METADATA + bytes([1 if enabled else 0]) + i32(track) + guid(n)
    return chunk(1025, string(cls) + sub(i32(0)) + sub(base) + playable(duration, offset, keywords) + extra)


def old_record(version, cls, n, duration=-1, offset=0):
    body = string(cls)
    if version >= 776:
        body += NO_METADATA
    if version > 776:
        body += sub(guid(n))
    return chunk(1025, body + b"\x01" + playable(duration, offset, current=False))


def head(count):
    return chunk(1026, i32(count))


def extra(chunks):
    return chunk(1280, document(1281, chunks))


APP = chunk(1537, string("1.0") + string("Kalender") + string("kal") + b"\x00")

SEEDS = {
    "empty": document(1281, [chunk(1040, string("TSlideShowInfoProperties") + string("a") + string("b")
                                   + string("c") + string("d") + sub(b"")), head(0), extra([]), APP]),
    "flat": document(1281, [head(3), record("TPlayableSlideShowObject", 1, duration=4000),
                            record("TVisibleSlideShowObject", 2), record("TNobodyKnows", 3), extra([]), APP]),
    "kept": document(1281, [chunk(1028), chunk(1040, string("TMusicProperties") + i32(1, 2)),
                            chunk(1040, string("TPluginSet") + b"\x2a"), head(1),
                            record("TDataContainerSlideShowObject", 1), extra([chunk(77, b"\xaa\xbb")]),
                            chunk(4242, b"\x01\x02"), APP]),
    "old777": document(777, [head(2), old_record(777, "TPlayableSlideShowObject", 1, 3000, 200),
                             old_record(777, "TPlayableSlideShowObject", 1)]),
    "old770": document(770, [head(1), old_record(770, "TPlayableSlideShowObject", 1, 3000)]),
    "chapters": document(1281, [head(2), record("TParallelSlideShowObject", 1, extra=sub(wide("Kapitel"))), head(2),
                                 record("TDummySlideShowObject", 2, duration=1500, extra=sub(wide("Pause"))),
                                 record("TPlayableSlideShowObject", 3, track=1),
                                 record("TParallelSlideShowObject", 4, extra=sub(wide(""))), head(0), extra([]), APP]),
    "newer": document(1300, [head(1), record("TPlayableSlideShowObject", 1, offset=50)]),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
