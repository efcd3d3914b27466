#!/usr/bin/env python3
"""Writes the seed corpus of the page-template project fuzz target (fuzz/corpus/PageTemplateProjectFuzz/).

The bytes are put together here by hand from the stored layout, independently of the C++ writer:
the project header (format type 1289), the pages chunk 273 with its nested stream of page chunks 272
(settings sub-chunk, nested stream of element chunks 256), and the structure chunk 257 holding a
stored item tree. Elements of the made-up class "TFuzzElement" are elements of a class the program
does not know (read past by their stored sizes); the corpus also holds the sample project of
`pwttool sample`, whose picture, text and calendar grid elements the page set's readers read.
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "PageTemplateProjectFuzz")
TYPE, VERSION = 1289, 1


def header(size, chunks):
    return b"KWTZ" + struct.pack("<IIiiiq", size & 0xFFFFFFFF, 0x00010002, TYPE, chunks, VERSION, size)


def stream(chunks):
    body = b"".join(chunks)
    return header(32 + len(body), len(chunks)) + body


def chunk(cid, content):
    return b"CHNK" + struct.pack("<iI", cid, 12 + len(content)) + content


def sub(content):
    return struct.pack("<I", 4 + len(content)) + content


def string(text):
    data = text.encode("utf-8")
    return struct.pack("<i", len(data) + 3) + b"\xef\xbb\xbf" + data


def element(cls, guid, with_id=True):
    data = sub(b"") if cls == "TFuzzElement" else sub(b"")
    return chunk(256, string(cls) + sub(data[4:] + (guid if with_id else b"")))


def page(caption, pid, width, height, elements, reserved=True):
    settings = struct.pack("<ii", height, width) + string(caption) + struct.pack("<iB", pid, 0)
    if reserved:
        settings += b"\x02"
    return chunk(272, string("TPageTemplate") + sub(sub(settings)) + sub(stream(elements)))


def item_list(items):
    body = struct.pack("<i", len(items))
    for cls, children in items:
        body += sub(string(cls) + sub(string(cls[1:])))
        body += (b"\x01" + item_list(children)) if children else b"\x00"
    return sub(body)


def structure(items):
    return chunk(257, sub(sub(item_list(items))))


def main():
    os.makedirs(OUT, exist_ok=True)
    g1, g2 = bytes(range(16)), bytes(range(16, 32))
    seeds = {
        "empty": stream([chunk(273, stream([])), structure([])]),
        "one_page": stream([chunk(273, stream([page("Januar", 1, 210, 297, [])])), structure([])]),
        "elements": stream([
            chunk(273, stream([
                page("Januar", 1, 210, 297, [element("TFuzzElement", g1), element("TFuzzElement", g1)]),
                page("", 2, 0, 0, [element("TUnbekannt", g2), element("TFuzzElement", g2, with_id=False)],
                     reserved=False),
            ])),
            structure([("TMark", []), ("TLoop", [("TPage", []), ("TJump", [])]), ("TPage", [])]),
        ]),
        "structure_first": stream([structure([("TLoop", [("TLoop", [("TPage", [])])])]),
                                   chunk(999, b"skip"), chunk(273, stream([page("x", 5, 1, 1, [])]))]),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
