#!/usr/bin/env python3
"""Writes the seed corpus of the slide-show document fuzz target (fuzz/corpus/SlideShowDocumentFuzz/).

The documents are put together here by hand from the stored layout, independently of the C++ writer:
property sets, object lists with child lists, object records of the old and the current layout,
the extra-data area, the marker and unknown chunks, the watermark set, collages and particle
objects, picture objects with their three parts and the older picture-text-sound composite. Only the
extended picture's own default data (stay visible, picture settings, motion, transition,
transparency and the switched-off effect data with its two empty effect trees) and a caption's
default motion path are constants taken from records the program wrote, as the effect trees' and
the paths' layouts are those of another subsystem.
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


def record(cls, n, track=0, enabled=True, duration=-1, offset=0, keywords="", extra=b"", version=0):
    base = NO_METADATA + bytes([1 if enabled else 0]) + i32(track) + guid(n)
    return chunk(1025, string(cls) + sub(i32(version)) + sub(base) + playable(duration, offset, keywords) + extra)


# The data an extended picture writes after its playable data, with default settings, no transition
# and its effects switched off (see the module's opening block).
EXT_DEFAULT = bytes.fromhex(
    "05000000012D000000000000000000000000000000000000000000000000000000F03F000000000000F03F02000000FF0000A70000000100000003000000EFBBBF08000000000000000D0000000000000000000000002C000000000000000000E03F000000000000E03F0000000000000000000000000000F03F000000000000F03F05000000010100000003000000EFBBBF08000000000000000D0000000000000000000000002C000000000000000000E03F000000000000E03F0000000000000000000000000000F03F000000000000F03F05000000010004000000040000008500000008000000010000003C0000004B57545A3800000002000100020D00000100000000010000380000000000000043484E4B00010000180000000C00000008000000000000003C0000004B57545A3800000002000100020D00000100000000010000380000000000000043484E4B00010000180000000C000000080000000000000000")


def single(*values):
    return struct.pack("<" + "f" * len(values), *values)


def watermark(name, enabled=True, corner=1, tail=True):
    data = bytes([1 if enabled else 0]) + i32(0) + b"\x00" + i32(10000) + wide(name) + b"\x00" + bytes([corner])
    data += single(0.05, 0.05, 0.15, 0.15, 0.2)
    if tail:
        data += i32(0) + b"\x01\x01"
    return sub(data)


def watermarks(on, *marks):
    return chunk(1040, string("TWatermarkProperties") + sub(bytes([1 if on else 0]) + i32(len(marks)) + b"".join(marks)))


def ext_picture(name, n, track=0):
    return record("TExtPicSlideShowObject", n, track=track, version=2, extra=EXT_DEFAULT + sub(string(name)))


def particles(n, names, count=20, clip=1):
    own = (string("".join(f + "\r\n" for f in names)) + i32(count) + single(4.712389, 0.1, 0.0, 0.1) + b"\x01"
           + single(0.1, 0.5) + bytes([clip]))
    return record("TParticleSlideShowObject", n, version=2, extra=EXT_DEFAULT + sub(own))


# A caption's motion path with its one default key, as the program writes it (a sub-chunk).
TEXT_MOTION = bytes.fromhex(
    "550000000100000003000000efbbbf08000000000000000d0000000000000000000000002c000000000000000000e03fcccccccc"
    "ccccec3f00000000000000009a9999999999e93f989999999999b93f0500000001")


def part_base(n, track=0):
    return sub(NO_METADATA + b"\x01" + i32(track) + guid(n)) + playable()


def double(*values):
    return struct.pack("<" + "d" * len(values), *values)


def caption_part(n, text, placement=3):
    fields = (wide(text) + i32(-1) + i32(-1, -16777216) + bytes([1, 2, 1, placement])
              + double(0.1, 0.85, 0.9, 0.95))
    return part_base(n) + sub(b"\x01") + sub(fields) + sub(b"\x01\x00") + sub(b"") + TEXT_MOTION + sub(b"")


def sound_fields(name, length=-1, volume=255, end_mode=1, fade_time=1000):
    return string(name) + i32(length) + b"\x01\x01" + i32(volume) + bytes([end_mode]) + i32(fade_time)


def picture_object(n, name, text="", sound="", combined=0, version=2):
    if version < 2:
        return record("TPictureSlideShowObject", n, version=version, extra=sub(b"\x01"))
    parts = (part_base(n + 1) + EXT_DEFAULT + sub(string(name)) + caption_part(n + 2, text)
             + part_base(n + 3) + sub(sound_fields(sound) + i32(0) + sub(b"")))
    return record("TPictureSlideShowObject", n, version=2, extra=sub(b"\x01") + sub(bytes([combined]) + parts))


# The plain picture's data: stay visible and the picture settings of the extended picture's default.
PIC_DEFAULT = EXT_DEFAULT[:50]


def composite_tail(text, sound, transition=b"", old_version=0):
    if old_version:
        first = sub(i32(0))
        caption = wide(text) if old_version > 777 else string(text)
        fade = i32(1500) if old_version >= 770 else b""
    else:
        first = sub(transition if transition else string(""))
        caption = wide(text)
        fade = i32(1500)
    fields = caption + i32(-1) + i32(-1, -16777216) + bytes([1, 2, 1, 3]) + double(0, 0, 0, 0) + b"\x01"
    return first + sub(fields) + sub(string(sound) + i32(2500) + b"\x00\x01" + i32(200) + b"\x02" + fade)


def composite(n, name, text, sound, transition=b""):
    return record("TPicTextSoundCompositeSlideShowObject", n, version=2,
                  extra=PIC_DEFAULT + sub(string(name)) + composite_tail(text, sound, transition))


def old_composite(version, n, name, text, sound):
    body = old_record(version, "TPicTextSoundCompositeSlideShowObject", n)[12:]  # the record without its chunk head
    bitmap = b"\x01\x00" + double(0, 0, 1, 1) + b"\x00\x00" + bytes.fromhex("000000FF") + b"\x00"
    visible = sub(b"\x01") if version > 773 else b""
    flag = b"\x00" if version <= 775 else b""
    return chunk(1025, body + visible + bitmap + string(name) + flag
                 + composite_tail(text, sound, old_version=version))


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
    "watermarks": document(1281, [watermarks(True, watermark("logo.png"), watermark("alt.png", False, 3, False),
                                             watermark("")), head(1), ext_picture("a.jpg", 1), extra([]), APP]),
    "collage": document(1281, [head(1), record("TMergeSlideShowObject", 1, version=2,
                                               extra=EXT_DEFAULT + sub(wide("Collage"))),
                               head(2), ext_picture("a.jpg", 2), ext_picture("b.png", 3, track=1), extra([]), APP]),
    "particles": document(1281, [head(2), particles(1, ["flocke.png", "stern.png"]), particles(2, [], count=0, clip=0),
                                 extra([]), APP]),
    "pictures": document(1281, [head(3), picture_object(1, "a.jpg", "Am Strand", "a.wav", combined=1),
                                picture_object(5, "b.jpg"), picture_object(9, "c.jpg", version=1), extra([]), APP]),
    "composite": document(1281, [head(2), composite(1, "a.jpg", "Am Strand", "a.wav"),
                                 composite(2, "b.jpg", "", "", transition=string("TNobodyKnows") + b"\x07"),
                                 extra([]), APP]),
    "composite769": document(769, [head(1), old_composite(769, 1, "alt.jpg", "Alt", "alt.wav")]),
    "composite900": document(900, [head(1), old_composite(900, 1, "alt.jpg", "Alt", "alt.wav")]),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
