#!/usr/bin/env python3
"""Writes every SVG art item of Kestro Blocks' UI packages and the item table of docs/ui-style.md."""
import math, os, subprocess, sys
sys.path.insert(0, os.path.dirname(__file__))
from ttfpath import Font, text_path

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
# The outline font, asked of fontconfig (fonts-dejavu-core).
BOLD = Font(subprocess.run(['fc-match', '-f', '%{file}', 'DejaVu Sans:style=Bold'],
                           check=True, capture_output=True, text=True).stdout)

# ---- palette -------------------------------------------------------------------------------
P = dict(
    bg_top='#3D63D2', bg_bot='#2A3F96', bg_pattern='#FFFFFF',
    board='#1B2656', board_edge='#121A40', cell_empty='#26336B', cell_empty_in='#2E3D7A',
    accent='#FFC83D', accent_dark='#D9931A', green='#4CC763', green_dark='#2E9147',
    blue='#3FA2F7', blue_dark='#2370C4', red='#F0524F', red_dark='#B8302F',
    purple='#8C5BE8', purple_dark='#5F36B5', grey='#9AA3B8', grey_dark='#6B7389',
    text='#FFFFFF', text_dark='#2B2F4A', text_muted='#9AA3B8', text_good='#6CE65C',
    panel='#FFF8EC', panel_edge='#E8D7BC', ink='#2B2F4A', wood='#C98B4E',
)
# cell colours, lightest to darkest (CIE L* 89 .. 39): distinct in lightness as well as hue
CELLS = [
    ('01', 'yellow', '#FFDE60', 'circle'),
    ('02', 'lime',   '#80E130', 'diamond'),
    ('03', 'cyan',   '#1FC8E6', 'ring'),
    ('04', 'orange', '#FF8427', 'square'),
    ('05', 'pink',   '#FA4AAA', 'heart'),
    ('06', 'red',    '#EA3438', 'triangle'),
    ('07', 'blue',   '#2C66DA', 'plus'),
    ('08', 'purple', '#6E3FCF', 'star'),
]

def mix(c1, c2, t):
    a = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c2[i:i + 2], 16) for i in (1, 3, 5)]
    return '#%02X%02X%02X' % tuple(round(x + (y - x) * t) for x, y in zip(a, b))
lighten = lambda c, t: mix(c, '#FFFFFF', t)
darken = lambda c, t: mix(c, '#101330', t)

ITEMS = []   # (package, name, w, h, use, nine)
_cur = {}

def item(pkg, name, w, h, body, use, defs='', nine=None):
    pid = name.replace('.', '_')
    body = body.replace('url(#ID', 'url(#' + pid)
    defs = defs.replace('id="#ID', 'id="' + pid)
    s = ('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g">\n' % (w, h, w, h))
    if defs:
        s += '<defs>\n%s\n</defs>\n' % defs.strip()
    s += body.strip() + '\n</svg>\n'
    d = os.path.join(ROOT, 'assets/ui', pkg, 'art')
    os.makedirs(d, exist_ok=True)
    open(os.path.join(d, name + '.svg'), 'w').write(s)
    ITEMS.append((pkg, name, w, h, use, nine))

def ref(pkg, name, url, use):
    """A picture shown by `pkg` under `name` but stored once, in the package of `url`."""
    d = os.path.join(ROOT, 'assets/ui', pkg, 'art')
    os.makedirs(d, exist_ok=True)
    open(os.path.join(d, name + '.ref'), 'w').write(url + '\n')

def f(v):
    return ('%.2f' % v).rstrip('0').rstrip('.')

def rr(x, y, w, h, r, fill, extra=''):
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"%s/>' % (f(x), f(y), f(w), f(h), f(r), fill, (' ' + extra) if extra else '')

def circ(cx, cy, r, fill, extra=''):
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"%s/>' % (f(cx), f(cy), f(r), fill, (' ' + extra) if extra else '')

def path(d, fill, extra=''):
    return '<path d="%s" fill="%s"%s/>' % (d, fill, (' ' + extra) if extra else '')

def poly(pts):
    return 'M' + ' L'.join('%s %s' % (f(x), f(y)) for x, y in pts) + ' Z'

def star_pts(cx, cy, R, r, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        a = math.radians(rot + i * 180 / n)
        rad = R if i % 2 == 0 else r
        pts.append((cx + rad * math.cos(a), cy + rad * math.sin(a)))
    return pts

def text(s, size, x, y, fill, anchor='middle', extra='', spacing=0):
    d, _ = text_path(BOLD, s, size, x, y, anchor, spacing)
    return path(d, fill, extra)

def g(content, tf):
    return '<g transform="%s">%s</g>' % (tf, content)

def lingrad(id_, stops, x1=0, y1=0, x2=0, y2=1):
    s = ''.join('<stop offset="%s" stop-color="%s"%s/>' % (o, c, (' stop-opacity="%s"' % a) if a is not None else '')
                for o, c, a in [(st + (None,))[:3] for st in stops])
    return '<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>' % (id_, x1, y1, x2, y2, s)

def radgrad(id_, stops, cx=0.5, cy=0.5, r=0.5):
    s = ''.join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (o, c, a) for o, c, a in stops)
    return '<radialGradient id="%s" cx="%s" cy="%s" r="%s">%s</radialGradient>' % (id_, cx, cy, r, s)

SHADOW = 'fill-opacity="0.25"'

# ---- shared shapes ------------------------------------------------------------------------
def pill_button(w, h, face, lip, r=None, lip_h=12, pressed=False):
    """Flat 3D button: a darker lip under the face, a soft highlight band, a flat drop shadow."""
    r = h / 2 if r is None else r
    off = lip_h if pressed else 0
    s = rr(4, 10, w - 8, h - 10, r, '#000000', SHADOW)
    s += rr(4, 0 + off * 0.6, w - 8, h - 10 - off * 0.6, r, lip)
    fh = h - 10 - lip_h
    s += rr(4, off, w - 8, fh, r, face)
    s += rr(4 + r * 0.5, off + 8, w - 8 - r, fh * 0.34, min(r, fh * 0.17), '#FFFFFF', 'fill-opacity="0.28"')
    return s

def cell_face(size, color, emblem=None, inset=3, r=16):
    s = size - 2 * inset
    lip = max(6, size * 0.08)
    out = rr(inset, inset, s, s, r, darken(color, 0.28))
    out += rr(inset, inset, s, s - lip, r, color)
    out += rr(inset + s * 0.14, inset + s * 0.08, s * 0.72, s * 0.16, s * 0.08, '#FFFFFF', 'fill-opacity="0.38"')
    out += rr(inset + s * 0.09, inset + s * 0.09, s * 0.1, s * 0.1, s * 0.05, '#FFFFFF', 'fill-opacity="0.7"')
    if emblem:
        out += emblem_shape(emblem, size / 2, size / 2 + 2, size * 0.17, lighten(color, 0.35), darken(color, 0.12))
    return out

def emblem_shape(kind, cx, cy, r, fill, edge):
    ex = 'fill-opacity="0.85" stroke="%s" stroke-width="%s" stroke-opacity="0.45" stroke-linejoin="round"' % (edge, f(r * 0.18))
    if kind == 'circle':
        return circ(cx, cy, r * 0.8, fill, ex)
    if kind == 'ring':
        return circ(cx, cy, r * 0.72, 'none', 'stroke="%s" stroke-width="%s" stroke-opacity="0.85"' % (fill, f(r * 0.38)))
    if kind == 'diamond':
        return path(poly([(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)]), fill, ex)
    if kind == 'square':
        return rr(cx - r * 0.75, cy - r * 0.75, r * 1.5, r * 1.5, r * 0.25, fill, ex)
    if kind == 'triangle':
        return path(poly([(cx, cy - r), (cx + r * 0.95, cy + r * 0.7), (cx - r * 0.95, cy + r * 0.7)]), fill, ex)
    if kind == 'plus':
        t = r * 0.42
        return path(poly([(cx - t, cy - r), (cx + t, cy - r), (cx + t, cy - t), (cx + r, cy - t), (cx + r, cy + t), (cx + t, cy + t),
                          (cx + t, cy + r), (cx - t, cy + r), (cx - t, cy + t), (cx - r, cy + t), (cx - r, cy - t), (cx - t, cy - t)]), fill, ex)
    if kind == 'star':
        return path(poly(star_pts(cx, cy, r * 1.1, r * 0.5)), fill, ex)
    if kind == 'heart':
        d = ('M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z' % (
            f(cx), f(cy + r * 0.85), f(cx - r * 1.5), f(cy - r * 0.1), f(cx - r * 0.6), f(cy - r * 1.2), f(cx), f(cy - r * 0.4),
            f(cx + r * 0.6), f(cy - r * 1.2), f(cx + r * 1.5), f(cy - r * 0.1), f(cx), f(cy + r * 0.85)))
        return path(d, fill, ex)
    return ''

# ---- icons on a 100 x 100 grid ----------------------------------------------------------
def arc_arrow(cx, cy, r, a0, a1, width, color, head=1.0):
    """A circular arc from a0 to a1 (degrees, clockwise) ending in an arrow head."""
    p0 = (cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0)))
    p1 = (cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1)))
    large = 1 if (a1 - a0) % 360 > 180 else 0
    s = '<path d="M%s %s A%s %s 0 %d 1 %s %s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round"/>' % (
        f(p0[0]), f(p0[1]), f(r), f(r), large, f(p1[0]), f(p1[1]), color, f(width))
    t = math.radians(a1)
    tx, ty = -math.sin(t), math.cos(t)          # direction of travel
    nx, ny = math.cos(t), math.sin(t)           # outward normal
    L = width * 1.5 * head
    tip = (p1[0] + tx * L, p1[1] + ty * L)
    b1 = (p1[0] + nx * L * 0.9, p1[1] + ny * L * 0.9)
    b2 = (p1[0] - nx * L * 0.9, p1[1] - ny * L * 0.9)
    s += path(poly([tip, b1, b2]), color, 'stroke="%s" stroke-width="%s" stroke-linejoin="round"' % (color, f(width * 0.3)))
    return s

def ico_rotate(c1='#FFFFFF', block=None):
    s = ''
    if block:
        s += rr(36, 36, 28, 28, 6, block)
        s += rr(40, 39, 20, 5, 2.5, '#FFFFFF', 'fill-opacity="0.45"')
    s += arc_arrow(50, 50, 30, 200, 330, 10, c1)
    s += arc_arrow(50, 50, 30, 20, 150, 10, c1)
    return s

