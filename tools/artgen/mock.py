#!/usr/bin/env python3
"""Mock-ups of the home and game screens composed from the art items, to judge the style as a whole."""
import os, re, subprocess, sys
ROOT, OUTDIR = sys.argv[1], sys.argv[2]
_n = [0]
def art(pkg, name, x, y, w=None, h=None, extra=''):
    src = open(os.path.join(ROOT, 'assets/ui', pkg, 'art', name + '.svg')).read()
    m = re.search(r'width="([\d.]+)" height="([\d.]+)"', src)
    W, H = float(m.group(1)), float(m.group(2))
    w = W if w is None else w; h = H * w / W if h is None else h
    _n[0] += 1; pre = 'i%d_' % _n[0]
    body = src[src.index('>', src.index('<svg')) + 1:src.rindex('</svg>')]
    body = re.sub(r'id="([^"]+)"', lambda mm: 'id="%s%s"' % (pre, mm.group(1)), body)
    body = re.sub(r'url\(#([^)]+)\)', lambda mm: 'url(#%s%s)' % (pre, mm.group(1)), body)
    return '<svg x="%g" y="%g" width="%g" height="%g" viewBox="0 0 %g %g" preserveAspectRatio="none" %s>%s</svg>' % (x, y, w, h, W, H, extra, body)
NINE = {}
for line in open(os.path.join(os.environ.get('ARTGEN_OUT', '/tmp/artgen'), 'items.md')):
    c = [x.strip() for x in line.split('|')]
    if len(c) > 4 and c[3] not in ('-', 'nine-slice L,R,T,B', '---'):
        NINE[c[1]] = tuple(int(v) for v in c[3].split(','))
def art9(pkg, name, x, y, w, h):
    """Draws an item as a nine-slice at (x, y, w, h), as the toolkit will."""
    if name not in NINE:
        return art(pkg, name, x, y, w, h)
    src = open(os.path.join(ROOT, 'assets/ui', pkg, 'art', name + '.svg')).read()
    mm = re.search(r'width="([\d.]+)" height="([\d.]+)"', src)
    W, H = float(mm.group(1)), float(mm.group(2))
    L, R, T, Bm = NINE[name]
    _n[0] += 1; pre = 'n%d_' % _n[0]
    body = src[src.index('>', src.index('<svg')) + 1:src.rindex('</svg>')]
    body = re.sub(r'id="([^"]+)"', lambda q: 'id="%s%s"' % (pre, q.group(1)), body)
    body = re.sub(r'url\(#([^)]+)\)', lambda q: 'url(#%s%s)' % (pre, q.group(1)), body)
    defs = '<defs><g id="%ssrc">%s</g></defs>' % (pre, body)
    xs = [(0, L, 0, L), (L, W - R, L, w - R), (W - R, W, w - R, w)]
    ys = [(0, T, 0, T), (T, H - Bm, T, h - Bm), (H - Bm, H, h - Bm, h)]
    out = [defs]
    for sx0, sx1, dx0, dx1 in xs:
        for sy0, sy1, dy0, dy1 in ys:
            if sx1 - sx0 <= 0 or sy1 - sy0 <= 0 or dx1 - dx0 <= 0 or dy1 - dy0 <= 0:
                continue
            out.append('<svg x="%g" y="%g" width="%g" height="%g" viewBox="%g %g %g %g" preserveAspectRatio="none"><use href="#%ssrc"/></svg>' % (
                x + dx0, y + dy0, dx1 - dx0, dy1 - dy0, sx0, sy0, sx1 - sx0, sy1 - sy0, pre))
    return ''.join(out)
def txt(s, x, y, size, fill='#FFFFFF', anchor='middle', weight='bold', family='DejaVu Sans'):
    return '<text x="%g" y="%g" font-family="%s" font-weight="%s" font-size="%g" fill="%s" text-anchor="%s">%s</text>' % (x, y, family, weight, size, fill, anchor, s)
def ctxt(s, x, y, size, fill='#FFFFFF'):
    return ('<text x="%g" y="%g" font-family="DejaVu Sans" font-weight="bold" font-size="%g" fill="none" stroke="#1B2656" stroke-width="%g" stroke-linejoin="round" text-anchor="middle">%s</text>' % (x, y, size, size * 0.16, s)) + txt(s, x, y, size, fill)
def screen(name, parts):
    svg = '<svg xmlns="http://www.w3.org/2000/svg" width="1080" height="1920" viewBox="0 0 1080 1920">%s</svg>' % ''.join(parts)
    p = os.path.join(os.environ.get('ARTGEN_OUT', '/tmp/artgen'), name + '.svg')
    open(p, 'w').write(svg)
    subprocess.run(['rsvg-convert', p, '-o', os.path.join(OUTDIR, name + '.png')], check=True)

# ---------------- game screen ----------------
B = [
 '0000000000', '0000000000', '0000000000', '0000000050', '0010000055',
 '1130000664', '1133006644', '7733886644', 'SS3388HH44', '7733880022']
