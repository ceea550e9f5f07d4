"""Minimal TrueType outline reader: turns a text run into SVG path data (quadratic curves)."""
import struct

class Font:
    def __init__(self, path):
        self.d = open(path, 'rb').read()
        n = struct.unpack('>H', self.d[4:6])[0]
        self.t = {}
        for i in range(n):
            tag, _, off, ln = struct.unpack('>4sIII', self.d[12 + 16 * i:28 + 16 * i])
            self.t[tag.decode()] = (off, ln)
        h = self.t['head'][0]
        self.upem = struct.unpack('>H', self.d[h + 18:h + 20])[0]
        self.locfmt = struct.unpack('>h', self.d[h + 50:h + 52])[0]
        hh = self.t['hhea'][0]
        self.nhm = struct.unpack('>H', self.d[hh + 34:hh + 36])[0]
        self._cmap()

    def _cmap(self):
        c = self.t['cmap'][0]
        n = struct.unpack('>H', self.d[c + 2:c + 4])[0]
        self.map = {}
        for i in range(n):
            pid, eid, off = struct.unpack('>HHI', self.d[c + 4 + 8 * i:c + 12 + 8 * i])
            o = c + off
            if struct.unpack('>H', self.d[o:o + 2])[0] == 4 and pid == 3:
                segx2 = struct.unpack('>H', self.d[o + 6:o + 8])[0]
                seg = segx2 // 2
                ends = struct.unpack('>%dH' % seg, self.d[o + 14:o + 14 + segx2])
                starts = struct.unpack('>%dH' % seg, self.d[o + 16 + segx2:o + 16 + 2 * segx2])
                deltas = struct.unpack('>%dh' % seg, self.d[o + 16 + 2 * segx2:o + 16 + 3 * segx2])
                ro = o + 16 + 3 * segx2
                ranges = struct.unpack('>%dH' % seg, self.d[ro:ro + segx2])
                for s in range(seg):
                    for ch in range(starts[s], ends[s] + 1):
                        if ch == 0xFFFF:
                            continue
                        if ranges[s] == 0:
                            g = (ch + deltas[s]) & 0xFFFF
                        else:
                            a = ro + 2 * s + ranges[s] + 2 * (ch - starts[s])
                            g = struct.unpack('>H', self.d[a:a + 2])[0]
                            if g:
                                g = (g + deltas[s]) & 0xFFFF
                        self.map[ch] = g
                return

    def adv(self, g):
        hm = self.t['hmtx'][0]
        i = min(g, self.nhm - 1)
        return struct.unpack('>H', self.d[hm + 4 * i:hm + 4 * i + 2])[0]

    def _loc(self, g):
        l = self.t['loca'][0]
        if self.locfmt == 0:
            a, b = struct.unpack('>HH', self.d[l + 2 * g:l + 2 * g + 4])
            return a * 2, b * 2
        return struct.unpack('>II', self.d[l + 4 * g:l + 4 * g + 8])

    def contours(self, g):
        a, b = self._loc(g)
        if a == b:
            return []
        o = self.t['glyf'][0] + a
        nc = struct.unpack('>h', self.d[o:o + 2])[0]
        if nc < 0:
            out = []
            p = o + 10
            while True:
                flags, gi = struct.unpack('>HH', self.d[p:p + 4]); p += 4
                if flags & 1:
                    dx, dy = struct.unpack('>hh', self.d[p:p + 4]); p += 4
                else:
                    dx, dy = struct.unpack('>bb', self.d[p:p + 2]); p += 2
                sc = (1, 0, 0, 1)
                if flags & 8:
                    s = struct.unpack('>h', self.d[p:p + 2])[0] / 16384; p += 2; sc = (s, 0, 0, s)
                elif flags & 0x40:
                    s1, s2 = struct.unpack('>hh', self.d[p:p + 4]); p += 4; sc = (s1 / 16384, 0, 0, s2 / 16384)
                elif flags & 0x80:
                    v = struct.unpack('>hhhh', self.d[p:p + 8]); p += 8; sc = tuple(x / 16384 for x in v)
                for c in self.contours(gi):
                    out.append([(x * sc[0] + y * sc[2] + dx, x * sc[1] + y * sc[3] + dy, on) for x, y, on in c])
                if not flags & 0x20:
                    break
            return out
        ends = struct.unpack('>%dH' % nc, self.d[o + 10:o + 10 + 2 * nc])
        npts = ends[-1] + 1
        p = o + 10 + 2 * nc
        il = struct.unpack('>H', self.d[p:p + 2])[0]
        p += 2 + il
        flags = []
        while len(flags) < npts:
            f = self.d[p]; p += 1
            flags.append(f)
            if f & 8:
                r = self.d[p]; p += 1
                flags.extend([f] * r)
        xs, ys = [], []
        for arr, short, same in ((xs, 2, 16), (ys, 4, 32)):
            v = 0
            for f in flags:
                if f & short:
                    d = self.d[p]; p += 1
                    v += d if f & same else -d
                elif not f & same:
                    v += struct.unpack('>h', self.d[p:p + 2])[0]; p += 2
                arr.append(v)
        out, s = [], 0
        for e in ends:
            out.append([(xs[i], ys[i], flags[i] & 1) for i in range(s, e + 1)])
            s = e + 1
        return out

def _contour_path(c, tf):
    pts = [(tf(x, y), on) for x, y, on in c]
    n = len(pts)
    # start on an on-curve point (or the midpoint of two off-curve points)
    start = next((i for i in range(n) if pts[i][1]), None)
    if start is None:
        (a, _), (b, _) = pts[0], pts[1]
        pts.insert(0, (((a[0] + b[0]) / 2, (a[1] + b[1]) / 2), 1)); n += 1; start = 0
    pts = pts[start:] + pts[:start]
    f = lambda v: ('%.1f' % v).rstrip('0').rstrip('.')
    d = ['M%s %s' % (f(pts[0][0][0]), f(pts[0][0][1]))]
    i = 1
    prev_off = None
    for k in range(1, n + 1):
        (x, y), on = pts[k % n]
        if on:
            if prev_off:
                d.append('Q%s %s %s %s' % (f(prev_off[0]), f(prev_off[1]), f(x), f(y)))
            else:
                d.append('L%s %s' % (f(x), f(y)))
            prev_off = None
        else:
            if prev_off:
                mx, my = (prev_off[0] + x) / 2, (prev_off[1] + y) / 2
                d.append('Q%s %s %s %s' % (f(prev_off[0]), f(prev_off[1]), f(mx), f(my)))
            prev_off = (x, y)
    d.append('Z')
    return ''.join(d)

def text_path(font, text, size, x=0, y=0, anchor='middle', spacing=0):
    """SVG path data of `text` with its baseline at y; x is start, middle or end per `anchor`."""
    s = size / font.upem
    gl = [font.map.get(ord(ch), 0) for ch in text]
    width = sum(font.adv(g) for g in gl) * s + spacing * (len(gl) - 1)
    if anchor == 'middle':
        x -= width / 2
    elif anchor == 'end':
        x -= width
    parts = []
    pen = x
    for g in gl:
        ox = pen
        tf = lambda gx, gy, ox=ox: (ox + gx * s, y - gy * s)
        for c in font.contours(g):
            parts.append(_contour_path(c, tf))
        pen += font.adv(g) * s + spacing
    return ''.join(parts), width