def ico_magnet():
    red, redd = '#F0524F', '#B8302F'
    d = 'M22 20 L40 20 L40 52 A10 10 0 0 0 60 52 L60 20 L78 20 L78 52 A28 28 0 0 1 22 52 Z'
    s = path(d, redd, 'transform="translate(0 4)"')
    s += path(d, red)
    s += rr(22, 14, 18, 16, 3, '#E6ECF5') + rr(60, 14, 18, 16, 3, '#E6ECF5')
    s += rr(22, 26, 18, 4, 0, '#AEB8C8') + rr(60, 26, 18, 4, 0, '#AEB8C8')
    s += path('M28 38 L28 52 A22 22 0 0 0 36 68', 'none', 'stroke="#FFFFFF" stroke-opacity="0.45" stroke-width="5" stroke-linecap="round"')
    return s

def ico_star(fill='#FFC83D', edge='#D9931A'):
    pts = star_pts(50, 54, 42, 20)
    s = path(poly(pts), edge, 'stroke="%s" stroke-width="10" stroke-linejoin="round" transform="translate(0 4)"' % edge)
    s += path(poly(pts), fill, 'stroke="%s" stroke-width="10" stroke-linejoin="round"' % fill)
    s += path(poly(star_pts(46, 48, 20, 9)), '#FFFFFF', 'fill-opacity="0.35"')
    return s

def ico_exp():
    s = path(poly([(50, 6), (90, 30), (90, 72), (50, 96), (10, 72), (10, 30)]), '#5F36B5', 'stroke="#5F36B5" stroke-width="6" stroke-linejoin="round"')
    s += path(poly([(50, 4), (88, 27), (88, 68), (50, 91), (12, 68), (12, 27)]), '#8C5BE8', 'stroke="#8C5BE8" stroke-width="6" stroke-linejoin="round"')
    s += path(poly([(50, 12), (80, 30), (50, 40), (20, 30)]), '#FFFFFF', 'fill-opacity="0.22"')
    s += text('XP', 38, 50, 63, '#5F36B5')
    s += text('XP', 38, 50, 60, '#FFFFFF')
    return s

def ico_play(color='#FFFFFF'):
    return path(poly([(36, 24), (78, 50), (36, 76)]), color, 'stroke="%s" stroke-width="10" stroke-linejoin="round"' % color)

def ico_close(color='#FFFFFF'):
    return ('<path d="M30 30 L70 70 M70 30 L30 70" stroke="%s" stroke-width="13" stroke-linecap="round" fill="none"/>' % color)

def ico_video(bg='#FF8427', fg='#FFFFFF'):
    s = rr(8, 20, 64, 60, 14, bg)
    s += path(poly([(70, 42), (92, 28), (92, 72), (70, 58)]), bg, 'stroke="%s" stroke-width="6" stroke-linejoin="round"' % bg)
    s += path(poly([(30, 36), (52, 50), (30, 64)]), fg, 'stroke="%s" stroke-width="5" stroke-linejoin="round"' % fg)
    return s

def ico_speaker(color='#FFFFFF', on=True):
    s = path(poly([(14, 38), (32, 38), (52, 20), (52, 80), (32, 62), (14, 62)]), color, 'stroke="%s" stroke-width="6" stroke-linejoin="round"' % color)
    if on:
        s += '<path d="M64 36 Q72 50 64 64 M74 26 Q88 50 74 74" fill="none" stroke="%s" stroke-width="7" stroke-linecap="round"/>' % color
    else:
        s += '<path d="M64 38 L86 62 M86 38 L64 62" fill="none" stroke="%s" stroke-width="8" stroke-linecap="round"/>' % color
    return s

def ico_music(color='#FFFFFF', on=True):
    s = path('M38 22 L82 12 L82 66', 'none', 'stroke="%s" stroke-width="8" stroke-linejoin="round"' % color)
    s += path('M38 22 L38 76', 'none', 'stroke="%s" stroke-width="8"' % color)
    s += '<ellipse cx="28" cy="76" rx="13" ry="10" fill="%s"/><ellipse cx="72" cy="66" rx="13" ry="10" fill="%s"/>' % (color, color)
    s += path('M38 22 L82 12 L82 26 L38 36 Z', color)
    if not on:
        s += '<path d="M14 14 L88 88" stroke="#F0524F" stroke-width="10" stroke-linecap="round"/>'
    return s

def ico_haptics(color='#FFFFFF', on=True):
    s = rr(32, 14, 36, 72, 9, 'none', 'stroke="%s" stroke-width="7"' % color)
    s += rr(44, 72, 12, 5, 2.5, color)
    if on:
        s += '<path d="M20 34 L12 42 L20 50 L12 58 L20 66 M80 34 L88 42 L80 50 L88 58 L80 66" fill="none" stroke="%s" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>' % color
    else:
        s += '<path d="M16 16 L84 84" stroke="#F0524F" stroke-width="10" stroke-linecap="round"/>'
    return s

def ico_globe(color='#FFFFFF'):
    st = 'fill="none" stroke="%s" stroke-width="6"' % color
    s = '<circle cx="50" cy="50" r="36" %s/>' % st
    s += '<ellipse cx="50" cy="50" rx="15" ry="36" %s/>' % st
    s += '<path d="M14 50 L86 50 M20 30 L80 30 M20 70 L80 70" %s/>' % st
    return s

def ico_home(color='#FFFFFF'):
    s = path(poly([(50, 14), (88, 46), (78, 46), (78, 84), (22, 84), (22, 46), (12, 46)]), color, 'stroke="%s" stroke-width="6" stroke-linejoin="round"' % color)
    s += rr(42, 58, 16, 26, 4, '#000000', 'fill-opacity="0.22"')
    return s

def ico_restart(color='#FFFFFF'):
    return arc_arrow(50, 52, 30, 150, 420, 11, color)

def ico_leaderboard(color='#FFFFFF', accent='#FFC83D'):
    s = rr(12, 52, 24, 34, 5, color) + rr(38, 36, 24, 50, 5, color) + rr(64, 60, 24, 26, 5, color)
    s += path(poly([(38, 26), (42, 12), (50, 20), (58, 12), (62, 26)]), accent, 'stroke="%s" stroke-width="4" stroke-linejoin="round"' % accent)
    s += text('1', 22, 50, 64, '#3D63D2')
    return s

def ico_gear(color='#FFFFFF'):
    pts = []
    for i in range(8):
        for a, rad in ((-14, 40), (-8, 44), (8, 44), (14, 40)):
            ang = math.radians(i * 45 + a)
            pts.append((50 + rad * math.cos(ang), 50 + rad * math.sin(ang)))
        for a, rad in ((20, 32), (25, 32)):
            ang = math.radians(i * 45 + a)
            pts.append((50 + rad * math.cos(ang), 50 + rad * math.sin(ang)))
    s = path(poly(pts), color, 'stroke="%s" stroke-width="3" stroke-linejoin="round"' % color)
    s += circ(50, 50, 13, '#000000', 'fill-opacity="0.25"')
    return s

def ico_cart(color='#FFFFFF'):
    s = path('M10 20 L24 20 L32 62 L78 62 L86 32 L28 32', 'none', 'stroke="%s" stroke-width="8" stroke-linejoin="round" stroke-linecap="round"' % color)
    s += path(poly([(28, 32), (86, 32), (78, 62), (32, 62)]), color)
    s += circ(38, 78, 8, color) + circ(72, 78, 8, color)
    return s

def ico_lock(color='#FFFFFF', body='#FFC83D'):
    s = '<path d="M32 46 L32 34 A18 18 0 0 1 68 34 L68 46" fill="none" stroke="%s" stroke-width="10"/>' % color
    s += rr(20, 44, 60, 44, 10, body)
    s += circ(50, 62, 7, '#000000', 'fill-opacity="0.3"') + rr(47, 62, 6, 14, 3, '#000000', 'fill-opacity="0.3"')
    return s

def ico_check(color='#FFFFFF'):
    return '<path d="M22 52 L42 72 L80 30" fill="none" stroke="%s" stroke-width="14" stroke-linecap="round" stroke-linejoin="round"/>' % color

def ico_flame():
    s = path('M50 8 C62 28 84 40 80 66 C77 86 62 94 50 94 C36 94 20 84 20 64 C20 48 32 40 34 24 C42 34 44 42 44 48 C50 38 52 22 50 8 Z', '#F0524F')
    s += path('M50 46 C58 56 68 62 66 76 C64 86 57 90 50 90 C42 90 34 84 34 74 C34 64 42 60 44 52 C48 58 50 54 50 46 Z', '#FFC83D')
    return s

def ico_leaf():
    s = path('M20 80 C20 40 44 16 86 14 C86 56 62 82 20 80 Z', '#4CC763')
    s += path('M24 78 C40 60 54 46 72 30', 'none', 'stroke="#2E9147" stroke-width="6" stroke-linecap="round"')
    s += path('M30 66 C36 50 50 34 70 26', 'none', 'stroke="#FFFFFF" stroke-opacity="0.35" stroke-width="4" stroke-linecap="round"')
    return s

def ico_crown(fill='#FFC83D', edge='#D9931A'):
    pts = [(12, 34), (32, 54), (50, 20), (68, 54), (88, 34), (80, 80), (20, 80)]
    s = path(poly(pts), edge, 'stroke="%s" stroke-width="8" stroke-linejoin="round" transform="translate(0 4)"' % edge)
    s += path(poly(pts), fill, 'stroke="%s" stroke-width="8" stroke-linejoin="round"' % fill)
    s += circ(12, 32, 7, fill) + circ(50, 18, 7, fill) + circ(88, 32, 7, fill)
    s += rr(24, 66, 52, 8, 4, edge) + circ(50, 56, 6, '#F0524F')
    return s

def ico_trophy(fill='#FFC83D', edge='#D9931A'):
    s = '<path d="M26 24 C8 24 10 50 32 52 M74 24 C92 24 90 50 68 52" fill="none" stroke="%s" stroke-width="7"/>' % edge
    s += path('M24 14 L76 14 L76 34 C76 54 62 64 50 64 C38 64 24 54 24 34 Z', fill)
    s += rr(43, 62, 14, 14, 2, edge) + rr(28, 76, 44, 12, 5, fill) + rr(28, 84, 44, 5, 2, edge)
    s += path('M34 20 L34 36 C34 44 38 50 44 54', 'none', 'stroke="#FFFFFF" stroke-opacity="0.5" stroke-width="5" stroke-linecap="round"')
    return s

