#!/usr/bin/env python3
"""Writes a "Lang" test file with Python's own property-list writer, independent of the game's code.

usage: write_lang_fixture.py INPUT.json OUTPUT
INPUT holds {"root": <the root table>, "trailing_hex": <bytes appended after the document, in hex, optional>}.
JSON objects become dicts (order kept), integers <integer>, floats <real>, lists <array>, texts <string>.
"""
import json
import plistlib
import sys
import zlib

with open(sys.argv[1], encoding="utf-8") as f:
    fixture = json.load(f)
data = plistlib.dumps(fixture["root"], fmt=plistlib.FMT_XML, sort_keys=False)
data += bytes.fromhex(fixture.get("trailing_hex", ""))
with open(sys.argv[2], "wb") as f:
    f.write(zlib.compress(data))