g = [art('Home', 'Home_bg', 0, 0)]
g += [art9('Game', 'Game_topbar', -40, -40, 1160, 250)]
g += [art('Common', 'btn_round', 30, 50, 120), art('Common', 'icon_home', 54, 68, 72)]
g += [art('Common', 'btn_round', 930, 50, 120), art('Common', 'icon_settings', 954, 68, 72)]
g += [ctxt('1 280', 540, 150, 96)]
g += [art('Game', 'Game_icon_best', 380, 176, 44), txt('3 460', 430, 212, 40, '#FFC83D', 'start')]
g += [art('Game', 'Game_btnHighScore', 770, 160, 80)]
g += [art('Game', 'Game_lv_badge', 40, 250, 100), ctxt('7', 90, 322, 48)]
g += [art9('Game', 'Game_lvbar_bg', 130, 276, 760, 62), art9('Game', 'Game_lvbar_fill', 135, 281, 430, 46)]
g += [art('Game', 'Game_starBox_open', 300, 256, 90), art('Game', 'Game_starBox_ready', 540, 256, 90), art('Game', 'Game_starBox_locked', 790, 256, 90)]
g += [art('Game', 'Game_btnGiftBox', 910, 236, 150)]
bx, by = 20, 400
g += [art('Game', 'Game_board', bx, by)]
cols = {'1': '01', '2': '02', '3': '03', '4': '04', '5': '05', '6': '06', '7': '07', '8': '08'}
for y in range(10):
    for x in range(10):
        cx, cy = bx + 20 + 96 * x, by + 20 + 96 * y
        g.append(art('Game', 'Game_cell_empty', cx, cy))
        c = B[y][x]
        if c in cols:
            g.append(art('Game', 'Game_image_Block' + cols[c], cx, cy))
            if y == 8:
                g.append(art('Game', 'Game_block_hint', cx, cy))
        elif c == 'S':
            g.append(art('Game', 'Game_image_Block0' + ('7' if x == 0 else '3'), cx, cy))
            g.append(art('Game', 'blockBan_life2' if x == 0 else 'blockBan_life1', cx, cy))
            g.append(art('Game', 'Game_block_hint', cx, cy))
        elif c == 'H':
            g.append(art('Game', 'Game_block_shadow', cx, cy))
# a shape being dragged above the board (lifted above the finger)
for dx, dy in ((0, 0), (1, 0)):
    g.append(art('Game', 'Game_image_Block05', bx + 20 + 96 * (6 + dx) + 10, by + 20 + 96 * 5 - 40 + 96 * dy))
g += [art('Game', 'Game_guide_hand', bx + 20 + 96 * 6 + 50, by + 20 + 96 * 7 + 20, 110)]
# slots and holder
sy = 1460
for i, sx in enumerate((30, 290, 550)):
    g.append(art('Game', 'Game_slot', sx, sy, 240))
g += [art('Game', 'Game_holder', 820, sy - 6, 230)]
def shape(cells, color, ox, oy, size, disable=False):
    out = []
    for x, y in cells:
        out.append(art('Game', 'Game_block_disable' if disable else 'Game_image_Block' + color, ox + x * size, oy + y * size, size))
    return out
g += shape([(0, 0), (1, 0), (2, 0), (0, 1)], '02', 30 + 48, sy + 72, 48)
g += shape([(0, 0), (1, 0), (0, 1), (1, 1)], '06', 290 + 72, sy + 72, 48)
g += shape([(0, 0), (0, 1), (0, 2), (1, 2), (2, 2)], '08', 550 + 48, sy + 48, 48, disable=True)
g += shape([(0, 0), (1, 0), (2, 0)], '03', 820 + 43, sy + 92, 48)
g += [art('Game', 'blockRotateIcon', 290 + 180, sy + 10, 60)]
# item buttons
g += [art('Game', 'Game_btnRotate', 60, 1740, 160), art('Game', 'Game_badge_count', 180, 1726, 70), txt('3', 215, 1768, 36)]
g += [art('Game', 'Game_btnMagnet', 250, 1740, 160), art('Game', 'Game_badge_buy', 372, 1726, 56)]
g += [txt('NORMAL', 540, 1820, 40, '#9AA3B8')]
g += [art('Anim', 'comCombo_rays', 240, 520, 600), art('Anim', 'comCombo_banner3', 160, 720, 760)]
screen('mock-game', g)