def ico_gift(body='#F0524F', ribbon='#FFC83D', open_=False):
    s = rr(16, 44, 68, 46, 8, darken(body, 0.2)) + rr(16, 44, 68, 40, 8, body)
    s += rr(44, 44, 12, 46, 0, ribbon)
    lid_y = 22 if open_ else 30
    lid = rr(10, lid_y, 80, 18, 7, lighten(body, 0.1)) + rr(42, lid_y, 16, 18, 0, ribbon)
    bow = ('<path d="M50 {y} C36 {a} 24 {b} 34 {c} C40 {d} 48 {e} 50 {y} C52 {e} 60 {d} 66 {c} C76 {b} 64 {a} 50 {y} Z" fill="%s" stroke="%s" stroke-width="3"/>' % (ribbon, darken(ribbon, 0.2))).format(
        y=lid_y, a=lid_y - 16, b=lid_y - 8, c=lid_y - 2, d=lid_y + 2, e=lid_y + 1)
    if open_:
        lid = g(lid + bow, 'rotate(-18 20 %d)' % lid_y)
        s += path(poly([(50, 44), (30, 10), (40, 8)]), '#FFFFFF', 'fill-opacity="0.6"') + path(poly([(52, 44), (70, 6), (80, 12)]), '#FFFFFF', 'fill-opacity="0.6"')
        s += lid
    else:
        s += lid + bow
    return s

def ico_puzzle(color='#FFC83D'):
    d = ('M20 30 L40 30 C36 16 64 16 60 30 L80 30 L80 48 C94 44 94 72 80 68 L80 86 L20 86 L20 68 '
         'C32 72 32 46 20 50 Z')
    return path(d, darken(color, 0.25), 'transform="translate(0 4)"') + path(d, color)

def ico_bulb(color='#FFC83D'):
    s = path('M50 10 C28 10 16 28 20 46 C22 58 34 64 36 74 L64 74 C66 64 78 58 80 46 C84 28 72 10 50 10 Z', color)
    s += rr(36, 76, 28, 8, 4, '#9AA3B8') + rr(40, 86, 20, 7, 3.5, '#6B7389')
    s += path('M36 26 C30 32 30 40 32 46', 'none', 'stroke="#FFFFFF" stroke-opacity="0.6" stroke-width="6" stroke-linecap="round"')
    return s

def ico_flower(petal='#FA4AAA', centre='#FFDE60', light=False):
    if light:
        petal, centre = lighten(petal, 0.45), lighten(centre, 0.4)
    s = ''
    for i in range(6):
        a = i * 60
        s += '<ellipse cx="50" cy="28" rx="14" ry="20" fill="%s" transform="rotate(%d 50 50)"/>' % (petal, a)
    s += circ(50, 50, 15, centre, 'stroke="%s" stroke-width="4"' % darken(centre, 0.15))
    s += circ(45, 45, 4, '#FFFFFF', 'fill-opacity="0.7"')
    return s

def ico_back(color='#FFFFFF'):
    return '<path d="M60 20 L30 50 L60 80" fill="none" stroke="%s" stroke-width="14" stroke-linecap="round" stroke-linejoin="round"/>' % color

def place(ico, x, y, size):
    return g(ico, 'translate(%s %s) scale(%s)' % (f(x), f(y), f(size / 100)))

