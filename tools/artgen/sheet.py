#!/usr/bin/env python3
"""Renders every art item and composes a labelled contact sheet (SVG -> PNG)."""
import os, re, subprocess, sys
ROOT = sys.argv[1]; OUT = sys.argv[2]
PKGS = sys.argv[3].split(',') if len(sys.argv) > 3 else ['Common', 'Preload', 'Home', 'Game', 'Anim', 'Puzzle', 'Shop']
CELL_W, CELL_H, PAD, COLS = 200, 200, 16, 10
parts, y = [], 20
errors = 0
for pkg in PKGS:
    d = os.path.join(ROOT, 'assets/ui', pkg, 'art')
    names = sorted(n[:-4] for n in os.listdir(d) if n.endswith('.svg'))
    parts.append('<text x="20" y="%d" font-family="DejaVu Sans" font-weight="bold" font-size="34" fill="#FFFFFF">%s (%d)</text>' % (y + 34, pkg, len(names)))
    y += 54
    for i, n in enumerate(names):
        src = open(os.path.join(d, n + '.svg')).read()
        r = subprocess.run(['rsvg-convert', os.path.join(d, n + '.svg'), '-o', os.environ.get('ARTGEN_OUT', '/tmp/artgen') + '/png/%s_%s.png' % (pkg, n)], capture_output=True, text=True)
        if r.returncode or r.stderr:
            print('render problem', pkg, n, r.stderr); errors += 1
        m = re.search(r'width="([\d.]+)" height="([\d.]+)"', src)
        w, h = float(m.group(1)), float(m.group(2))
        body = src[src.index('>', src.index('<svg')) + 1:src.rindex('</svg>')]
        pre = '%s_%s_' % (pkg, n)
        body = re.sub(r'id="([^"]+)"', lambda mm: 'id="%s%s"' % (pre, mm.group(1)), body)
        body = re.sub(r'url\(#([^)]+)\)', lambda mm: 'url(#%s%s)' % (pre, mm.group(1)), body)
        col, row = i % COLS, i // COLS
        x0 = 20 + col * (CELL_W + PAD); y0 = y + row * (CELL_H + 40 + PAD)
        sc = min((CELL_W - 10) / w, (CELL_H - 10) / h, 1.6)
        tile = '#4A5478' if (col + row) % 2 else '#3E4768'
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" rx="14" fill="%s"/>' % (x0, y0, CELL_W, CELL_H + 36, tile))
        parts.append('<svg x="%g" y="%g" width="%g" height="%g" viewBox="0 0 %g %g">%s</svg>' % (
            x0 + (CELL_W - w * sc) / 2, y0 + (CELL_H - h * sc) / 2, w * sc, h * sc, w, h, body))
        label = n if len(n) <= 24 else n[:23] + '…'
        parts.append('<text x="%d" y="%d" font-family="DejaVu Sans" font-size="14" fill="#E6ECF5" text-anchor="middle">%s</text>' % (x0 + CELL_W / 2, y0 + CELL_H + 22, label))
    y += ((len(names) + COLS - 1) // COLS) * (CELL_H + 40 + PAD) + 10
W = 40 + COLS * (CELL_W + PAD)
svg = '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><rect width="100%%" height="100%%" fill="#2A2F4A"/>%s</svg>' % (W, y + 20, ''.join(parts))
open(os.path.join(os.environ.get('ARTGEN_OUT', '/tmp/artgen'), 'sheet.svg'), 'w').write(svg)
subprocess.run(['rsvg-convert', os.path.join(os.environ.get('ARTGEN_OUT', '/tmp/artgen'), 'sheet.svg'), '-o', OUT], check=True)
print('errors', errors, 'size', W, y + 20)
