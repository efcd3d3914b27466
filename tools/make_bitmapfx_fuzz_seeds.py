#!/usr/bin/env python3
"""Writes the seed corpus of the effect-tree fuzz target (fuzz/corpus/BitmapFXTreeFuzz/).

The bytes are put together here from the stored layout, independently of the C++ writer: a chunked
stream of format type 3330 holding chunk 256 with a stored plug-in tree of effects, each effect its
GUID and its property's stream form (version header, unit and enabled, its own sub-chunk).
"""
import os
import struct
import uuid

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "BitmapFXTreeFuzz")

EFFECTS = [
    "42C59B53-2B34-4D88-BD87-A984E4E34A54", "5D69A182-F5EA-4FE3-9287-C4957DDC3CB0",
    "C32F6BAC-6485-4BA3-8ADA-05CC7AA5469B", "0DC04F91-8A92-4626-A423-1208A8B0EB29",
    "B8CE0C38-AD41-406B-AAA0-57D735405CA6", "17ECD36A-C31E-45E5-8A44-87339D5713F4",
    "02953A6A-2F6C-4151-946A-168A7E345FB1", "C65973AA-3B4D-4841-827E-03B82B5E2EC9",
    "9AAAADED-A435-4CC6-A495-214D1F05DD5D", "4F60F5AA-8F5E-4889-9A25-9E67E8EF2B41",
    "2C48D8D6-C81B-4E4D-A796-3E75E7DD4565", "21532581-69C9-40EA-B706-24FD99CF147D",
    "FE922B55-6282-48FA-9B9F-6E43BE733996", "DFD00FFE-C5AC-4277-A839-7733B7CB55A3",
    "226EFAF1-E75F-469E-8464-C2FB4515B155", "BB9E0390-4603-4DB5-9A10-1A7F968B7900",
    "067AF836-FF6E-4A99-8AC4-257D50672B9C", "503637C4-26DC-4B7C-9681-8AF27694A0BF",
    "0126FF7D-BFC4-4A6B-B381-58A62C9417E8", "B1D17421-C654-48CC-8F48-2D21BD2986D8",
    "C9942C5B-DF85-47BD-9FCC-2D445CE459A3", "420038DF-7B1B-4E8A-B896-2EE224B85472",
    "FDFB1754-B8F5-47AF-8900-C214EE43DE16", "6523681F-AC68-4DAA-A1D9-E24402C0C8C9",
]


def sub(content):
    return struct.pack("<I", 4 + len(content)) + content


def file(body, fmt_type=3330):
    content = b"CHNK" + struct.pack("<iI", 256, 12 + len(body)) + body
    size = 32 + len(content)
    return b"KWTZ" + struct.pack("<IIiiiq", size, 0x00010002, fmt_type, 1, 256, size) + content


def effect(guid, enabled=True, own=b""):
    data = sub(struct.pack("<i", 0)) + sub(bytes([4, 1 if enabled else 0])) + sub(own)
    return sub(sub(uuid.UUID(guid).bytes_le + sub(data)))


def item_list(items):
    """items: (guid, children) pairs, or (guid, children, own settings) triples."""
    out = struct.pack("<i", len(items))
    for guid, children, *own in items:
        out += effect(guid, own=own[0] if own else b"")
        out += b"\x01" + item_list(children) if children else b"\x00"
    return sub(out)


def tree(items):
    return sub(item_list(items))


# The own settings of the first seven effects, as their properties store them.
TRANSPARENCY = struct.pack("<I", 128)
TRANSFORMATION = struct.pack("<B3x10f?B2x2f", 1, 0, 0, 0, 20, 0.5, 0.5, 1, 1, 5, 5, False, 0, 0, 0)
SHADOW = struct.pack("<fffB", 45, 0.2, 0.1, 170)
COLLAGE = b"\x01"
COLOR_FILL = struct.pack("<I?", 0x64FFFFFF, True)
COLORIZE = struct.pack("<?ii", False, 40, 0)


def border(style):
    return struct.pack("<?f4dIIBBi", False, 0.02, 0.02, 0.02, 0.02, 0.02, 0xFFFF0000, 0xFF000000, style, 1, 2)


SEEDS = {
    "empty-tree": file(tree([])),
    "two-levels": file(tree([(EFFECTS[2], [(EFFECTS[7], [])])])),
    "collage-with-children": file(tree([(EFFECTS[3], [(EFFECTS[1], []), (EFFECTS[0], [(EFFECTS[14], [])])])])),
    "every-kind": file(tree([(g, []) for g in EFFECTS])),
    "other-format": file(tree([(EFFECTS[2], [])]), fmt_type=1287),
    "seven-effects": file(tree([
        (EFFECTS[0], [], TRANSPARENCY), (EFFECTS[1], [], TRANSFORMATION), (EFFECTS[2], [], SHADOW),
        (EFFECTS[3], [(EFFECTS[1], [], TRANSFORMATION)], COLLAGE), (EFFECTS[4], [], COLOR_FILL),
        (EFFECTS[5], [], COLORIZE), (EFFECTS[6], [], border(3))])),
    "border-styles": file(tree([(EFFECTS[6], [], border(s)) for s in (1, 2, 3)])),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