# ============================================================================================
# Common
# ============================================================================================
def build_common():
    C = 'Common'
    icons = dict(BlockRotate=lambda: ico_rotate('#FFFFFF', '#1FC8E6'), Magnet=ico_magnet, Star=ico_star, Exp=ico_exp)
    disc = dict(BlockRotate='#2C66DA', Magnet=None, Star=None, Exp=None)
    for k, fn in icons.items():
        small = ''
        if disc[k]:
            small += circ(36, 38, 32, darken(disc[k], 0.3)) + circ(36, 36, 32, disc[k])
            small += place(fn(), 8, 8, 56)
        elif k == 'Magnet':
            small += place(fn(), -8, -6, 88)     # the magnet is narrow: draw it larger to match the others' weight
        else:
            small += place(fn(), 2, 2, 68)
        item(C, 'Icon_' + k, 72, 72, small, 'item icon in reward lists, fly icons, item bars (small)')
        big = '<circle cx="100" cy="100" r="96" fill="url(#ID_glow)"/>'
        if disc[k]:
            big += circ(100, 106, 76, darken(disc[k], 0.3)) + circ(100, 100, 76, disc[k])
            big += place(fn(), 34, 34, 132)
        elif k == 'Magnet':
            big += place(fn(), 4, -4, 192)
        else:
            big += place(fn(), 20, 20, 160)
        item(C, 'Icon_%s_big' % k, 200, 200, big, 'item icon, big: reward window, shop cards',
             defs=radgrad('#ID_glow', [(0, '#FFF6C8', 0.9), (0.6, '#FFE27A', 0.35), (1, '#FFE27A', 0)]))

    # buttons, each as a nine-slice (margins keep the rounded ends and the lip)
    for name, face, lip, use in [('btn_primary', P['green'], P['green_dark'], 'primary action (Play, OK, Receive)'),
                                 ('btn_secondary', P['blue'], P['blue_dark'], 'secondary action (Later, Back, Cancel)'),
                                 ('btn_video', P['accent'], P['accent_dark'], 'rewarded-video action (shop Buy, hint, extra box)'),
                                 ('btn_danger', P['red'], P['red_dark'], 'destructive / restart confirm')]:
        item(C, name, 360, 150, pill_button(360, 150, face, lip, r=46), use + '; normal state', nine=(56, 56, 64, 64))
        item(C, name + '_down', 360, 150, pill_button(360, 150, lighten(face, 0.08) if False else darken(face, 0.06), lip, r=46, pressed=True),
             use + '; pressed state', nine=(56, 56, 64, 64))
    item(C, 'btn_disabled', 360, 150, pill_button(360, 150, P['grey'], P['grey_dark'], r=46), 'any button, disabled state', nine=(56, 56, 64, 64))

    cb = circ(56, 62, 48, '#000000', SHADOW) + circ(56, 58, 48, P['red_dark']) + circ(56, 52, 46, P['red'])
    cb += '<ellipse cx="56" cy="26" rx="26" ry="9" fill="#FFFFFF" fill-opacity="0.3"/>' + place(ico_close(), 22, 18, 68)
    item(C, 'closeBtn', 112, 112, cb, 'close button of dialogs (child "closeBtn")')
    item(C, 'Normal_image_ADSPlay', 64, 48, place(ico_video(P['red'], '#FFFFFF'), 0, -8, 64),
         'video-play icon inline in button titles (shop "btnBuy")')
    s, d = logo()
    item(C, 'game_logo', 900, 400, s, 'game logo "Kestro Blocks" (preload and home screens)', defs=d)
    # icon button backgrounds
    for name, face, lip in [('btn_round', P['blue'], P['blue_dark']), ('btn_round_green', P['green'], P['green_dark']),
                            ('btn_round_orange', P['accent'], P['accent_dark'])]:
        s = circ(70, 78, 62, '#000000', SHADOW) + circ(70, 72, 62, lip) + circ(70, 64, 62, face)
        s += '<ellipse cx="70" cy="26" rx="34" ry="12" fill="#FFFFFF" fill-opacity="0.28"/>'
        item(C, name, 140, 140, s, 'round icon button background (place a 72-unit icon centred, 8 units above centre)')
    # settings and navigation icons (white, on round buttons or rows)
    for name, fn, use in [('icon_sound_on', lambda: ico_speaker(on=True), 'sound switch on'), ('icon_sound_off', lambda: ico_speaker(on=False), 'sound switch off'),
                          ('icon_music_on', lambda: ico_music(on=True), 'music switch on'), ('icon_music_off', lambda: ico_music(on=False), 'music switch off'),
                          ('icon_haptics_on', lambda: ico_haptics(on=True), 'haptics switch on'), ('icon_haptics_off', lambda: ico_haptics(on=False), 'haptics switch off'),
                          ('icon_language', ico_globe, 'language selector'), ('icon_home', ico_home, 'home button'),
                          ('icon_restart', ico_restart, 'restart button'), ('icon_leaderboard', ico_leaderboard, 'leaderboard button'),
                          ('icon_settings', ico_gear, 'settings button'), ('icon_shop', ico_cart, 'shop button'),
                          ('icon_play', ico_play, 'play triangle'), ('icon_back', ico_back, 'back arrow'),
                          ('icon_lock', ico_lock, 'locked feature'), ('icon_check', ico_check, 'done / claimed'),
                          ('icon_close', ico_close, 'plain close cross')]:
        item(C, name, 72, 72, place(fn(), 0, 0, 72), 'icon, white on colour: ' + use)
    # dialog frame: cream panel, blue header band, flat shadow
    w, h = 300, 300
    s = rr(6, 16, w - 12, h - 16, 48, '#000000', SHADOW)
    s += rr(6, 6, w - 12, h - 16, 48, P['panel_edge'])
    s += rr(6, 6, w - 12, h - 26, 48, P['panel'])
    s += rr(24, 24, w - 48, h - 62, 30, '#FFFFFF', 'fill-opacity="0.55"')
    item(C, 'dialog_frame', w, h, s, 'dialog body (DialogFrame, IDFAFrame, settings, reward window); stretch', nine=(60, 60, 60, 70))
    s = rr(0, 10, 600, 120, 60, P['blue_dark']) + rr(0, 0, 600, 120, 60, P['blue'])
    s += rr(40, 12, 520, 30, 15, '#FFFFFF', 'fill-opacity="0.25"')
    s += path(poly([(0, 60), (-1, 60)]), 'none')
    item(C, 'dialog_title', 600, 130, s, 'title plate across the top edge of a dialog (text "title" on it, 56 white)', nine=(64, 64, 60, 60))
    s = rr(0, 0, 200, 120, 60, '#101330', 'fill-opacity="0.82"')
    item(C, 'tip_bg', 200, 120, s, 'tip / toast background (white 40 text); stretch horizontally', nine=(60, 60, 50, 50))
    s = rr(0, 0, 200, 100, 24, '#000000', 'fill-opacity="0.08"') + rr(0, 4, 200, 96, 24, '#FFFFFF', 'fill-opacity="0.6"')
    item(C, 'panel_inset', 200, 100, s, 'inset area inside dialogs (score rows, lists)', nine=(28, 28, 28, 28))
    s = rr(0, 0, 600, 90, 20, P['blue'], 'fill-opacity="0.14"')
    item(C, 'Setting_image_LanguageBack', 600, 90, s, 'background of every second row of the language selector', nine=(24, 24, 24, 24))
    # toggle switches
    for on in (True, False):
        tr = rr(0, 4, 160, 84, 42, P['green_dark'] if on else P['grey_dark']) + rr(0, 0, 160, 80, 40, P['green'] if on else P['grey'])
        kx = 118 if on else 42
        tr += circ(kx, 44, 32, '#000000', 'fill-opacity="0.18"') + circ(kx, 40, 32, '#FFFFFF')
        item(C, 'toggle_on' if on else 'toggle_off', 160, 88, tr, 'settings switch, %s' % ('on' if on else 'off'))
    # red dot
    s = circ(30, 32, 26, '#000000', SHADOW) + circ(30, 30, 26, '#FFFFFF') + circ(30, 30, 21, P['red'])
    s += '<ellipse cx="30" cy="20" rx="11" ry="5" fill="#FFFFFF" fill-opacity="0.35"/>'
    item(C, 'redDot', 60, 60, s, 'red dot of ComRedHint (count "txtRed" white 32 on it)', nine=(28, 28, 28, 28))
    # spinner: 8 dots, fading
    s = ''
    for i in range(8):
        a = math.radians(i * 45 - 90)
        s += circ(60 + 40 * math.cos(a), 60 + 40 * math.sin(a), 6 + i * 0.9, '#FFFFFF', 'fill-opacity="%s"' % f(0.2 + i * 0.1))
    item(C, 'loading_spinner', 120, 120, s, 'loading tip spinner; rotate 45 degrees per step')
    s = ('<circle cx="60" cy="60" r="48" fill="none" stroke="#FFFFFF" stroke-opacity="0.25" stroke-width="12"/>'
         '<path d="M60 12 A48 48 0 0 1 108 60" fill="none" stroke="#FFC83D" stroke-width="12" stroke-linecap="round"/>')
    item(C, 'ad_loading_ring', 120, 120, s, 'ad loading tip "icon" (radial fill 0..1 over the ring)')
    # reward item background and fly-icon glow
    s = rr(0, 6, 180, 180, 36, darken(P['blue'], 0.35)) + rr(0, 0, 180, 180, 36, P['blue_dark']) + rr(10, 10, 160, 160, 28, P['blue'], 'fill-opacity="0.35"')
    item(C, 'rewardItem_bg', 180, 186, s, 'one reward in the reward window list (icon big above, "x3" 44 below)', nine=(40, 40, 40, 40))
    item(C, 'fly_glow', 120, 120, '<circle cx="60" cy="60" r="58" fill="url(#ID_g)"/>', 'soft glow under a FlyIcon while it flies',
         defs=radgrad('#ID_g', [(0, '#FFFFFF', 0.9), (0.4, '#FFE27A', 0.5), (1, '#FFE27A', 0)]))
    s = '<g fill="none" stroke="#FFFFFF" stroke-width="10" stroke-linecap="round">'
    s += ''.join('<path d="M%d 0 L%d 200"/>' % (x, x - 60) for x in (70, 100)) + '</g>'
    item(C, 'shine_sweep', 120, 200, g(s, 'translate(10 0)').replace('stroke="#FFFFFF"', 'stroke="#FFFFFF" stroke-opacity="0.55"'),
         'light sweep drawn across "shiny" images (moved left to right, clipped by the image)')
    # medals for leaderboard and record rows, empty star for ratings
    for rank, (face, lip) in enumerate((('#FFC83D', '#D9931A'), ('#D7DCE6', '#9AA3B8'), ('#E09A5A', '#A9642C')), 1):
        s = path(poly([(22, 0), (42, 0), (50, 30), (36, 40)]), P['blue']) + path(poly([(78, 0), (58, 0), (50, 30), (64, 40)]), P['red'])
        s += circ(50, 62, 32, lip) + circ(50, 58, 32, face) + circ(50, 58, 24, 'none', 'stroke="#FFFFFF" stroke-opacity="0.5" stroke-width="4"')
        s += text(str(rank), 30, 50, 69, lip)
        item(C, 'icon_medal_%d' % rank, 100, 100, s, 'rank %d medal (leaderboard and high score rows)' % rank)
    pts = star_pts(50, 54, 42, 20)
    s = path(poly(pts), 'none', 'stroke="#FFFFFF" stroke-opacity="0.85" stroke-width="8" stroke-linejoin="round"')
    item(C, 'icon_star_empty', 72, 72, place(s, 0, 0, 72), 'empty star (rating dialog, unearned stars); Icon_Star is the filled one')
    # settings drop-down and text input
    s = rr(0, 6, 600, 110, 30, P['panel_edge']) + rr(0, 0, 600, 110, 30, '#FFFFFF') + rr(4, 4, 592, 102, 26, 'none', 'stroke="%s" stroke-width="4"' % P['blue'])
    item(C, 'combo_bg', 600, 116, s, 'language drop-down field (langSelector) closed; ink 44 text, icon_dropdown at the right', nine=(40, 40, 40, 44))
    s = rr(0, 0, 600, 400, 30, '#FFFFFF') + rr(2, 2, 596, 396, 28, 'none', 'stroke="%s" stroke-width="4"' % P['panel_edge'])
    item(C, 'combo_popup', 600, 400, s, 'language drop-down list background (rows 90 high)', nine=(40, 40, 40, 40))
    s = path(poly([(14, 22), (50, 22), (32, 44)]), P['blue'], 'stroke="%s" stroke-width="6" stroke-linejoin="round"' % P['blue'])
    item(C, 'icon_dropdown', 64, 64, s, 'drop-down arrow of combo_bg')
    s = rr(0, 0, 600, 110, 24, '#0B1030', 'fill-opacity="0.1"') + rr(0, 4, 600, 106, 24, '#FFFFFF') + rr(2, 6, 596, 102, 22, 'none', 'stroke="%s" stroke-width="4"' % P['panel_edge'])
    item(C, 'input_bg', 600, 110, s, 'text input field of the input dialog (iptValue, ink 44)', nine=(32, 32, 32, 32))
    s = rr(0, 0, 600, 100, 24, P['accent'], 'fill-opacity="0.3"') + rr(2, 2, 596, 96, 22, 'none', 'stroke="%s" stroke-width="4"' % P['accent'])
    item(C, 'row_highlight', 600, 100, s, 'highlighted row (the all-time record in the high score window)', nine=(28, 28, 28, 28))
    item(C, 'divider', 600, 6, rr(0, 0, 600, 6, 3, P['panel_edge']), 'thin divider between rows on a panel', nine=(4, 4, 0, 0))
    s = circ(60, 60, 56, P['blue'], 'fill-opacity="0.15"') + place(ico_gift(P['blue'], P['accent']), 20, 16, 80)
    item(C, 'icon_privacy', 120, 120, '<circle cx="60" cy="60" r="56" fill="%s" fill-opacity="0.15"/>' % P['blue'] +
         path('M60 18 L94 30 L94 58 C94 80 78 96 60 102 C42 96 26 80 26 58 L26 30 Z', P['blue']) + place(ico_check(), 34, 36, 52),
         'advertising-identifier prompt picture (IDFAFrame "bgContent")')
    s = rr(0, 0, 80, 80, 0, '#0B1030', 'fill-opacity="0.6"')
    item(C, 'mask_dim', 80, 80, s, 'dimming mask for modal layers and the tutorial (stretch to the screen)')

# ============================================================================================
# Preload and Home backgrounds, logo
# ============================================================================================
def background(w, h, seed=0):
    defs = lingrad('#ID_bg', [(0, P['bg_top']), (1, P['bg_bot'])])
    s = rr(0, 0, w, h, 0, 'url(#ID_bg)')
    # a scatter of faint rounded squares: the board's motif at rest
    import random
    rnd = random.Random(seed)
    for i in range(26):
        size = rnd.choice((60, 80, 100, 140))
        x, y = rnd.uniform(-40, w), rnd.uniform(-40, h)
        rot = rnd.uniform(-25, 25)
        s += rr(x, y, size, size, size * 0.2, P['bg_pattern'], 'fill-opacity="%s" transform="rotate(%s %s %s)"' % (f(rnd.uniform(0.04, 0.08)), f(rot), f(x + size / 2), f(y + size / 2)))
    s += '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="url(#ID_hi)"/>' % (f(w / 2), f(h * 0.3), f(w * 0.8), f(h * 0.35))
    defs += radgrad('#ID_hi', [(0, '#FFFFFF', 0.18), (1, '#FFFFFF', 0)])
    return s, defs

def logo(w=900, h=400):
    s = ''
    # row of blocks spelling the game's look above the words
    cols = [c[2] for c in CELLS]
    bx = (w - 6 * 84) / 2
    for i, c in enumerate([cols[5], cols[3], cols[0], cols[1], cols[2], cols[6]]):
        s += g(cell_face(84, c, None, 3, 16), 'translate(%s %s) rotate(%d 42 42)' % (f(bx + i * 84), 16 + (i % 2) * 6, (-6, 4, -3, 5, -4, 6)[i]))
    word1, _ = text_path(BOLD, 'Kestro', 150, w / 2, 252, 'middle', 4)
    word2, _ = text_path(BOLD, 'BLOCKS', 96, w / 2, 356, 'middle', 14)
    for d in (word1, word2):
        s += path(d, P['board'], 'stroke="%s" stroke-width="22" stroke-linejoin="round" transform="translate(0 10)"' % P['board'])
        s += path(d, P['board'], 'stroke="%s" stroke-width="22" stroke-linejoin="round"' % P['board'])
    s += path(word1, 'url(#ID_w1)')
    s += path(word2, P['accent'])
    defs = lingrad('#ID_w1', [(0, '#FFFFFF'), (1, '#CFE3FF')])
    return s, defs

