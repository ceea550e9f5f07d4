#!/usr/bin/env python3
"""Writes every character the game's shipped texts use, for the font subsetter: the language tables
(assets/lang/*.json), the UI packages (assets/ui/**/*.xml) and the configuration tables
(assets/config/*.json), plus printable ASCII (numbers, names, scores).

Usage: shipped_chars.py --out FILE SOURCE...
"""
import argparse
import sys


def texts_of(path):
    # The whole file: a superset of its texts (names and markup are ASCII, which is kept anyway), and
    # no parser to fall over a comment in a table.
    with open(path, encoding="utf-8") as f:
        return [f.read()]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("sources", nargs="+")
    args = ap.parse_args()
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for p in args.sources:
        for t in texts_of(p):
            chars.update(ch for ch in t if ch.isprintable())
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("".join(sorted(chars)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
