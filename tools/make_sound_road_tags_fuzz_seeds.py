#!/usr/bin/env python3
"""Writes the seed corpus of the sound-road tag fuzz target (fuzz/corpus/SoundRoadTagsFuzz/).

Each seed is the target's input: a byte choosing the ID3v2 version (0: 2.2, 1: 2.3, 2: 2.4), the
tag's flags, a byte of switches (bit 0: pad the tag beyond 64 KiB, bit 1: MPEG audio after it, bit 2:
the rest are APE items at the file's end, whose footer counts bytes 0 and 1 as items) and the tag's
frames or items, put together here by hand from the ID3v2.2, 2.3 and 2.4 and APEv2 layouts.
"""
import hashlib
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "SoundRoadTagsFuzz")


def syncsafe(n):
    return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])


def frame23(fid, data, flags=b"\0\0"):
    return fid + struct.pack(">I", len(data)) + flags + data


def frame24(fid, data, flags=b"\0\0"):
    return fid + syncsafe(len(data)) + flags + data


def frame22(fid, data):
    return fid + struct.pack(">I", len(data))[1:] + data


def text(value, encoding=0):
    if encoding == 1:
        return b"\x01" + value.encode("utf-16")
    if encoding == 3:
        return b"\x03" + value.encode("utf-8")
    return b"\x00" + value.encode("latin-1")


FRAMES23 = (frame23(b"TIT2", text("Abendlied")) + frame23(b"TPE1", text("Chor", 1)) +
            frame23(b"TXXX", b"\x00Stimmung\x00ruhig") + frame23(b"COMM", b"\x00deu\x00Kommentar") +
            frame23(b"TCON", text("(17)Rock")) +
            frame23(b"APIC", b"\x00image/png\x00\x03Bild\x00" + bytes(40)))
FRAMES24 = (frame24(b"TIT2", text("Gr\u00fc\u00dfe", 3)) + frame24(b"TDRC", text("2026-12-24")) +
            frame24(b"TXXX", b"\x03Schl\xc3\xbcssel\x00Wert") +
            # unsynchronised, with a data length indicator
            frame24(b"TALB", b"\x00\x00\x00\x06" + text("Album"), b"\x00\x03"))
FRAMES22 = frame22(b"TT2", text("Kurz")) + frame22(b"TP1", text("Alt")) + frame22(b"COM", b"\x00eng\x00c")

def ape_item(key, value, flags=0):
    return struct.pack("<II", len(value), flags) + key + b"\0" + value


APE_ITEMS = (ape_item(b"Title", "Abendlied".encode()) + ape_item(b"Artist", "Chor".encode()) +
             ape_item(b"Cover Art (Front)", b"cover.png\0" + bytes(20), 2))

SEEDS = {
    "v23": bytes([1, 0, 2]) + FRAMES23,
    "v23-padded": bytes([1, 0, 3]) + FRAMES23,
    "v24": bytes([2, 0, 2]) + FRAMES24,
    "v24-padded-unsync": bytes([2, 0x80, 3]) + FRAMES24,
    "v22": bytes([0, 0, 2]) + FRAMES22,
    "v22-padded": bytes([0, 0, 3]) + FRAMES22,
    # a frame that claims more than the tag holds, and a tag without audio after it
    "v23-overlong": bytes([1, 0, 3]) + frame23(b"TIT2", text("x"))[:4] + struct.pack(">I", 1 << 30) + b"\0\0x",
    "v23-no-audio": bytes([1, 0, 0]) + FRAMES23,
    # an extended header in version 2.3 and 2.4
    "v23-extended": bytes([1, 0x40, 3]) + struct.pack(">I", 6) + bytes(6) + FRAMES23,
    "v24-extended": bytes([2, 0x40, 3]) + syncsafe(6) + b"\x01\x00" + FRAMES24,
    # three APE items (the footer's count is byte 0 * 256 + byte 1)
    "ape": bytes([0, 3, 6]) + APE_ITEMS,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for data in SEEDS.values():
        with open(os.path.join(OUT, hashlib.sha1(data).hexdigest()), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