def build_preload():
    s, d = background(1080, 1920, 3)
    item('Preload', 'Preload_bg', 1080, 1920, s, 'preload screen background, full screen', defs=d)
    s = rr(0, 6, 800, 64, 32, '#0B1030', 'fill-opacity="0.35"') + rr(0, 0, 800, 64, 32, P['board']) + rr(6, 6, 788, 52, 26, P['board_edge'])
    item('Preload', 'Preload_bar_bg', 800, 70, s, 'progress bar track (preload, 20 steps)', nine=(34, 34, 32, 32))
    s = rr(0, 0, 120, 52, 26, P['accent_dark']) + rr(0, 0, 120, 44, 22, P['accent']) + rr(14, 7, 92, 12, 6, '#FFFFFF', 'fill-opacity="0.45"')
    item('Preload', 'Preload_bar_fill', 120, 52, s, 'progress bar fill, inside the track with a 6-unit inset', nine=(28, 28, 26, 26))
    s = circ(30, 30, 28, 'url(#ID_g)') + path(poly(star_pts(30, 30, 16, 6, 4)), '#FFFFFF')
    item('Preload', 'Preload_bar_spark', 60, 60, s, 'spark riding the fill\'s leading edge',
         defs=radgrad('#ID_g', [(0, '#FFFFFF', 0.9), (1, '#FFE27A', 0)]))

def build_home():
    H = 'Home'
    s, d = background(1080, 1920, 7)
    item(H, 'Home_bg', 1080, 1920, s, 'home screen background, full screen', defs=d)
    item(H, 'Home_image_Star', 48, 48, place(ico_star(), 0, 0, 48), 'star inline in the star-box label ("<img src=\'ui://Home/Home_image_Star\'>")')
    ref(H, 'coinShop_video', 'ui://Common/Normal_image_ADSPlay', 'video icon inline in texts (SpecialFlags "<orangead>")')
    s = pill_button(640, 200, P['green'], P['green_dark'], r=80, lip_h=16)
    item(H, 'Home_btnPlay', 640, 200, s, 'big Play button (BtnPlay; first image, gets the shine); Common icon_play 96 at left, title white 80', nine=(100, 100, 80, 90))
    item(H, 'Home_btnPlay_down', 640, 200, pill_button(640, 200, darken(P['green'], 0.06), P['green_dark'], r=80, lip_h=16, pressed=True),
         'big Play button, pressed (content moves down 10)', nine=(100, 100, 80, 90))
    # mode switch: a track and two segment knobs
    s = rr(0, 8, 640, 120, 60, '#0B1030', 'fill-opacity="0.35"') + rr(0, 0, 640, 120, 60, P['board']) + rr(8, 8, 624, 104, 52, P['board_edge'])
    item(H, 'Home_mode_bg', 640, 128, s, 'mode switch track (home_select_mode); btnNormal left half, btnHell right half')
    for name, face, lip, icon in [('Home_mode_normal', P['green'], P['green_dark'], ico_leaf), ('Home_mode_hell', P['red'], P['red_dark'], ico_flame)]:
        s = rr(0, 8, 312, 96, 48, lip) + rr(0, 0, 312, 96, 48, face) + rr(30, 8, 252, 20, 10, '#FFFFFF', 'fill-opacity="0.28"')
        s += circ(56, 46, 36, '#FFFFFF', 'fill-opacity="0.92"') + place(icon(), 24, 14, 64)
        item(H, name, 312, 104, s, 'mode switch knob, selected page (%s); label white 44 right of the icon' % name.split('_')[-1])
    item(H, 'Home_icon_normal', 72, 72, place(ico_leaf(), 0, 0, 72), 'Normal mode icon, unselected half of the switch (at 60% opacity)')
    item(H, 'Home_icon_hell', 72, 72, place(ico_flame(), 0, 0, 72), 'Hell mode icon, unselected half of the switch (at 60% opacity)')
    # active items (star box, puzzles)
    s = rr(0, 10, 440, 170, 44, '#0B1030', 'fill-opacity="0.3"') + rr(0, 0, 440, 170, 44, '#FFFFFF', 'fill-opacity="0.16"')
    s += rr(4, 4, 432, 162, 40, 'none', 'stroke="#FFFFFF" stroke-opacity="0.35" stroke-width="4"')
    item(H, 'Home_item_bg', 440, 180, s, 'HomeActiveItem card; icon at left, rich text "info" white 40 at right', nine=(48, 48, 48, 56))
    s = place(ico_gift(P['purple'], P['accent']), 0, 0, 140) + place(ico_star(), 84, 78, 56)
    item(H, 'Home_icon_chest', 140, 140, s, 'star-box item icon (ItemChest)')
    s = place(ico_gift(P['grey'], '#D7DCE6', open_=True), 0, 0, 140) + circ(110, 110, 26, P['green']) + place(ico_check(), 88, 88, 44)
    item(H, 'Home_icon_chest_done', 140, 140, s, 'star-box item icon once every star box has been opened')
    s = rr(8, 20, 124, 112, 22, P['red_dark']) + rr(8, 14, 124, 112, 22, '#FFFFFF') + rr(8, 14, 124, 34, 16, P['red']) + rr(8, 36, 124, 12, 0, P['red'])
    s += rr(34, 4, 12, 26, 6, P['ink']) + rr(94, 4, 12, 26, 6, P['ink'])
    s += place(ico_puzzle(P['accent']), 34, 52, 72)
    item(H, 'Home_icon_puzzle', 140, 140, s, 'daily puzzles item icon (ItemChalleng)')
    s = circ(70, 78, 62, '#000000', SHADOW) + circ(70, 72, 62, P['accent_dark']) + circ(70, 64, 62, P['accent']) + place(ico_cart(P['ink']), 34, 28, 72)
    item(H, 'Home_btnShop', 140, 140, s, 'shop button (BtnShop)')
    s = circ(70, 78, 62, '#000000', SHADOW) + circ(70, 72, 62, P['purple_dark']) + circ(70, 64, 62, P['purple']) + place(ico_leaderboard(), 34, 28, 72)
    item(H, 'Home_btnRank', 140, 140, s, 'leaderboard button (BtnRank)')
    s = circ(70, 78, 62, '#000000', SHADOW) + circ(70, 72, 62, P['blue_dark']) + circ(70, 64, 62, P['blue']) + place(ico_gear(), 34, 28, 72)
    item(H, 'Home_btnSetting', 140, 140, s, 'settings button (BtnSetting)')

