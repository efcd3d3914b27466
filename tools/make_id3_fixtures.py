#!/usr/bin/env python3
"""Writes the MP3 test files of the sound-tag tests (tests/data/persistence/metadata/) and the seed
corpus of the ID3 fuzz target (fuzz/corpus/ID3TagFuzz/).

The bytes are put together here by hand from the ID3v1 and ID3v2.3 layouts and the stored tag-tree
layout, independently of the C++ reader and writer.
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
DATA = os.path.join(ROOT, "tests", "data", "persistence", "metadata")
CORPUS = os.path.join(ROOT, "fuzz", "corpus", "ID3TagFuzz")

# A few MPEG-1 Layer III frame headers (128 kbit/s, 44.1 kHz) with silent payload.
MPEG_FRAMES = (b"\xFF\xFB\x90\x64" + bytes(413)) * 3


def field(text, size, pad=b"\0"):
    data = text.encode("cp1252")
    assert len(data) <= size
    return data + pad * (size - len(data))


def id3v1(title, artist, album, year, comment, genre, track=None):
    if track is None:
        comment_field = field(comment, 30)
    else:
        comment_field = field(comment, 28) + b"\0" + bytes([track])
    block = b"TAG" + field(title, 30, b" ") + field(artist, 30) + field(album, 30) + field(year, 4) \
        + comment_field + bytes([genre])
    assert len(block) == 128
    return block


def id3v2(title):
    text = b"\0" + title.encode("latin-1")
    frame = b"TIT2" + struct.pack(">I", len(text)) + b"\0\0" + text
    size = len(frame)
    syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    return b"ID3\x03\x00\x00" + syncsafe + frame


def zstring(text):
    data = b"\xEF\xBB\xBF" + text.encode("utf-8")
    return struct.pack("<i", len(data)) + data


def sub(content):
    return struct.pack("<I", 4 + len(content)) + content


def tag_tree(categories):
    body = struct.pack("<i", len(categories))
    for name, tags in categories:
        tag_list = struct.pack("<i", len(tags))
        for tag_name, value, tag_type in tags:
            tag_list += sub(zstring(tag_name) + zstring(value) + struct.pack("<i", tag_type))
        body += sub(zstring(name) + sub(tag_list))
    return sub(sub(body))


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    full = id3v2("Zweiter Titel") + MPEG_FRAMES + id3v1(
        "  Sommerlied", "Kapelle S\u00fcd", "Alben", "1999", "Kommentar", 17, track=7)
    write(DATA, "tags_v1_v2.mp3", full)
    write(DATA, "genre_200.mp3", MPEG_FRAMES + id3v1("Titel", "", "", "", "Kommentar mit dreißig Zeichen!", 200))
    write(DATA, "no_id3v1.mp3", id3v2("Nur Version zwei") + MPEG_FRAMES)

    write(CORPUS, "id3v1_1_track", id3v1("Sommerlied", "Kapelle", "Alben", "1999", "Kommentar", 17, track=7))
    write(CORPUS, "id3v1_0_genre_none", id3v1("Titel", "K\u00fcnstler", "", "2001", "x" * 30, 255))
    write(CORPUS, "mp3_with_tags", full[-600:])
    write(CORPUS, "stored_tag_tree", tag_tree([("ID3v1", [("Title", "Sommerlied", 1), ("Genre", "Rock", 1)]),
                                               ("ID3v2", [])]))
    write(CORPUS, "stored_tree_count_too_large", sub(sub(struct.pack("<i", 1000000))))


if __name__ == "__main__":
    main()
