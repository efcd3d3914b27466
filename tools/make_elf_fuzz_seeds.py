#!/usr/bin/env python3
"""Writes the seed corpus of the plug-in export check's fuzz target (fuzz/corpus/ElfExportsFuzz/).

The bytes are put together here by hand from the ELF layout, independently of the C++ reader: a
64-bit little-endian shared object made of its header, the string table, the dynamic symbol table
(the null symbol and "PluginSystemVersion", a global function) and three section headers (none,
.dynsym linked to .dynstr, .dynstr); and the same image cut short inside its header.
"""
import hashlib
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "ElfExportsFuzz")

SHT_STRTAB, SHT_DYNSYM = 3, 11
ET_DYN, EM_X86_64 = 3, 62


def section(kind, offset, size, link=0, info=0, align=0, entsize=0):
    # name, type, flags (SHF_ALLOC), address, offset, size, link, info, alignment, entry size
    return struct.pack("<IIQQQQIIQQ", 0, kind, 2 if kind else 0, 0, offset, size, link, info, align, entsize)


def library():
    names = b"\0PluginSystemVersion\0"
    strings_at = 64
    symbols_at = (strings_at + len(names) + 7) // 8 * 8
    # name 1, info GLOBAL << 4 | FUNC, other 0, section 1, value 0, size 0
    symbols = bytes(24) + struct.pack("<IBBHQQ", 1, (1 << 4) | 2, 0, 1, 0, 0)
    sections_at = symbols_at + len(symbols)
    ident = b"\x7fELF" + bytes([2, 1, 1]) + bytes(9)
    # type, machine, version, entry, program headers, section headers, flags, sizes and counts
    header = ident + struct.pack("<HHIQQQIHHHHHH", ET_DYN, EM_X86_64, 1, 0, 0, sections_at, 0, 64, 0, 0, 64, 3, 0)
    image = bytearray(header) + names
    image += bytes(symbols_at - len(image)) + symbols
    image += section(0, 0, 0)
    image += section(SHT_DYNSYM, symbols_at, len(symbols), link=2, info=1, align=8, entsize=24)
    image += section(SHT_STRTAB, strings_at, len(names), align=1)
    return bytes(image)


def main():
    os.makedirs(OUT, exist_ok=True)
    image = library()
    for blob in (image, image[:100]):
        with open(os.path.join(OUT, hashlib.sha1(blob).hexdigest()), "wb") as f:
            f.write(blob)


if __name__ == "__main__":
    main()