# ---------------- home screen ----------------
h = [art('Home', 'Home_bg', 0, 0), art('Common', 'game_logo', 90, 200)]
h += [art9('Home', 'Home_item_bg', 60, 700, 460, 180), art('Home', 'Home_icon_chest', 80, 712, 140)]
h += [art('Home', 'Home_image_Star', 240, 766, 48), txt('12/10', 300, 804, 44, '#6CE65C', 'start'), txt('Star box', 240, 760, 32, '#FFFFFF', 'start', 'normal')]
h += [art('Common', 'redDot', 470, 690, 60), txt('1', 500, 732, 32)]
h += [art9('Home', 'Home_item_bg', 560, 700, 460, 180), art('Home', 'Home_icon_puzzle', 580, 712, 140)]
h += [txt('Daily puzzles', 740, 760, 32, '#FFFFFF', 'start', 'normal'), txt('05:42:17', 740, 808, 44, '#FFFFFF', 'start')]
h += [art('Common', 'redDot', 970, 690, 60), txt('2', 1000, 732, 32)]
h += [art('Home', 'Home_mode_bg', 220, 1060), art('Home', 'Home_mode_normal', 228, 1068), txt('Normal', 390, 1130, 44, '#FFFFFF', 'start')]
h += [art('Home', 'Home_icon_hell', 560, 1084, 64, extra='opacity="0.6"'), txt('Hell', 650, 1130, 44, '#9AA3B8', 'start')]
h += [art('Home', 'Home_btnPlay', 220, 1260), art('Common', 'icon_play', 290, 1296, 96), txt('Play', 600, 1378, 80, '#FFFFFF')]
h += [art('Home', 'Home_btnSetting', 140, 1600), art('Home', 'Home_btnShop', 470, 1600), art('Home', 'Home_btnRank', 800, 1600)]
screen('mock-home', h)

# ---------------- game over with record ----------------
o = [art('Home', 'Home_bg', 0, 0), art('Common', 'mask_dim', 0, 0, 1080, 1920)]
o += [art9('Common', 'dialog_frame', 90, 480, 900, 1080)]
o += [art('Anim', 'title_rays', 240, 160, 600), art('Anim', 'title_record', 140, 330), txt('New record!', 540, 545, 60)]
o += [txt('Score', 540, 700, 44, '#2B2F4A', 'middle', 'normal'), txt('3 460', 540, 810, 110, '#2B2F4A')]
o += [art('Game', 'Game_lv_badge', 160, 880, 90), ctxt('8', 205, 944, 42), art9('Game', 'Game_lvbar_bg', 240, 900, 620, 62), art9('Game', 'Game_lvbar_fill', 245, 905, 220, 46)]
o += [art9('Common', 'btn_primary', 300, 1050, 480, 150), txt('Restart', 540, 1148, 56)]
o += [art('Common', 'btn_video', 140, 1270, 380, 150), art('Common', 'Normal_image_ADSPlay', 180, 1308, 64), txt('Look', 360, 1350, 48, '#2B2F4A')]
o += [art('Common', 'btn_secondary', 560, 1270, 380, 150), art('Common', 'icon_shop', 600, 1302, 64), txt('Shop', 780, 1350, 48)]
o += [art('Common', 'closeBtn', 900, 500, 112)]
import random
rnd = random.Random(4)
for i in range(40):
    o.append(art('Anim', 'confetti_%d' % rnd.randint(1, 6), rnd.uniform(0, 1040), rnd.uniform(0, 700), extra='transform="rotate(%d %d %d)"' % (rnd.randint(0, 360), 540, 400)) if False else art('Anim', 'confetti_%d' % rnd.randint(1, 6), rnd.uniform(0, 1040), rnd.uniform(0, 700)))
screen('mock-gameover', o)

# ---------------- settings dialog ----------------
t = [art('Home', 'Home_bg', 0, 0), art('Common', 'mask_dim', 0, 0, 1080, 1920)]
t += [art9('Common', 'dialog_frame', 90, 420, 900, 1100), art('Common', 'dialog_title', 240, 360, 600), txt('Settings', 540, 440, 56)]
t += [art('Common', 'closeBtn', 900, 390)]
rows = [('icon_sound_on', 'Sound', 'toggle_on'), ('icon_music_off', 'Music', 'toggle_off'), ('icon_haptics_on', 'Haptics', 'toggle_on')]
for i, (ic, label, tog) in enumerate(rows):
    y = 560 + i * 140
    t += [art('Common', 'btn_round', 160, y - 10, 110), art('Common', ic, 182, y + 6, 66), txt(label, 310, y + 62, 44, '#2B2F4A', 'start', 'normal'), art('Common', tog, 740, y + 10)]
    t += [art9('Common', 'divider', 160, y + 122, 760, 6)]
t += [art('Common', 'btn_round', 160, 980, 110), art('Common', 'icon_language', 182, 996, 66), art9('Common', 'combo_bg', 310, 985, 610, 116), txt('English', 350, 1055, 44, '#2B2F4A', 'start', 'normal'), art('Common', 'icon_dropdown', 850, 1008)]
for i, (ic, face) in enumerate((('icon_home', 'btn_round'), ('icon_restart', 'btn_round_green'), ('icon_leaderboard', 'btn_round'))):
    x = 200 + i * 270
    t += [art('Common', face, x, 1180), art('Common', ic, x + 34, 1202)]
screen('mock-settings', t)
