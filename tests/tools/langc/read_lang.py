#!/usr/bin/env python3
"""Decodes a "Lang" file with Python's zlib and plistlib and prints it as JSON (order kept)."""
import json
import plistlib
import sys
import zlib

with open(sys.argv[1], "rb") as f:
    print(json.dumps(plistlib.loads(zlib.decompress(f.read())), ensure_ascii=False))
