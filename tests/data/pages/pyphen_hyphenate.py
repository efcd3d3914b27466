#!/usr/bin/env python3
"""Hyphenates words with pyphen over the patterns the program's pattern resource is made from.

Usage: pyphen_hyphenate.py TOOLS PATTERNS WORD...

TOOLS is the folder holding make_hyphen_patterns.py, whose reader picks the patterns from PATTERNS
(Debian's hyph_de_DE.dic); pyphen reads exactly those from a dictionary written here. Prints each
word on a line of its own with "-" at its break points. Exit status 2 when pyphen is missing.
"""
import os
import sys
import tempfile

try:
    import pyphen
except ImportError:
    print("python3-pyphen is not installed", file=sys.stderr)
    sys.exit(2)

sys.path.insert(0, sys.argv[1])
from make_hyphen_patterns import read_patterns  # noqa: E402

patterns = read_patterns(sys.argv[2])
with tempfile.TemporaryDirectory() as folder:
    dic = os.path.join(folder, "hyph_same.dic")
    with open(dic, "w", encoding="utf-8") as f:
        f.write("UTF-8\n")
        f.write("\n".join(patterns) + "\n")
    hyphenator = pyphen.Pyphen(filename=dic, left=2, right=2)
    for word in sys.argv[3:]:
        print(hyphenator.inserted(word, hyphen="-"))