# ============================================================================================
# Game
# ============================================================================================
CELL = 96
def build_game():
    G = 'Game'
    # board: frame with the 10 x 10 well; cells sit on a 96-unit pitch inside a 20-unit border
    B = 20 + 10 * CELL + 20
    s = rr(0, 14, B, B, 40, '#0B1030', 'fill-opacity="0.35"')
    s += rr(0, 0, B, B, 40, P['board_edge']) + rr(6, 6, B - 12, B - 12, 34, P['board'])
    s += rr(14, 14, B - 28, B - 28, 24, '#0B1030', 'fill-opacity="0.35"')
    item(G, 'Game_board', B, B, s, 'board frame (gamePanel bg); cell (x, y) at (20 + 96x, 20 + 96y)', nine=(48, 48, 48, 48))
    s = rr(4, 4, 88, 88, 14, P['cell_empty']) + rr(4, 4, 88, 8, 4, '#0B1030', 'fill-opacity="0.3"')
    item(G, 'Game_cell_empty', CELL, CELL, s, 'empty board cell (ComBlock status "empty", under every board cell)')
    for idx, name, col, em in CELLS:
        item(G, 'Game_image_Block' + idx, CELL, CELL, cell_face(CELL, col, em),
             'filled cell, %s (L* lightness rank %d of 8); Block01 is also the "clear every block" goal icon' % (name, int(idx)))
    # hint: bright rim + white wash over the cell's own colour (drawn above the colour picture)
    s = rr(3, 3, 90, 90, 16, '#FFFFFF', 'fill-opacity="0.35"') + rr(5, 5, 86, 86, 14, 'none', 'stroke="#FFFFFF" stroke-width="6"')
    s += path(poly(star_pts(74, 22, 12, 4, 4)), '#FFFFFF')
    item(G, 'Game_block_hint', CELL, CELL, s, 'status "hint" overlay: cell that the previewed drop would clear (above the colour picture)')
    item(G, 'Game_block_disable', CELL, CELL, cell_face(CELL, '#8A92A8', None),
         'status "disable": greyed cell (game over, shapes that do not fit); replaces the colour picture')
    s = rr(3, 3, 90, 90, 16, '#FFFFFF', 'fill-opacity="0.22"') + rr(6, 6, 84, 84, 13, 'none', 'stroke="#FFFFFF" stroke-opacity="0.7" stroke-width="4" stroke-dasharray="14 8"')
    item(G, 'Game_block_shadow', CELL, CELL, s, 'status "shadow": drop preview on an empty cell (tint with the shape colour at 50% if wanted)')
    s = rr(3, 3, 90, 90, 16, 'none', 'stroke="#FFC83D" stroke-width="6"') + rr(9, 9, 78, 78, 11, '#FFC83D', 'fill-opacity="0.18"')
    item(G, 'Game_block_highlight', CELL, CELL, s, 'controller "isHighlight" page 1: the only valid placement / tutorial target cell')
    # ban cells: a stone-grey plate with rivets over the cell; cracks grow as life falls
    def ban(life):
        s = rr(3, 3, 90, 90, 16, '#5E6782') + rr(3, 3, 90, 82, 16, '#8D97B3')
        s += rr(10, 10, 76, 68, 12, '#A7B0CA')
        for cx, cy in ((18, 18), (78, 18), (18, 70), (78, 70)):
            s += circ(cx, cy, 5, '#5E6782') + circ(cx - 1, cy - 1.5, 2, '#FFFFFF', 'fill-opacity="0.6"')
        s += path('M26 26 L70 62 M70 26 L26 62', 'none', 'stroke="#5E6782" stroke-width="9" stroke-linecap="round"')
        if life >= 3:
            # reinforced: a second, darker frame of bands
            s += rr(10, 10, 76, 68, 12, 'none', 'stroke="#5E6782" stroke-width="7"')
            s += rr(3, 40, 90, 10, 0, '#5E6782', 'fill-opacity="0.55"')
        if life == 1:
            crack = 'M14 30 L34 40 L30 54 L50 60 L46 76 M34 40 L52 34 L60 20 M50 60 L70 54 L84 64 M52 34 L72 38'
            s += path(crack, 'none', 'stroke="#2E3448" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"')
            s += path(crack, 'none', 'stroke="#FFFFFF" stroke-opacity="0.4" stroke-width="2" transform="translate(1.5 2)"')
        return s
    item(G, 'blockBan_life3', CELL, CELL, ban(3), 'ban overlay "blockBan", 3 or more lives (controller life page >= 2): reinforced plate')
    item(G, 'blockBan_life2', CELL, CELL, ban(2), 'ban overlay "blockBan", life 2 (life page 1): intact plate')
    item(G, 'blockBan_life1', CELL, CELL, ban(1), 'ban overlay "blockBan", life 1 (life page 0): cracked plate')
    for k in (1, 2, 3):
        s = ''
        import random
        rnd = random.Random(k)
        for i in range(5 + k):
            a = rnd.uniform(0, 2 * math.pi); dist = 10 + k * 14
            cx, cy = 48 + dist * math.cos(a), 48 + dist * math.sin(a)
            sz = 16 - k * 3
            s += path(poly([(cx, cy - sz), (cx + sz * 0.8, cy + sz * 0.4), (cx - sz * 0.6, cy + sz * 0.7)]), '#A7B0CA',
                      'stroke="#5E6782" stroke-width="2" stroke-linejoin="round" transform="rotate(%d %s %s)" fill-opacity="%s"' % (rnd.randint(0, 360), f(cx), f(cy), f(1 - k * 0.2)))
        item(G, 'blockBan_crack%d' % k, CELL, CELL, s, 'crack effect frame %d of 3: plate shards flying off when a ban cell loses a life' % k)
    # clear effects: neutral burst (tinted by code for colour index 0 / 1) and colour bursts 2..9
    def burst(fill, core):
        s = '<circle cx="80" cy="80" r="76" fill="url(#ID_g)"/>'
        s += path(poly(star_pts(80, 80, 74, 26, 8, -90)), fill, 'fill-opacity="0.85"')
        s += rr(44, 44, 72, 72, 16, core)
        s += rr(54, 50, 52, 14, 7, '#FFFFFF', 'fill-opacity="0.6"')
        return s
    item(G, 'block_color', 160, 160, burst('#FFFFFF', '#FFFFFF'), 'clear effect, white: tinted "#ffc000" (index 0) or "#ff9000" (index 1) by code',
         defs=radgrad('#ID_g', [(0, '#FFFFFF', 0.9), (1, '#FFFFFF', 0)]))
    effcols = [c[2] for c in CELLS]
    for i in range(2, 10):
        col = effcols[(i - 2) % 8]
        item(G, 'block_color%d' % i, 160, 160, burst(col, lighten(col, 0.55)), 'clear effect of colour index %d (untinted), 160 centred on the cell' % i,
             defs=radgrad('#ID_g', [(0, lighten(col, 0.7), 0.95), (1, col, 0)]))
    s = '<circle cx="60" cy="60" r="58" fill="url(#ID_g)"/>' + path(poly(star_pts(60, 60, 50, 12, 4)), '#FFFFFF') + path(poly(star_pts(60, 60, 26, 8, 4, -45)), '#FFF3B0')
    item(G, 'block_star', 120, 120, s, 'star effect shown after the delay of a colourful clear (index >= 2); scale 0.4 -> 1.2 and fade',
         defs=radgrad('#ID_g', [(0, '#FFF6C8', 1), (1, '#FFE27A', 0)]))
    # slots and holder
    s = rr(0, 0, 300, 300, 40, '#0B1030', 'fill-opacity="0.18"')
    item(G, 'Game_slot', 300, 300, s, 'BlockCreater "bg": slot under a waiting shape', nine=(44, 44, 44, 44))
    s = rr(0, 0, 300, 300, 40, '#0B1030', 'fill-opacity="0.18"') + rr(6, 6, 288, 288, 36, 'none', 'stroke="#1FC8E6" stroke-width="8" stroke-dasharray="26 14"')
    item(G, 'Game_slot_rotate', 300, 300, s, 'BlockCreater "bg", controller rotateMode page 1 (scale, do not stretch)')
    def holder(hl):
        s = rr(0, 10, 300, 300, 44, '#0B1030', 'fill-opacity="0.3"') + rr(0, 0, 300, 300, 44, P['board'])
        s += rr(10, 10, 280, 280, 36, 'none', 'stroke="%s" stroke-width="%d"%s' % ('#FFC83D' if hl else '#FFFFFF', 8 if hl else 5, '' if hl else ' stroke-opacity="0.35"'))
        if hl:
            s += rr(10, 10, 280, 280, 36, '#FFC83D', 'fill-opacity="0.15"')
        s += rr(115, 270, 70, 34, 17, P['accent'] if hl else P['grey_dark'])
        s += path(poly([(132, 278), (168, 278), (150, 296)]), P['ink'] if hl else '#FFFFFF')
        return s
    item(G, 'Game_holder', 300, 310, holder(False), 'BlockTemp "bg": the holder, controller highlight page 0 (scale, do not stretch)')
    item(G, 'Game_holder_highlight', 300, 310, holder(True), 'BlockTemp "bg", highlight page 1 (a shape is over it)')
    s = circ(40, 44, 36, '#0B1030', 'fill-opacity="0.35"') + circ(40, 40, 36, '#1FC8E6') + circ(40, 40, 30, 'none', 'stroke="#FFFFFF" stroke-opacity="0.5" stroke-width="3"') + place(ico_rotate(), 8, 8, 64)
    item(G, 'blockRotateIcon', 80, 84, s, 'rotate badge on a shape in rotate mode (tap turns it 90 degrees)')
    # item buttons (rotate, magnet)
    for name, icon, face, lip in [('Game_btnRotate', lambda: ico_rotate('#FFFFFF', '#FFDE60'), P['blue'], P['blue_dark']),
                                  ('Game_btnMagnet', ico_magnet, P['purple'], P['purple_dark'])]:
        s = rr(0, 14, 180, 170, 44, '#000000', SHADOW) + rr(0, 10, 180, 166, 44, lip) + rr(0, 0, 180, 160, 44, face)
        s += rr(24, 8, 132, 26, 13, '#FFFFFF', 'fill-opacity="0.25"') + place(icon(), 30, 20, 120)
        item(G, name, 180, 184, s, 'item button "btnUse" (%s); count badge at top right' % name[8:].lower())
        s = rr(0, 14, 180, 170, 44, '#000000', SHADOW) + rr(0, 10, 180, 166, 44, P['grey_dark']) + rr(0, 0, 180, 160, 44, P['grey']) + place(icon(), 30, 20, 120)
        item(G, name + '_off', 180, 184, s, 'item button greyed (rotate toggle off look / unavailable)')
    s = rr(0, 14, 180, 170, 44, '#000000', SHADOW) + rr(0, 10, 180, 166, 44, P['accent_dark']) + rr(0, 0, 180, 160, 44, P['accent'])
    s += rr(24, 8, 132, 26, 13, '#FFFFFF', 'fill-opacity="0.3"') + place(ico_rotate(P['ink'], '#1FC8E6'), 30, 20, 120)
    item(G, 'Game_btnRotate_on', 180, 184, s, 'rotate button while rotate mode is on (selected)')
    s = circ(34, 36, 30, P['green_dark']) + circ(34, 32, 30, P['green']) + '<path d="M34 16 L34 48 M18 32 L50 32" stroke="#FFFFFF" stroke-width="9" stroke-linecap="round"/>'
    item(G, 'Game_badge_buy', 68, 68, s, '"btnBuy" badge: stock empty, tap opens the shop')
    s = rr(0, 4, 84, 56, 28, P['red_dark']) + rr(0, 0, 84, 54, 27, P['red'])
    item(G, 'Game_badge_count', 84, 60, s, 'count badge behind the item count (white 36)', nine=(28, 28, 27, 30))
    # level bar
    s = rr(0, 6, 600, 56, 28, '#0B1030', 'fill-opacity="0.3"') + rr(0, 0, 600, 56, 28, P['board']) + rr(5, 5, 590, 46, 23, P['board_edge'])
    item(G, 'Game_lvbar_bg', 600, 62, s, 'level bar track (UIGameLvLoading, also on the game-over window)', nine=(30, 30, 28, 28))
    s = rr(0, 0, 120, 46, 23, '#2E9147') + rr(0, 0, 120, 38, 19, P['green']) + rr(14, 6, 92, 10, 5, '#FFFFFF', 'fill-opacity="0.45"')
    item(G, 'Game_lvbar_fill', 120, 46, s, 'level bar fill (experience), 5-unit inset in the track', nine=(24, 24, 22, 22))
    s = path(poly([(50, 4), (90, 27), (90, 73), (50, 96), (10, 73), (10, 27)]), P['purple_dark'], 'stroke="%s" stroke-width="8" stroke-linejoin="round" transform="translate(0 4)"' % P['purple_dark'])
    s += path(poly([(50, 4), (90, 27), (90, 73), (50, 96), (10, 73), (10, 27)]), P['purple'], 'stroke="%s" stroke-width="8" stroke-linejoin="round"' % P['purple'])
    s += path(poly([(50, 14), (80, 31), (50, 42), (20, 31)]), '#FFFFFF', 'fill-opacity="0.2"')
    item(G, 'Game_lv_badge', 100, 106, s, 'level badge at the bar\'s left end ("txtLv" white 44 on it)')
    # star boxes on the bar: locked (not reached), ready (reached, glowing), open (claimed)
    def sbox(state):
        if state == 'locked':
            return place(ico_gift('#7D86A0', '#B8C0D4'), 4, 4, 92)
        if state == 'ready':
            return '<circle cx="50" cy="50" r="50" fill="url(#ID_g)"/>' + place(ico_gift(P['red'], P['accent']), 4, 4, 92)
        return place(ico_gift('#7D86A0', '#B8C0D4', open_=True), 4, 4, 92) + circ(74, 74, 18, P['green']) + place(ico_check(), 60, 60, 28)
    for st in ('locked', 'ready', 'open'):
        item(G, 'Game_starBox_' + st, 100, 100, sbox(st), 'star box on the level bar (gift%%d bg0/bg1), state %s' % st,
             defs=radgrad('#ID_g', [(0, '#FFF6C8', 1), (0.6, '#FFE27A', 0.5), (1, '#FFE27A', 0)]) if st == 'ready' else '')
    s = '<circle cx="80" cy="80" r="80" fill="url(#ID_g)"/>' + place(ico_gift(P['purple'], P['accent']), 14, 10, 132) + place(ico_star(), 96, 96, 56)
    item(G, 'Game_btnGiftBox', 160, 160, s, 'star box button (btnGiftBox "imgIcon")',
         defs=radgrad('#ID_g', [(0, '#FFF6C8', 0.8), (1, '#FFE27A', 0)]))
    # score area
    s = rr(0, 0, 400, 120, 40, '#0B1030', 'fill-opacity="0.28"')
    item(G, 'Game_score_bg', 400, 120, s, 'plate behind the best score / mode text', nine=(44, 44, 40, 40))
    item(G, 'Game_icon_best', 72, 72, place(ico_crown(), 0, 0, 72), 'crown before the best score ("txtHighScore")')
    s = circ(60, 66, 54, '#000000', SHADOW) + circ(60, 60, 54, P['accent_dark']) + circ(60, 54, 54, P['accent']) + place(ico_trophy('#FFFFFF', '#FFE9B0'), 22, 16, 76)
    item(G, 'Game_btnHighScore', 120, 124, s, 'high score button (btnHighScore, opens the period records)')
    s = circ(60, 66, 54, '#000000', SHADOW) + circ(60, 60, 54, P['red_dark']) + circ(60, 54, 54, P['red']) + place(ico_puzzle('#FFFFFF'), 22, 14, 76)
    item(G, 'Game_btnChalleng', 120, 124, s, 'daily puzzles button (btnChalleng)')
    s = rr(0, 0, 600, 120, 60, P['accent_dark']) + rr(0, 0, 600, 110, 55, P['accent']) + place(ico_crown(P['red'], P['red_dark']), 24, 10, 88)
    item(G, 'Game_newRecord', 600, 120, s, 'newRecordUI banner (localised text ink 52 right of the crown)', nine=(120, 60, 56, 60))
    # tutorial: hand, arrow, speech bubble
    hand = ('M44 100 L44 30 C44 20 60 20 60 30 L60 74 L60 64 C60 55 76 55 76 64 L76 78 L76 70 C76 61 92 61 92 70 L92 84 '
            'L92 78 C92 70 108 70 108 78 L108 124 C108 150 94 166 72 166 L62 166 C46 166 38 158 30 144 L12 112 C6 102 20 92 28 100 Z')
    s = path(hand, '#0B1030', 'fill-opacity="0.3" transform="translate(6 8)"')
    s += path(hand, '#FFFFFF', 'stroke="%s" stroke-width="7" stroke-linejoin="round"' % P['ink'])
    s += path('M60 74 L60 92 M76 78 L76 94 M92 84 L92 96', 'none', 'stroke="%s" stroke-width="4" stroke-linecap="round" stroke-opacity="0.5"' % P['ink'])
    s += rr(38, 150, 76, 22, 10, P['blue'], 'stroke="%s" stroke-width="6"' % P['ink'])
    s += circ(52, 18, 12, 'none', 'stroke="#FFFFFF" stroke-width="5" stroke-opacity="0.9"')
    item(G, 'Game_guide_hand', 130, 180, s, 'tutorial / hint hand (UIHintHand "img"); fingertip at (52, 22)')
    arrow = 'M10 50 L62 50 L62 24 L110 64 L62 104 L62 78 L10 78 Z'
    s = path(arrow, P['accent_dark'], 'stroke="%s" stroke-width="10" stroke-linejoin="round" transform="translate(0 6)"' % P['accent_dark'])
    s += path(arrow, P['accent'], 'stroke="%s" stroke-width="10" stroke-linejoin="round"' % P['accent'])
    s += path('M18 56 L64 56', 'none', 'stroke="#FFFFFF" stroke-opacity="0.5" stroke-width="6" stroke-linecap="round"')
    item(G, 'Game_guide_arrow', 120, 120, s, 'guideArrow: points right from the stuck shape to the holder (rotate for other directions)')
    s = rr(0, 8, 300, 150, 40, '#0B1030', 'fill-opacity="0.25"') + rr(0, 0, 300, 150, 40, '#FFFFFF')
    item(G, 'Game_guide_bubble', 300, 158, s, 'tutorial "txtInfo" bubble (ink 44 text); Game_guide_bubble_tail under it', nine=(48, 48, 44, 52))
    s = path(poly([(0, 0), (48, 0), (24, 32)]), '#FFFFFF')
    item(G, 'Game_guide_bubble_tail', 48, 32, s, 'tail of the tutorial bubble, placed on its bottom edge (y = bubble height - 10)')
    s = rr(0, 0, 160, 160, 30, '#000000', 'fill-opacity="0.35"')
    item(G, 'Game_topbar', 160, 160, s, 'translucent plate behind the top bar (topGroup)', nine=(40, 40, 40, 40))

