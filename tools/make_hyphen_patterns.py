#!/usr/bin/env python3
"""Writes the German hyphenation pattern resource "HyphenLibGerman" that the calendar grid breaks
event texts with.

Usage: make_hyphen_patterns.py PATTERNS OUT

PATTERNS is Debian's German hyphenation dictionary of the new orthography (package hyphen-de,
/usr/share/hyphen/hyph_de_DE.dic, ISO-8859-1). Its second level (after the line NEXTLEVEL) holds the
German TeX patterns; the first level is a list of compound words, which plain Liang hyphenation does
not use. Of those patterns the ones made of lower-case letters (umlauts and "ß" among them), the
word boundary "." and the level digits 1-9 are kept, in UTF-8; of several patterns with the same
letters the first is kept, since a lookup answers the first anyway.

Layout written (little-endian):
- 4096 bytes: the number of patterns in bucket 0 .. 4095;
- blocks: 16-bit DataSize, 16-bit BucketCount, then DataSize bytes holding the patterns of the next
  BucketCount buckets, bucket by bucket, each bucket's patterns one after another; the bucket counts
  of the blocks add up to 4096;
- a pattern: one byte L (the number of its letter bytes in UTF-8), then its letters with the digits
  between them, ending after the L-th letter byte plus one more byte when a digit follows the last
  letter.
A pattern's bucket is CRC-16/MCRF4XX (reflected polynomial 0x8408, initial value 0xFFFF, no final
exclusive-or) over its bytes with the digits skipped, and 0xFFF.
"""
import os
import re
import struct
import sys

BUCKETS = 4096
MAX_BLOCK = 0xFFFF


def is_pattern(text: str) -> bool:
    return all(c == "." or "1" <= c <= "9" or (c.isalpha() and c == c.lower()) for c in text)


def crc16(data: bytes) -> int:
    crc = 0xFFFF
    for b in data:
        if 0x31 <= b <= 0x39:
            continue
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc


def read_patterns(path: str) -> list:
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == "NEXTLEVEL") + 1
    except StopIteration:
        sys.exit(f"{path}: no NEXTLEVEL line; not the expected hyphenation dictionary")
    kept, seen = [], set()
    for line in lines[start:]:
        text = line.split("%", 1)[0].strip()
        if not text or text.startswith("#") or not is_pattern(text):
            continue
        letters = re.sub(r"[1-9]", "", text)
        if not letters or letters in seen or len(letters.encode("utf-8")) > 255:
            continue
        seen.add(letters)
        kept.append(text)
    return kept


def main() -> None:
    if len(sys.argv) != 3:
        sys.exit("usage: make_hyphen_patterns.py PATTERNS OUT")
    assert crc16(b"abc") == 0x61DA
    patterns = read_patterns(sys.argv[1])
    if not patterns:
        sys.exit(f"{sys.argv[1]}: no patterns")
    buckets = [[] for _ in range(BUCKETS)]
    for text in patterns:
        raw = text.encode("utf-8")
        letters = len(re.sub(r"[1-9]", "", text).encode("utf-8"))
        buckets[crc16(raw) & 0xFFF].append(bytes([letters]) + raw)
    if max(len(b) for b in buckets) > 255:
        sys.exit("a bucket holds more than 255 patterns")

    out = bytearray(len(b) for b in buckets)
    block, count = bytearray(), 0
    for bucket in buckets:
        data = b"".join(bucket)
        if len(block) + len(data) > MAX_BLOCK:
            out += struct.pack("<HH", len(block), count) + block
            block, count = bytearray(), 0
        block += data
        count += 1
    out += struct.pack("<HH", len(block), count) + block

    with open(sys.argv[2] + ".tmp", "wb") as f:
        f.write(out)
    os.replace(sys.argv[2] + ".tmp", sys.argv[2])
    print(f"{len(patterns)} patterns, {len(out)} bytes")


if __name__ == "__main__":
    main()
