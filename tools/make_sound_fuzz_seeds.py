#!/usr/bin/env python3
"""Writes the seed corpus of the sound-records fuzz target (fuzz/corpus/SoundRecordsFuzz/).

Slide-show documents put together here by hand from the stored layout, independently of the C++
writer: the background-music set of each stored version (music volume and item volume in one byte up
to version 771, the items' delay and envelope above it, the last switch missing in older sets), and
sound-object records of the current layout and of the old layouts (versions 769, 771 and 777).
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "SoundRecordsFuzz")

# One envelope key block as the playlist corpus stores it: one key, the layout mark, the key.
ENVELOPE = bytes.fromhex(
    "0100000003000000efbbbf08000000000000000d0000000000000000000000000c0000000000000000006040")


def document(version, chunks):
    body = b"".join(chunks)
    size = 32 + len(body)
    return b"KWTZ" + struct.pack("<IIiiiq", size, 0x00010002, 1281, len(chunks), version, size) + body


def chunk(cid, content=b""):
    return b"CHNK" + struct.pack("<iI", cid, 12 + len(content)) + content


def sub(content=b""):
    return struct.pack("<I", 4 + len(content)) + content


def string(text):
    data = b"\xef\xbb\xbf" + text.encode("utf-8")
    return struct.pack("<i", len(data)) + data


def i32(*values):
    return struct.pack("<" + "i" * len(values), *values)


def guid(n):
    return bytes(15) + bytes([n])


NO_METADATA = sub(b"\x00" + i32(0))


def item(version, name, volume=255, inpoint=0, outpoint=0, fadein=0, fadeout=0, gap=1000, length=-2, delay=0,
         envelope=False):
    small = 0 < version <= 771
    data = string(name) + (bytes([volume]) if small else i32(volume))
    data += i32(inpoint, outpoint, fadein, fadeout, gap, length)
    if not small:
        data += i32(delay) + sub(ENVELOPE if envelope else b"") + sub()
    return sub(data)


def music_set(version, items, own_lists=True, on=1, allowed=1, fade_out=2000, loop=1, volume=255, follow=0,
              object_fade=300, object_volume=40):
    data = string("TMusicProperties") + bytes([on, allowed]) + i32(fade_out) + bytes([loop])
    data += bytes([volume]) if 0 < version < 772 else i32(volume)
    data += bytes([follow]) + i32(object_fade, object_volume)
    data += sub(i32(len(items)) + b"".join(items))
    if own_lists:
        data += b"\x01"
    return chunk(1040, data)


def sound_fields(name, length=-1, from_sound=1, fade_music=1, volume=255, end_mode=1, fade_time=1000, offset=0,
                 curve=b"", version=1281):
    data = string(name) + i32(length) + bytes([from_sound, fade_music]) + i32(volume) + bytes([end_mode])
    if version > 769:
        data += i32(fade_time)
    if version > 771:
        data += i32(offset) + sub(curve)
    return data


def sound_record(n, duration=-1, **fields):
    base = NO_METADATA + b"\x01" + i32(0) + guid(n)
    play = sub(i32(duration, -1, -1, 0) + string("") + i32(0))
    return chunk(1025, string("TSoundSlideShowObject") + sub(i32(0)) + sub(base) + play + sub(sound_fields(**fields)))


def old_sound_record(version, n, duration=-1, **fields):
    body = string("TSoundSlideShowObject")
    if version >= 776:
        body += NO_METADATA
    if version > 776:
        body += sub(guid(n))
    body += b"\x01" + i32(duration, -1, 0) + string("") + i32(0)
    return chunk(1025, body + sound_fields(version=version, **fields))


def list_head(count):
    return chunk(1026, i32(count))


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "music_1281_two_items": document(1281, [
            music_set(1281, [item(1281, "/musik/a.ogg", 200, 1000, 61000, 500, 700, 0, 90000, 250, True),
                             item(1281, "relativ/b.mp3")]),
            list_head(0)]),
        "music_1281_without_last_switch": document(1281, [
            music_set(1281, [item(1281, "a.wav")], own_lists=False), list_head(0)]),
        "music_772": document(772, [music_set(772, [item(772, "a.flac", delay=100)]), list_head(0)]),
        "music_771_byte_volumes": document(771, [
            music_set(771, [item(771, "a.mp3", 128), item(771, "b.mp3", 64)], volume=200), list_head(0)]),
        "music_no_items_off": document(1281, [music_set(1281, [], on=0, allowed=0), list_head(0)]),
        "sound_current_faded": document(1281, [
            music_set(1281, [item(1281, "m.ogg")]), list_head(2),
            sound_record(1, name="lied.wav", length=10000),
            sound_record(2, duration=4000, name="zwei.wav", length=8000, from_sound=0, end_mode=2, fade_time=700,
                         offset=1500, curve=ENVELOPE)]),
        "sound_current_fade_out": document(1281, [
            list_head(1), sound_record(1, duration=3000, name="x.mp3", length=-1, from_sound=0, fade_music=0,
                                       volume=100, end_mode=0, fade_time=500)]),
        "sound_old_769": document(769, [list_head(1), old_sound_record(769, 1, 6000, name="alt.mp3", length=8000)]),
        "sound_old_771": document(771, [list_head(1), old_sound_record(771, 1, 6000, name="alt.mp3", fade_time=1500)]),
        "sound_old_777": document(777, [
            list_head(1), old_sound_record(777, 1, 6000, name="alt.mp3", offset=250, curve=ENVELOPE)]),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