# ============================================================================================
# Anim: combo banners, titles, celebration, gift box
# ============================================================================================
def build_anim():
    A = 'Anim'
    # combo banner base: rays, ribbon, the word COMBO
    def rays(cx, cy, r, n, col, op):
        s = ''
        for i in range(n):
            a0 = math.radians(i * 360 / n); a1 = math.radians(i * 360 / n + 360 / n / 2)
            s += path(poly([(cx, cy), (cx + r * math.cos(a0), cy + r * math.sin(a0)), (cx + r * math.cos(a1), cy + r * math.sin(a1))]), col, 'fill-opacity="%s"' % op)
        return s
    item(A, 'comCombo_rays', 600, 600, rays(300, 300, 300, 16, '#FFE27A', 0.35) + '<circle cx="300" cy="300" r="300" fill="url(#ID_g)"/>',
         'rays behind a combo banner (rotate slowly, fade in)', defs=radgrad('#ID_g', [(0, '#FFFFFF', 0.6), (0.5, '#FFFFFF', 0.15), (1, '#FFFFFF', 0)]))
    def ribbon(w, h, face, lip):
        s = path(poly([(0, 40), (90, 40), (90, h + 10), (0, h + 10), (34, (h + 50) / 2)]), darken(face, 0.35))
        s += path(poly([(w, 40), (w - 90, 40), (w - 90, h + 10), (w, h + 10), (w - 34, (h + 50) / 2)]), darken(face, 0.35))
        s += path(poly([(70, h + 10), (90, h + 10), (90, h + 24)]), darken(face, 0.55)) + path(poly([(w - 70, h + 10), (w - 90, h + 10), (w - 90, h + 24)]), darken(face, 0.55))
        s += rr(70, 12, w - 140, h, 30, lip) + rr(70, 0, w - 140, h, 30, face)
        s += rr(100, 10, w - 200, 22, 11, '#FFFFFF', 'fill-opacity="0.3"')
        return s
    faces = [P['blue'], P['green'], P['purple'], P['red'], '#FF8427', '#FA4AAA', '#1FC8E6', P['accent'], P['accent']]
    for n in range(2, 11):
        face = faces[n - 2]
        lip = darken(face, 0.3)
        s = ribbon(760, 150, face, lip)
        word, ww = text_path(BOLD, 'COMBO', 76, 0, 0, 'start', 4)
        num, nw = text_path(BOLD, '\u00d7%d' % n, 104, 0, 0, 'start')
        gap = 18
        x0 = 380 - (ww + gap + nw) / 2
        word, _ = text_path(BOLD, 'COMBO', 76, x0, 106, 'start', 4)
        num, _ = text_path(BOLD, '\u00d7%d' % n, 104, x0 + ww + gap, 116, 'start')
        numfill = '#FFFFFF' if face == P['accent'] else P['accent']
        s += path(word, darken(face, 0.45), 'stroke="%s" stroke-width="12" stroke-linejoin="round" transform="translate(0 6)"' % darken(face, 0.45))
        s += path(word, '#FFFFFF', 'stroke="%s" stroke-width="12" stroke-linejoin="round"' % darken(face, 0.45)) + path(word, '#FFFFFF')
        s += path(num, P['ink'], 'stroke="%s" stroke-width="16" stroke-linejoin="round" transform="translate(0 6)"' % P['ink'])
        s += path(num, numfill, 'stroke="%s" stroke-width="16" stroke-linejoin="round"' % P['ink'])
        s += path(num, numfill)
        for sx, sy, sr in ((130, 30, 18), (640, 10, 14), (700, 150, 12)):
            s += path(poly(star_pts(sx, sy + 10, sr, sr * 0.4, 4)), '#FFFFFF')
        item(A, 'comCombo_banner%d' % n, 760, 190, s, 'banner of comCombo%d (%d lines at once): pop in 0 -> 1.15 -> 1, hold 0.6 s, fade up' % (n, n))
    # titles for the game-over window: ribbon + stars ("titleAnim"), record variant with crown
    def title(face, record):
        s = ''
        s += g(ribbon(800, 130, face, darken(face, 0.3)), 'translate(0 110)')
        for i, (x, y, r) in enumerate(((250, 78, 40), (400, 56, 56), (550, 78, 40))):
            if record and i == 1:
                s += place(ico_crown(), 330, -14, 140)
            else:
                s += place(ico_star(), x - r, y - r, 2 * r)
        return s
    item(A, 'title_gameover', 800, 270, title(P['blue'], False), 'game-over title plate ("txtWellDone" white 60 on the ribbon; stars pop one by one)')
    item(A, 'title_record', 800, 270, title(P['red'], True), 'new-record title plate (NewRecord page 1; "txtNewRecord" white 60 on the ribbon)')
    item(A, 'title_star', 120, 120, place(ico_star(), 0, 0, 120), 'single star of the title animation (scale-pop in turn)')
    item(A, 'title_rays', 600, 600, rays(300, 300, 300, 12, '#FFFFFF', 0.22), 'rays behind the title (slow turn, loop)')
    # celebration confetti (caidaiEff): ribbons and flakes in the cell colours
    cols = [c[2] for c in CELLS]
    for i in range(6):
        col = cols[i]
        if i % 2 == 0:
            s = path('M6 10 C20 0 28 20 42 10 C56 0 64 20 78 10', 'none', 'stroke="%s" stroke-width="10" stroke-linecap="round"' % col)
            item(A, 'confetti_%d' % (i + 1), 84, 24, s, 'celebration confetti streamer (caidaiEff), falls and spins')
        else:
            s = rr(2, 2, 26, 16, 4, col) + rr(4, 4, 22, 5, 2.5, '#FFFFFF', 'fill-opacity="0.4"')
            item(A, 'confetti_%d' % (i + 1), 30, 20, s, 'celebration confetti flake (caidaiEff), falls and spins')
    # star box / gift box animation pieces (comGiftBox, comStarBox)
    s = rr(20, 80, 200, 140, 20, darken(P['purple'], 0.25)) + rr(20, 80, 200, 128, 20, P['purple'])
    s += rr(104, 80, 32, 140, 0, P['accent']) + rr(36, 92, 40, 100, 14, '#FFFFFF', 'fill-opacity="0.15"')
    item(A, 'giftBox_body', 240, 230, s, 'comGiftBox / comStarBox: box body (lid sits on top at y 80)')
    s = rr(6, 24, 228, 56, 18, darken(P['purple'], 0.1)) + rr(6, 24, 228, 48, 18, lighten(P['purple'], 0.12)) + rr(100, 24, 40, 56, 0, P['accent'])
    s += ('<path d="M120 24 C80 -20 40 4 70 22 C84 30 110 28 120 24 C130 28 156 30 170 22 C200 4 160 -20 120 24 Z" fill="%s" stroke="%s" stroke-width="6"/>' % (P['accent'], P['accent_dark']))
    item(A, 'giftBox_lid', 240, 84, s, 'comGiftBox / comStarBox: lid with bow (flies up and tilts when opening)')
    item(A, 'giftBox_glow', 300, 300, '<circle cx="150" cy="150" r="150" fill="url(#ID_g)"/>' + rays(150, 150, 150, 12, '#FFFFFF', 0.3),
         'comGiftBox / comStarBox: light bursting out of the open box', defs=radgrad('#ID_g', [(0, '#FFFFFF', 1), (0.5, '#FFE27A', 0.5), (1, '#FFE27A', 0)]))
    s = path(poly(star_pts(30, 30, 28, 8, 4)), '#FFFFFF')
    item(A, 'sparkle', 60, 60, s, 'four-point sparkle sprinkled over animations')

# ============================================================================================
# Puzzle and Shop
# ============================================================================================
def build_puzzle():
    Z = 'Puzzle'
    item(Z, 'collect_icon01', 80, 80, place(ico_flower(), 0, 0, 80), 'target cell picture (PUZZLE_TARGET_BLOCK_ICON); fly icon to "iconTarget"')
    item(Z, 'collect_icon01_l', 80, 80, place(ico_flower(light=True), 0, 0, 80), 'target picture while its cell is "hint" (name + "_l")')
    s = g(cell_face(CELL, CELLS[2][2], None), 'translate(12 12)') + place(ico_flower(), 20, 20, 80)
    item(Z, 'Challenge_image_Block0301b', 120, 120, s, 'goal icon of type 2 (collect every target) (PUZZLE_TARGET_UI_ICON)')
    s = rr(0, 10, 900, 200, 40, '#0B1030', 'fill-opacity="0.2"') + rr(0, 0, 900, 200, 40, '#FFFFFF') + rr(0, 0, 24, 200, 12, P['blue'])
    item(Z, 'Puzzle_listItem_bg', 900, 210, s, 'puzzleListItem background (type icon left, texts ink, "btn" right)', nine=(48, 48, 48, 56))
    s = rr(0, 10, 900, 200, 40, '#0B1030', 'fill-opacity="0.2"') + rr(0, 0, 900, 200, 40, '#DDE1EA') + rr(0, 0, 24, 200, 12, P['grey'])
    item(Z, 'Puzzle_listItem_locked', 900, 210, s, 'puzzleListItem, isLocked page 1 (icon_lock over it, "txtUnlockHint" muted)', nine=(48, 48, 48, 56))
    s = circ(40, 40, 38, P['green']) + place(ico_check(), 8, 8, 64)
    item(Z, 'Puzzle_claimed', 80, 80, s, 'puzzleListItem rwGet page 1: reward claimed')
    s = '<circle cx="50" cy="50" r="50" fill="url(#ID_g)"/>' + place(ico_bulb(), 10, 6, 80)
    item(Z, 'Puzzle_icon_hint', 100, 100, s, 'hint (video) window icon, PuzzleHintADFrame', defs=radgrad('#ID_g', [(0, '#FFF6C8', 0.8), (1, '#FFE27A', 0)]))
    # reward boxes: boxShow (closed, offered), boxClose (closed, dim), boxOpen (opened), boxGround (shadow)
    def chest(open_, dim=False):
        wood, band = ('#9AA3B8', '#6B7389') if dim else (P['wood'], P['accent'])
        s = rr(20, 90, 200, 120, 22, darken(wood, 0.3)) + rr(20, 90, 200, 110, 22, wood)
        s += rr(20, 120, 200, 16, 0, band) + rr(104, 110, 32, 40, 8, band, 'stroke="%s" stroke-width="4"' % darken(band, 0.3))
        if open_:
            s += path('M20 90 L40 30 L200 30 L220 90 Z', darken(wood, 0.45))
            s += '<ellipse cx="120" cy="80" rx="90" ry="30" fill="url(#ID_g)"/>'
            s += place(ico_star(), 80, 30, 80)
        else:
            s += path('M20 96 C20 40 220 40 220 96 Z', lighten(wood, 0.1)) + rr(20, 80, 200, 18, 0, band)
            s += path('M50 74 C70 62 100 58 130 58', 'none', 'stroke="#FFFFFF" stroke-opacity="0.35" stroke-width="8" stroke-linecap="round"')
        return s
    d = radgrad('#ID_g', [(0, '#FFF6C8', 1), (1, '#FFE27A', 0)])
    item(Z, 'Puzzle_box_show', 240, 220, chest(False), 'puzzleRewardItem "boxShow": closed box on offer')
    item(Z, 'Puzzle_box_close', 240, 220, chest(False, True), 'puzzleRewardItem "boxClose": box not available / greyed')
    item(Z, 'Puzzle_box_open', 240, 220, chest(True), 'puzzleRewardItem "boxOpen": opened box, reward group above it', defs=d)
    item(Z, 'Puzzle_box_ground', 240, 60, '<ellipse cx="120" cy="30" rx="110" ry="26" fill="#0B1030" fill-opacity="0.3"/>', 'puzzleRewardItem "boxGround": shadow under a box')
    s = '<circle cx="120" cy="120" r="118" fill="url(#ID_g)"/>' + place(ico_trophy(), 40, 30, 160)
    item(Z, 'Puzzle_success', 240, 240, s, 'PuzzleSuccessFrame title art', defs=radgrad('#ID_g', [(0, '#FFF6C8', 0.9), (1, '#FFE27A', 0)]))
    s = circ(120, 126, 100, '#000000', SHADOW) + circ(120, 120, 100, P['grey']) + place(ico_restart(), 60, 60, 120)
    item(Z, 'Puzzle_fail', 240, 240, s, 'PuzzleFailFrame title art')

def build_shop():
    S = 'Shop'
    for kind, icon, face in (('Rotate', lambda: ico_rotate('#FFFFFF', '#FFDE60'), P['blue']), ('Magnet', ico_magnet, P['purple'])):
        for tier in (1, 2, 3):
            def pack(size):
                s = rr(0, 0, 200, 200, 44, darken(face, 0.3)) + rr(0, 0, 200, 190, 44, face)
                s += '<circle cx="100" cy="90" r="90" fill="url(#ID_g)"/>'
                n = tier
                offs = {1: [(40, 30, 120)], 2: [(10, 50, 100), (80, 24, 110)], 3: [(0, 60, 90), (56, 20, 100), (110, 60, 90)]}[n]
                for x, y, sz in offs:
                    s += place(icon(), x, y, sz)
                for i in range(tier):
                    s += path(poly(star_pts(100 + (i - (tier - 1) / 2) * 34, 172, 14, 6)), P['accent'], 'stroke="%s" stroke-width="3" stroke-linejoin="round"' % P['accent_dark'])
                return g(s, 'scale(%s)' % f(size / 200))
            dd = radgrad('#ID_g', [(0, '#FFFFFF', 0.35), (1, '#FFFFFF', 0)])
            item(S, 'pack%s%d' % (kind, tier), 200, 200, pack(200), 'shop pack icon, %s tier %d (iconUrl; also the reward window picture)' % (kind.lower(), tier), defs=dd)
            item(S, 'pack%s%dS' % (kind, tier), 120, 120, pack(120), 'shop pack icon, small (iconUrl + "S", "imgIcon" of shopItemNormal)', defs=dd)
    s = rr(0, 12, 960, 240, 44, '#0B1030', 'fill-opacity="0.25"') + rr(0, 0, 960, 240, 44, P['panel_edge']) + rr(0, 0, 960, 228, 44, P['panel'])
    item(S, 'Shop_card', 960, 252, s, 'shopItemNormal card (icon left, "txtTitle" ink 48, "btnBuy" btn_video right)', nine=(56, 56, 56, 64))
    s = rr(0, 0, 960, 120, 30, '#FFFFFF', 'fill-opacity="0.16"')
    item(S, 'Shop_group_title', 960, 120, s, 'shopGroupTitle "bg" (title white 52, info white 36)', nine=(40, 40, 40, 40))
    s = path('M0 0 L200 0 L176 36 L200 72 L0 72 Z', P['red']) + path('M0 72 L20 72 L20 86 Z', P['red_dark'])
    item(S, 'Shop_onSale', 200, 86, s, 'onSaleGroup tag behind "txtOnSale" (white 36)', nine=(24, 60, 30, 40))
    s = rr(0, 0, 1080, 220, 0, P['board'], 'fill-opacity="0.85"') + rr(0, 212, 1080, 8, 0, '#0B1030', 'fill-opacity="0.3"')
    item(S, 'Shop_top', 1080, 220, s, 'shopTop bar behind "CloseBtn" and the item bar', nine=(0, 0, 0, 20))

build_common(); build_preload(); build_home(); build_game(); build_anim(); build_puzzle(); build_shop()

os.makedirs(os.environ.get('ARTGEN_OUT', '/tmp/artgen'), exist_ok=True)
with open(os.path.join(os.environ.get('ARTGEN_OUT', '/tmp/artgen'), 'items.md'), 'w') as out:
    cur = None
    for pkg, name, w, h, use, nine in ITEMS:
        if pkg != cur:
            out.write('\n### %s\n\n| item | size | nine-slice L,R,T,B | use |\n|---|---|---|---|\n' % pkg)
            cur = pkg
        out.write('| %s | %g x %g | %s | %s |\n' % (name, w, h, ','.join(str(x) for x in nine) if nine else '-', use.replace('|', '/')))
print(len(ITEMS), 'items')
