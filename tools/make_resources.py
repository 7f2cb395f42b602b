#!/usr/bin/python3
"""Generate Norvelle's fonts and pictures into resources/.

Everything is made here from free sources: the fonts are Debian's DejaVu
fonts under new names, the pictures are painted procedurally.  The output is
deterministic (fixed seeds), so re-running only changes files when this
script changes.

Needs Debian's python3 with fontTools, Pillow and numpy:
    /usr/bin/python3 tools/make_resources.py
"""

import math
import sys
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from fontTools.ttLib import TTFont

ROOT = Path(__file__).resolve().parent.parent
RES = ROOT / "resources"
FONT_DIR = RES / "data" / "Res" / "UI_KESTRAVON"
DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
DEJAVU_COPYRIGHT = Path("/usr/share/doc/fonts-dejavu-core/copyright")

SERIF_BOLD = str(DEJAVU / "DejaVuSerif-Bold.ttf")


# ---------------------------------------------------------------------------
# Fonts
# ---------------------------------------------------------------------------

# The DejaVu licence (inherited from Bitstream Vera) only allows modified
# copies under names without "Bitstream"/"Vera"; we also drop "DejaVu" so the
# UI cannot pick up a system DejaVu by accident.  Copyright, licence,
# vendor and URL records stay as they are.
FONT_NAME_IDS = (1, 2, 3, 4, 6, 16, 17, 18, 21, 22)

FONTS = [
    # (source, target, family, style, postscript, bold)
    ("DejaVuSans-Bold.ttf", "TAHOMABD.TTF", "Tahoma", "Bold", "Tahoma-Bold", True),
    ("DejaVuSerif.ttf", "FzTitleGameV2.ttf", "Fz Title Game V2", "Regular",
     "FzTitleGameV2-Regular", False),
    ("DejaVuSerif-Bold.ttf", "Philosopher-Bold.otf", "Philosopher", "Bold",
     "Philosopher-Bold", True),
]

# Characters the Vietnamese UI and its status lines need.
REQUIRED_CHARS = (
    [chr(c) for c in range(0x1EA0, 0x1EFA)]
    + list("ĐđƠơƯư")
    + ["\u00D7", "\u2212", "\u2026", "\u00B7", "\u2014", "\u25C6"]
)


def rename_font(src, dst, family, style, postscript, bold):
    # keep the source timestamp so re-runs give byte-identical files
    font = TTFont(str(DEJAVU / src), recalcTimestamp=False)
    name = font["name"]
    full = family if style == "Regular" else f"{family} {style}"
    name.names = [n for n in name.names if n.nameID not in FONT_NAME_IDS]
    values = {
        1: family,
        2: style,
        3: f"Norvelle: {full}: 2.37",
        4: full,
        6: postscript,
    }
    for name_id, text in values.items():
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)

    os2 = font["OS/2"]
    os2.usWeightClass = 700 if bold else 400
    sel = os2.fsSelection & ~((1 << 0) | (1 << 5) | (1 << 6))
    os2.fsSelection = sel | ((1 << 5) if bold else (1 << 6))
    font["head"].macStyle = (font["head"].macStyle & ~0b11) | (1 if bold else 0)
    dst.parent.mkdir(parents=True, exist_ok=True)
    font.save(str(dst))


def write_font_licence():
    text = DEJAVU_COPYRIGHT.read_text(encoding="utf-8")
    # Keep only the stanza that covers the fonts themselves.
    start = text.index("Files: *")
    end = text.index("Files: debian/*")
    stanza = text[start:end].rstrip() + "\n"
    lines = []
    for line in stanza.splitlines():
        if line.startswith(" "):
            line = line[1:]
            if line == ".":
                line = ""
        lines.append(line)
    note = (
        "TAHOMABD.TTF, FzTitleGameV2.ttf and Philosopher-Bold.otf in this folder "
        "are DejaVu fonts (DejaVuSans-Bold, DejaVuSerif, DejaVuSerif-Bold) "
        "renamed by tools/make_resources.py.\n\n"
    )
    (FONT_DIR / "LICENSE-DejaVu.txt").write_text(
        note + "\n".join(lines) + "\n", encoding="utf-8")


def verify_fonts():
    ok = True
    for _src, dst, family, style, postscript, bold in FONTS:
        font = TTFont(str(FONT_DIR / dst))
        name = font["name"]
        fam = name.getName(1, 3, 1, 0x409).toUnicode()
        sub = name.getName(2, 3, 1, 0x409).toUnicode()
        ps = name.getName(6, 3, 1, 0x409).toUnicode()
        cmap = font.getBestCmap()
        missing = [f"U+{ord(c):04X}" for c in REQUIRED_CHARS if ord(c) not in cmap]
        leaked = [
            (n.nameID, n.toUnicode()) for n in name.names
            if n.nameID in FONT_NAME_IDS
            and any(w in n.toUnicode() for w in ("DejaVu", "Bitstream", "Vera"))
        ]
        weight = font["OS/2"].usWeightClass
        good = (fam == family and sub == style and ps == postscript
                and not missing and not leaked
                and (weight == 700) == bold)
        ok &= good
        print(f"  {dst}: family={fam!r} style={sub!r} ps={ps!r} weight={weight} "
              f"glyphs={len(font.getGlyphOrder())} missing={missing or 'none'}"
              f"{' LEAKED ' + repr(leaked) if leaked else ''}")
    return ok


def make_fonts():
    for src, dst, family, style, postscript, bold in FONTS:
        rename_font(src, FONT_DIR / dst, family, style, postscript, bold)
    write_font_licence()
    return verify_fonts()


# ---------------------------------------------------------------------------
# Raster helpers (float RGB in 0..1, masks in 0..1)
# ---------------------------------------------------------------------------

def C(hex_colour):
    h = hex_colour.lstrip("#")
    return np.array([int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)], np.float32)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def _box(a, r, axis):
    pad = [(0, 0)] * a.ndim
    pad[axis] = (r + 1, r)
    c = np.cumsum(np.pad(a, pad, mode="edge"), axis=axis, dtype=np.float64)
    n = a.shape[axis]
    hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return ((hi - lo) / (2 * r + 1)).astype(np.float32)


def blur(a, sigma, sigma_y=None):
    """Gaussian-ish blur: three box passes (no scipy needed)."""
    out = a.astype(np.float32)
    for axis, s in ((1, sigma), (0, sigma if sigma_y is None else sigma_y)):
        r = int(round((math.sqrt(4 * s * s + 1) - 1) / 2))
        if r >= 1:
            for _ in range(3):
                out = _box(out, r, axis)
    return out


def shift(a, dx, dy):
    """Translate a 2-D array by whole pixels, filling with zeros."""
    out = np.zeros_like(a)
    h, w = a.shape[:2]
    xs, xd = (slice(0, w - dx), slice(dx, w)) if dx >= 0 else (slice(-dx, w), slice(0, w + dx))
    ys, yd = (slice(0, h - dy), slice(dy, h)) if dy >= 0 else (slice(-dy, h), slice(0, h + dy))
    out[yd, xd] = a[ys, xs]
    return out


def noise(h, w, cell, seed, cell_y=None):
    """Smooth value noise in 0..1 with the given feature size in pixels."""
    rng = np.random.RandomState(seed)
    cy = cell if cell_y is None else cell_y
    gh, gw = int(h / cy) + 3, int(w / cell) + 3
    grid = rng.random_sample((gh, gw)).astype(np.float32)
    big = Image.fromarray(grid, "F").resize(
        (int(gw * cell), int(gh * cy)), Image.BICUBIC)
    return np.clip(np.asarray(big)[:h, :w], 0.0, 1.0)


def fbm(h, w, cell, seed, octaves=5, gain=0.5, cell_y=None):
    total = np.zeros((h, w), np.float32)
    amp, norm = 1.0, 0.0
    cy = cell if cell_y is None else cell_y
    for i in range(octaves):
        c = max(cell / 2 ** i, 1.5)
        c_y = max(cy / 2 ** i, 1.5)
        total += amp * noise(h, w, c, seed * 31 + i, c_y)
        norm += amp
        amp *= gain
    return total / norm


def noise1d(n, cell, seed, octaves=4, gain=0.5):
    """1-D fractal noise in about -1..1 (for ridges and rock outlines)."""
    rng = np.random.RandomState(seed)
    x = np.arange(n, dtype=np.float32)
    total = np.zeros(n, np.float32)
    amp, norm = 1.0, 0.0
    for i in range(octaves):
        c = max(cell / 2 ** i, 1.0)
        pts = rng.uniform(-1, 1, int(n / c) + 4)
        xp = np.arange(len(pts)) * c
        # cosine interpolation between lattice points keeps ridges smooth
        idx = np.clip((x // c).astype(int), 0, len(pts) - 2)
        t = (x - xp[idx]) / c
        t = (1 - np.cos(t * math.pi)) / 2
        total += amp * (pts[idx] * (1 - t) + pts[idx + 1] * t)
        norm += amp
        amp *= gain
    return total / norm


class Raster:
    """Anti-aliased shape masks drawn with PIL at 4x and box-filtered down."""

    def __init__(self, w, h, ss=4):
        self.w, self.h, self.ss = w, h, ss

    def draw(self, fn, box, pad=4):
        x0 = max(int(math.floor(box[0])) - pad, 0)
        y0 = max(int(math.floor(box[1])) - pad, 0)
        x1 = min(int(math.ceil(box[2])) + pad, self.w)
        y1 = min(int(math.ceil(box[3])) + pad, self.h)
        out = np.zeros((self.h, self.w), np.float32)
        if x1 <= x0 or y1 <= y0:
            return out
        s = self.ss
        im = Image.new("L", ((x1 - x0) * s, (y1 - y0) * s), 0)
        d = ImageDraw.Draw(im)

        def T(pts):
            return [((x - x0) * s, (y - y0) * s) for x, y in pts]

        fn(d, T, s)
        small = im.resize((x1 - x0, y1 - y0), Image.BOX)
        out[y0:y1, x0:x1] = np.asarray(small, np.float32) / 255.0
        return out

    def poly(self, pts):
        xs, ys = zip(*pts)
        return self.draw(lambda d, T, s: d.polygon(T(pts), fill=255),
                         (min(xs), min(ys), max(xs), max(ys)))

    def polys(self, plist):
        xs = [x for p in plist for x, _ in p]
        ys = [y for p in plist for _, y in p]

        def fn(d, T, s):
            for p in plist:
                d.polygon(T(p), fill=255)
        return self.draw(fn, (min(xs), min(ys), max(xs), max(ys)))

    def rrect(self, box, r):
        def fn(d, T, s):
            (a, b), (c, e) = T([(box[0], box[1]), (box[2], box[3])])
            d.rounded_rectangle((a, b, c - 1, e - 1), radius=r * s, fill=255)
        return self.draw(fn, box)

    def ellipse(self, box):
        def fn(d, T, s):
            (a, b), (c, e) = T([(box[0], box[1]), (box[2], box[3])])
            d.ellipse((a, b, c - 1, e - 1), fill=255)
        return self.draw(fn, box)

    def line(self, pts, width):
        xs, ys = zip(*pts)

        def fn(d, T, s):
            q = T(pts)
            d.line(q, fill=255, width=max(1, int(round(width * s))), joint="curve")
            r = width * s / 2
            for x, y in (q[0], q[-1]):
                d.ellipse((x - r, y - r, x + r, y + r), fill=255)
        return self.draw(fn, (min(xs) - width, min(ys) - width,
                              max(xs) + width, max(ys) + width))

    def lines(self, plist, width):
        xs = [x for p in plist for x, _ in p]
        ys = [y for p in plist for _, y in p]

        def fn(d, T, s):
            for p in plist:
                q = T(p)
                d.line(q, fill=255, width=max(1, int(round(width * s))), joint="curve")
        return self.draw(fn, (min(xs) - width, min(ys) - width,
                              max(xs) + width, max(ys) + width))


def paint(img, mask, colour, opacity=1.0):
    """Normal blend of a colour (or colour image) through a mask."""
    a = (mask * opacity)[..., None]
    img *= 1.0 - a
    img += a * colour
    return img


def add_light(img, mask, colour, opacity=1.0):
    img += (mask * opacity)[..., None] * colour
    return img


def screen(img, mask, colour, opacity=1.0):
    a = (mask * opacity)[..., None] * colour
    img[:] = 1.0 - (1.0 - img) * (1.0 - np.clip(a, 0, 1))
    return img


def gradient(t, stops):
    """Piecewise-linear colour ramp; stops = [(pos, '#rrggbb'), ...]."""
    t = np.asarray(t, np.float32)
    pos = np.array([p for p, _ in stops], np.float32)
    cols = np.stack([C(c) for _, c in stops])
    out = np.empty(t.shape + (3,), np.float32)
    for ch in range(3):
        out[..., ch] = np.interp(t, pos, cols[:, ch])
    return out


def bevel(mask, radius, light=(-0.6, -0.8), strength=1.0):
    """Signed lighting term (+ lit, - shaded) from a blurred mask height."""
    h = blur(mask, radius)
    gy, gx = np.gradient(h)
    shade = -(gx * light[0] + gy * light[1]) * radius * strength * 2.2
    return np.clip(shade, -1.0, 1.0)


def apply_shade(img, shade, mask, hi="#fff4d0", lo="#000000", k_hi=0.8, k_lo=0.7):
    lit = np.clip(shade, 0, 1) * mask
    dark = np.clip(-shade, 0, 1) * mask
    paint(img, lit, C(hi), k_hi)
    paint(img, dark, C(lo), k_lo)
    return img


def inset(mask, amount):
    """Shrink a soft mask by roughly amount pixels (blur and re-threshold)."""
    b = blur(mask, amount * 0.7)
    return smoothstep(0.85, 0.97, b) if amount > 0 else mask


def outset(mask, amount):
    """Grow a soft mask by roughly amount pixels."""
    b = blur(mask, amount * 0.7)
    return smoothstep(0.02, 0.18, b)


def to_image(img, alpha=None):
    rgb = np.clip(img, 0, 1)
    if alpha is None:
        alpha = np.ones(rgb.shape[:2], np.float32)
    arr = np.dstack([rgb, np.clip(alpha, 0, 1)[..., None]])
    return Image.fromarray((arr * 255 + 0.5).astype(np.uint8), "RGBA")


# ---------------------------------------------------------------------------
# Emblem (application icon)
# ---------------------------------------------------------------------------

def emblem(size):
    """A round gold seal with a serifed N on a dark teal field."""
    S = size
    yy, xx = np.mgrid[0:S, 0:S].astype(np.float32)
    cx = cy = (S - 1) / 2.0
    u, v = (xx - cx) / S, (yy - cy) / S
    r = np.sqrt(u * u + v * v)
    ang = np.arctan2(v, u)
    R = Raster(S, S, ss=2)
    aa = 1.5 / S  # one-and-a-half pixels of anti-aliasing

    img = np.zeros((S, S, 3), np.float32)
    alpha = np.zeros((S, S), np.float32)

    # soft golden halo that fades to nothing before the square's edge
    halo = np.clip(1 - smoothstep(0.40, 0.497, r), 0, 1) ** 1.6
    paint(img, np.ones_like(r), C("#ffcf6a"))
    alpha = np.maximum(alpha, halo * 0.55)

    disc = 1 - smoothstep(0.455 - aa, 0.455 + aa, r)
    field = 1 - smoothstep(0.365 - aa, 0.365 + aa, r)

    # gold rim: radial metal ramp, then a bevel from the disc's height
    rim_col = gradient(smoothstep(0.365, 0.455, r),
                       [(0, "#7a4a12"), (0.25, "#f7dc8c"), (0.55, "#d9a440"),
                        (0.8, "#ffe9a8"), (1, "#8c5a18")])
    sweep = 0.5 + 0.5 * np.cos(ang + 2.3)
    rim_col *= (0.8 + 0.35 * sweep)[..., None]
    paint(img, disc, rim_col)
    alpha = np.maximum(alpha, disc)

    # studs around the rim
    studs = np.zeros_like(r)
    for k in range(12):
        a = k * math.pi / 6 + math.pi / 12
        sx, sy = cx + math.cos(a) * 0.41 * S, cy + math.sin(a) * 0.41 * S
        d = np.sqrt((xx - sx) ** 2 + (yy - sy) ** 2) / S
        studs = np.maximum(studs, 1 - smoothstep(0.017 - aa, 0.017 + aa, d))
    paint(img, studs, C("#fff0b8"))
    apply_shade(img, bevel(studs, S * 0.006), studs, "#ffffff", "#5a3208", 0.7, 0.7)
    apply_shade(img, bevel(disc, S * 0.012), disc, "#fffbe8", "#3d2206", 0.55, 0.6)

    # dark teal field with a lighter heart
    fcol = gradient(smoothstep(0.0, 0.365, r),
                    [(0, "#2f6f69"), (0.55, "#164443"), (1, "#0a2426")])
    paint(img, field, fcol)
    ring = (1 - smoothstep(0.337 - aa, 0.337 + aa, r)) * smoothstep(0.327 - aa, 0.327 + aa, r)
    paint(img, ring, C("#d8ac52"), 0.9)
    # inner shadow under the rim
    paint(img, field * smoothstep(0.30, 0.365, r), C("#020a0b"), 0.55)

    # the N: two staves and a diagonal, with flared serifs
    s = S
    w = 0.068
    x_l, x_r, top, bot = -0.142, 0.142, -0.205, 0.205

    def P(x, y):
        return (cx + x * s, cy + y * s)
    fl = 0.028  # flared serif height
    staves = [
        [P(x_l - w / 2, top), P(x_l + w / 2, top), P(x_l + w / 2, bot - fl),
         P(x_l + w, bot), P(x_l - w, bot), P(x_l - w / 2, bot - fl)],
        [P(x_r - w, top), P(x_r + w, top), P(x_r + w / 2, top + fl),
         P(x_r + w / 2, bot), P(x_r - w / 2, bot), P(x_r - w / 2, top + fl)],
        [P(x_l - w / 2, top), P(x_l + w * 1.05, top),
         P(x_r + w / 2, bot), P(x_r - w * 1.05, bot)],
    ]
    rune = R.polys(staves)
    # two small diamonds beside the letter, like seal marks
    marks = R.polys([[P(-0.255, 0), P(-0.225, -0.03), P(-0.195, 0), P(-0.225, 0.03)],
                     [P(0.255, 0), P(0.225, -0.03), P(0.195, 0), P(0.225, 0.03)]])
    glyph = np.maximum(rune, marks)
    glow = blur(glyph, S * 0.02)
    screen(img, np.clip(glow * 1.4, 0, 1) * field, C("#ffc860"), 0.6)
    paint(img, blur(shift(glyph, int(S * 0.008), int(S * 0.012)), S * 0.006), C("#000000"), 0.6)
    gcol = gradient(smoothstep(cy + top * s, cy + bot * s, yy),
                    [(0, "#fff6cf"), (0.45, "#f2c862"), (0.52, "#c68a2a"), (1, "#f5cf70")])
    paint(img, glyph, gcol)
    apply_shade(img, bevel(glyph, S * 0.008), glyph, "#ffffff", "#5a3208", 0.65, 0.6)
    return to_image(img, alpha)


def make_icons():
    big = emblem(2508).resize((1254, 1254), Image.LANCZOS)
    out_big = RES / "theme" / "icon.png"
    out_big.parent.mkdir(parents=True, exist_ok=True)
    big.save(out_big, optimize=True)
    small = big.resize((48, 48), Image.LANCZOS)
    out_small = RES / "data" / "Res" / "Icon.png"
    out_small.parent.mkdir(parents=True, exist_ok=True)
    small.save(out_small, optimize=True)
    return [out_big, out_small]


# ---------------------------------------------------------------------------
# Launcher backdrop
# ---------------------------------------------------------------------------

BW, BH = 1536, 1024
# The program scales the picture to 956 x 636 and draws it at (2, 2) of the
# 960 x 640 window; these helpers map window coordinates to picture pixels.
KX, KY = BW / 956.0, BH / 636.0


def px(x):
    return (x - 2) * KX


def py(y):
    return (y - 2) * KY


def wbox(x, y, w, h, grow=0.0):
    """Window rectangle -> picture box, optionally grown by window pixels."""
    return (px(x - grow), py(y - grow), px(x + w + grow), py(y + h + grow))


CONSOLE_TOP = 686          # top edge of the dark lower band (picture px)
DING = (px(608), py(157))  # mouth of the incense vessel, where steam starts

YY, XX = np.mgrid[0:BH, 0:BW].astype(np.float32)


def chamfer(box, c):
    x0, y0, x1, y1 = box
    return [(x0 + c, y0), (x1 - c, y0), (x1, y0 + c), (x1, y1 - c),
            (x1 - c, y1), (x0 + c, y1), (x0, y1 - c), (x0, y0 + c)]


def drop_shadow(img, mask, dx=0, dy=5, radius=7, opacity=0.6, colour="#020807"):
    paint(img, blur(shift(mask, dx, dy), radius), C(colour), opacity)


# --- scenery ---------------------------------------------------------------

def paint_sky(img):
    t = YY / CONSOLE_TOP
    sky = gradient(t, [(0, "#081a1f"), (0.28, "#12333a"), (0.5, "#24504f"),
                       (0.68, "#5f7366"), (0.82, "#b99a62"), (0.93, "#e3b56a"),
                       (1, "#eec27a")])
    img[:] = sky
    # the dusk light sits behind the valley on the right
    g = np.exp(-((XX - 1110) / 360) ** 2 - ((YY - 560) / 200) ** 2)
    screen(img, g, C("#ffc873"), 0.75)
    g2 = np.exp(-((XX - 1110) / 700) ** 2 - ((YY - 600) / 380) ** 2)
    screen(img, g2, C("#6f8f7c"), 0.35)
    # the left half stays a deep jade so the title and news stand out
    left = smoothstep(820, 180, XX)
    paint(img, left, C("#0b2428"), 0.72)
    # pale setting sun, half lost in haze
    d = np.hypot(XX - 1165, YY - 470)
    paint(img, 1 - smoothstep(40, 43, d), C("#fff1cf"), 0.55)
    screen(img, np.exp(-(d / 90) ** 2), C("#ffe2a0"), 0.45)


def paint_clouds(img):
    streak = fbm(BH, BW, 260, 11, octaves=5, cell_y=34)
    body = smoothstep(0.52, 0.75, streak) * smoothstep(560, 120, YY)
    warm = np.exp(-((XX - 1110) / 420) ** 2 - ((YY - 470) / 240) ** 2)
    col = gradient(warm, [(0, "#4f7570"), (1, "#f4d49a")])
    paint(img, body, col, 0.35)
    # thin bright edges on the cloud bellies facing the sun
    edge = np.clip(body - shift(body, 0, -3), 0, 1)
    add_light(img, edge * warm, C("#ffdca0"), 0.5)


def ridge(seed, base, amp, cell, sharp=1.4):
    """Crest height per column: rolling noise plus sharpened peaks."""
    n = noise1d(BW, cell, seed, octaves=5)
    peaks = 1 - np.abs(noise1d(BW, cell * 1.7, seed + 5, octaves=3))
    return base - amp * (0.55 * n + 0.8 * peaks ** sharp)


def mountain_layer(img, seed, base, amp, cell, ink, mist, depth, opacity=1.0):
    """Ink-wash ridge: darkest along its crest, dissolving into mist below."""
    ry = ridge(seed, base, amp, cell)[None, :]
    inside = smoothstep(ry - 0.8, ry + 0.8, YY)
    fade = np.exp(-np.clip(YY - ry, 0, None) / depth)
    brush = fbm(BH, BW, 70, seed + 3, octaves=4, cell_y=220)
    k = np.clip(fade * (0.75 + 0.5 * brush), 0, 1)
    col = C(mist) * (1 - k[..., None]) + C(ink) * k[..., None]
    paint(img, inside, col, opacity)


def mist_band(img, y, height, colour, opacity, seed, x0=0, x1=BW):
    band = np.exp(-((YY - y) / height) ** 2)
    wisps = fbm(BH, BW, 300, seed, octaves=4, cell_y=40)
    span = smoothstep(x0 - 120, x0 + 120, XX) * smoothstep(x1 + 120, x1 - 120, XX)
    paint(img, band * np.clip(0.45 + 0.9 * wisps, 0, 1) * span, C(colour), opacity)


def pinnacle_mask(cx, top, bottom, w_top, w_bot, seed, dome=0.35, wobble=0.26):
    """Karst pillar mask from per-row edges; also returns -1..1 across it."""
    ys = np.arange(BH, dtype=np.float32)
    t = np.clip((ys - top) / (bottom - top), 0, 1)
    half = (w_top + (w_bot - w_top) * t ** 1.8) / 2
    nl = noise1d(BH, 46, seed, octaves=5)
    nr = noise1d(BH, 46, seed + 1, octaves=5)
    left = cx - half * (1 + wobble * nl)
    right = cx + half * (1 + wobble * nr)
    # rounded crown, slightly lopsided
    dome_h = max(w_top * dome, 4)
    k = np.clip((top + dome_h - ys) / dome_h, 0, 1)
    shrink = np.sqrt(np.clip(1 - k ** 2.2, 0, 1))
    mid = (left + right) / 2 + w_top * 0.08 * k
    hw = np.maximum((right - left) / 2 * shrink, 0.01)
    left, right = (mid - hw)[:, None], (mid + hw)[:, None]
    mask = (smoothstep(left - 0.7, left + 0.7, XX) * smoothstep(right + 0.7, right - 0.7, XX)
            * (ys >= top)[:, None])
    across = np.clip((XX - mid[:, None]) / hw[:, None], -1, 1)
    return mask, across


def paint_pinnacle(img, cx, top, bottom, w_top, w_bot, seed, ink, haze,
                   rim_light=0.6, dome=0.35, lit="#a08458"):
    """Near karst pillar, modelled and textured, sinking into the mist."""
    mask, s = pinnacle_mask(cx, top, bottom, w_top, w_bot, seed, dome)
    # round form lit from the low sun on the right
    light = np.clip(0.5 + 0.5 * s, 0, 1) ** 1.6
    # vertical axe-cut strokes and a few horizontal ledges
    strokes = fbm(BH, BW, 6, seed + 2, octaves=3, cell_y=46)
    ledges = (smoothstep(0.66, 0.78, fbm(BH, BW, 40, seed + 4, octaves=3, cell_y=5))
              * smoothstep(0.45, 0.6, noise(BH, BW, 30, seed + 6)))
    tone = np.clip(light * 0.75 + 0.55 * (strokes - 0.5) - 0.25 * ledges, 0, 1)
    col = gradient(tone, [(0, "#071315"), (0.35, ink), (0.75, haze), (1, lit)])
    # lower parts sink into the valley mist
    sink = smoothstep(top + (bottom - top) * 0.3, bottom, YY)
    col = col * (1 - sink[..., None] * 0.85) + C("#b9a27a") * sink[..., None] * 0.85
    paint(img, mask, col)
    ledge_top = np.clip(ledges - shift(ledges, 0, 2), 0, 1) * mask * light
    add_light(img, ledge_top * (1 - sink), C("#ffcf88"), 0.35)
    rim = np.clip(mask - shift(mask, -3, 0), 0, 1) * (1 - sink * 0.7)
    add_light(img, blur(rim, 1.0), C("#ffc276"), rim_light)
    return mask


def paint_far_pillar(img, cx, top, w_top, w_bot, seed, ink="#3f5656", haze="#a39c80"):
    """Distant pillar: a flat ink silhouette dissolving into haze, no modelling."""
    mask, s = pinnacle_mask(cx, top, CONSOLE_TOP, w_top, w_bot, seed, dome=0.45, wobble=0.4)
    fade = np.exp(-np.clip(YY - top, 0, None) / 110)
    streak = fbm(BH, BW, 6, seed + 9, octaves=3, cell_y=50)
    k = np.clip(fade * (0.55 + 0.8 * streak) * (0.75 + 0.25 * s), 0, 1)[..., None]
    paint(img, mask, C(ink) * k + C(haze) * (1 - k), 0.85)
    rim = np.clip(mask - shift(mask, -2, 0), 0, 1) * fade
    add_light(img, rim, C("#f5c98a"), 0.25)


def paint_shrubs(img, R, mask, top, bottom, seed, count=26):
    """Dark shrubs and moss clinging to a pillar's crown and ledges."""
    rng = np.random.RandomState(seed)
    clumps = []
    rows = np.where(mask.max(axis=1) > 0.5)[0]
    if len(rows) == 0:
        return
    for i in range(count):
        y = top + abs(rng.normal(0, 1)) * (bottom - top) * (0.08 if i < count * 0.6 else 0.3)
        row = mask[int(min(max(y, rows[0]), rows[-1]))]
        xs = np.where(row > 0.5)[0]
        if len(xs) == 0:
            continue
        # cling to the edges more than to the face
        x = xs[0] if rng.rand() < 0.35 else xs[-1] if rng.rand() < 0.5 else rng.uniform(xs[0], xs[-1])
        r = rng.uniform(3, 8) * (1.3 if i < count * 0.6 else 0.8)
        for _ in range(3):
            ox, oy = rng.normal(0, r * 0.6), rng.normal(0, r * 0.3)
            clumps.append((x + ox - r, y + oy - r * 0.6, x + ox + r, y + oy + r * 0.6))

    def fn(d, T, s):
        for b in clumps:
            (a, c), (e, f) = T([(b[0], b[1]), (b[2], b[3])])
            d.ellipse((a, c, e, f), fill=255)
    xs_ = [b[0] for b in clumps] + [b[2] for b in clumps]
    ys_ = [b[1] for b in clumps] + [b[3] for b in clumps]
    m = R.draw(fn, (min(xs_), min(ys_), max(xs_), max(ys_)))
    paint(img, m, C("#0e2019"))
    paint(img, m * fbm(BH, BW, 3, seed, octaves=2), C("#2f4a30"), 0.7)
    add_light(img, np.clip(m - shift(m, -1, 2), 0, 1), C("#b9a85e"), 0.45)


def pine(R, x, y, h, lean, seed):
    """A windswept cliff pine: bent trunk, long arms and flat needle clouds."""
    rng = np.random.RandomState(seed)
    trunk = []
    for i in range(14):
        t = i / 13.0
        trunk.append((x + lean * h * 0.55 * math.sin(t * 1.7) + math.sin(t * 6 + seed) * h * 0.04,
                      y - h * 0.75 * t))
    wood = np.zeros((BH, BW), np.float32)
    for i in range(13):
        wood = np.maximum(wood, R.line(trunk[i:i + 2], max(h * 0.07 * (1 - i / 15.0), 1.2)))
    pads, arms = [], []
    for k in range(4):
        t = 0.35 + 0.65 * k / 3.0
        bx, by = trunk[int(round(t * 13))]
        # arms reach mostly towards the lean, like wind-trained pines
        side = math.copysign(1, lean) if k % 3 != 1 else -math.copysign(1, lean)
        reach = h * (0.55 - 0.25 * t) * (0.8 + rng.uniform(0, 0.4))
        ex, ey = bx + side * reach, by - h * 0.06 - rng.uniform(0, h * 0.05)
        arms.append([(bx, by), ((bx + ex) / 2, by - h * 0.02), (ex, ey)])
        pads.append((ex - side * reach * 0.25, ey, reach * 0.75, h * 0.11))
    tx, ty = trunk[-1]
    pads.append((tx, ty, h * 0.28, h * 0.1))
    for arm in arms:
        wood = np.maximum(wood, R.line(arm, max(h * 0.028, 1.0)))
    blobs = []
    for cx, cy, pw, ph in pads:
        # a needle cloud: flat underside, lumpy domed top
        n = 9
        for j in range(n):
            f = (j / (n - 1.0)) * 2 - 1
            bw = pw * (0.28 + 0.1 * rng.rand())
            bh = ph * (1 - 0.55 * f * f) * (0.8 + 0.4 * rng.rand())
            bx = cx + f * pw * 0.5
            blobs.append((bx - bw / 2, cy - bh, bx + bw / 2, cy + ph * 0.25))

    def fn(d, T, s):
        for b in blobs:
            (a, c), (e, f) = T([(b[0], b[1]), (b[2], b[3])])
            d.ellipse((a, c, e, f), fill=255)
    pm = R.draw(fn, (min(b[0] for b in blobs), min(b[1] for b in blobs),
                     max(b[2] for b in blobs), max(b[3] for b in blobs)))
    return wood, pm


def paint_pines(img, R, specs, ink="#0a1a17", needle="#26422f", lit="#d6b066"):
    for x, y, h, lean, seed in specs:
        wood, pads = pine(R, x, y, h, lean, seed)
        paint(img, wood, C("#140e09"))
        paint(img, pads, C(ink))
        tex = fbm(BH, BW, 2.5, seed, octaves=2)
        paint(img, pads * smoothstep(0.45, 0.75, tex), C(needle), 0.8)
        top_edge = np.clip(pads - shift(pads, -1, 2), 0, 1)
        add_light(img, top_edge, C(lit), 0.4)


def paint_pavilion(img, R, cx, base_y, s):
    """Small two-eaved pavilion silhouette with lit windows."""
    def roof(y, half, h):
        return [(cx - half - s * 0.5, y - h * 0.55), (cx - half * 0.7, y - h * 0.15),
                (cx - half * 0.35, y - h * 0.8), (cx, y - h * 1.25),
                (cx + half * 0.35, y - h * 0.8), (cx + half * 0.7, y - h * 0.15),
                (cx + half + s * 0.5, y - h * 0.55), (cx + half * 0.8, y), (cx - half * 0.8, y)]
    parts = [
        roof(base_y - s * 2.3, s * 2.4, s * 0.9),
        roof(base_y - s * 3.5, s * 1.5, s * 0.8),
        [(cx - s * 1.6, base_y - s * 2.3), (cx + s * 1.6, base_y - s * 2.3),
         (cx + s * 1.6, base_y), (cx - s * 1.6, base_y)],
        [(cx - s * 1.05, base_y - s * 3.5), (cx + s * 1.05, base_y - s * 3.5),
         (cx + s * 1.05, base_y - s * 2.6), (cx - s * 1.05, base_y - s * 2.6)],
        [(cx - s * 2.2, base_y), (cx + s * 2.2, base_y), (cx + s * 2.4, base_y + s * 0.35),
         (cx - s * 2.4, base_y + s * 0.35)],
        [(cx - 1, base_y - s * 5.0), (cx + 1, base_y - s * 5.0), (cx + 1, base_y - s * 4.2),
         (cx - 1, base_y - s * 4.2)],
    ]
    m = R.polys(parts)
    paint(img, m, C("#0b1a1b"))
    windows = R.polys([[(cx + k * s * 0.7 - s * 0.22, base_y - s * 1.7),
                        (cx + k * s * 0.7 + s * 0.22, base_y - s * 1.7),
                        (cx + k * s * 0.7 + s * 0.22, base_y - s * 0.5),
                        (cx + k * s * 0.7 - s * 0.22, base_y - s * 0.5)] for k in (-1, 0, 1)])
    paint(img, windows, C("#ffb955"), 0.9)
    screen(img, blur(windows, 6), C("#ffb04a"), 0.7)
    eaves = np.clip(m - shift(m, 0, 2), 0, 1)
    add_light(img, eaves, C("#d9a35a"), 0.35)


def paint_ding(img, R):
    """Bronze tripod incense vessel; the program's steam rises from its mouth."""
    cx, my = DING
    my += 4  # centre of the rim ellipse, the mouth opening spans ~my-6..my+5
    body = R.polys([
        # bowl
        [(cx - 33, my + 1), (cx + 33, my + 1), (cx + 38, my + 14), (cx + 36, my + 28),
         (cx + 28, my + 40), (cx + 14, my + 46), (cx - 14, my + 46), (cx - 28, my + 40),
         (cx - 36, my + 28), (cx - 38, my + 14)],
        # legs with splayed feet
        [(cx - 30, my + 36), (cx - 20, my + 42), (cx - 25, my + 66), (cx - 19, my + 74),
         (cx - 36, my + 75), (cx - 33, my + 66)],
        [(cx + 30, my + 36), (cx + 20, my + 42), (cx + 25, my + 66), (cx + 19, my + 74),
         (cx + 36, my + 75), (cx + 33, my + 66)],
        [(cx - 6, my + 44), (cx + 6, my + 44), (cx + 5, my + 68), (cx + 9, my + 76),
         (cx - 9, my + 76), (cx - 5, my + 68)],
    ])
    # upright loop handles on the rim
    ears = np.clip(R.polys([
        [(cx - 30, my - 1), (cx - 33, my - 24), (cx - 17, my - 24), (cx - 18, my - 1)],
        [(cx + 30, my - 1), (cx + 33, my - 24), (cx + 17, my - 24), (cx + 18, my - 1)],
    ]) - R.polys([
        [(cx - 28, my - 4), (cx - 29, my - 19), (cx - 22, my - 19), (cx - 22, my - 4)],
        [(cx + 28, my - 4), (cx + 29, my - 19), (cx + 22, my - 19), (cx + 22, my - 4)],
    ]), 0, 1)
    rim = R.ellipse((cx - 35, my - 7, cx + 35, my + 7))
    mouth = R.ellipse((cx - 29, my - 5, cx + 29, my + 4.5))
    shape = np.maximum.reduce([body, ears, rim])

    drop_shadow(img, shape, 6, 4, 5, 0.5)
    side = smoothstep(cx - 40, cx + 40, XX)
    bronze = gradient(side, [(0, "#1c1610"), (0.45, "#4a3520"), (0.78, "#a77a3c"),
                             (1, "#5a3f1e")])
    patina = smoothstep(0.55, 0.8, fbm(BH, BW, 9, 77, octaves=3))
    bronze = bronze * (1 - patina[..., None] * 0.5) + C("#3f6e5e") * patina[..., None] * 0.5
    paint(img, shape, bronze)
    # a cast band of thunder-scroll under the rim
    band = R.rrect((cx - 34, my + 9, cx + 34, my + 19), 2) * body
    paint(img, band, C("#2a2014"), 0.7)
    marks = R.lines([[(cx + k * 8 - 3, my + 12), (cx + k * 8, my + 16), (cx + k * 8 + 3, my + 12)]
                     for k in range(-3, 4)], 1.2) * band
    add_light(img, marks, C("#d7aa60"), 0.6)
    apply_shade(img, bevel(shape, 2.5, light=(0.8, -0.5)), shape, "#ffd89a", "#000000", 0.6, 0.5)
    paint(img, rim, C("#b88a48"), 0.5)
    # embers inside the mouth
    glow = gradient(np.clip((YY - (my - 5)) / 9.5, 0, 1), [(0, "#ffdf9a"), (1, "#b8461a")])
    paint(img, mouth, glow)
    screen(img, np.exp(-((XX - cx) / 40) ** 2 - ((YY - my + 6) / 22) ** 2), C("#ffb048"), 0.5)
    return shape


def paint_ding_rock(img, R):
    cx, my = DING
    foot = my + 80
    m = paint_pinnacle(img, cx + 4, foot + 3, 700, 124, 250, 21,
                       "#16302f", "#6f7a68", rim_light=0.75, dome=0.08)
    paint_shrubs(img, R, m, foot + 3, 700, 71, 30)
    # stone altar the vessel stands on
    slab = R.polys([[(cx - 58, foot - 2), (cx + 58, foot - 2), (cx + 64, foot + 10),
                     (cx - 64, foot + 10)]])
    paint(img, slab, gradient(smoothstep(cx - 60, cx + 60, XX),
                              [(0, "#1a2a29"), (0.7, "#4c5a52"), (1, "#8a7750")]))
    add_light(img, np.clip(slab - shift(slab, 0, 2), 0, 1), C("#ffd28a"), 0.5)
    return m


def paint_spirit_fire(img, R):
    """A sea of clouds over a valley of spirit fire; the sparks rise from it."""
    x0, x1 = px(466), px(855)
    cx = (x0 + x1) / 2
    g = np.exp(-((XX - cx) / 420) ** 2 - ((YY - CONSOLE_TOP) / 130) ** 2)
    screen(img, g, C("#ff9a45"), 0.6)
    span = smoothstep(690, 800, XX) * smoothstep(1535, 1440, XX)
    near = np.exp(-((XX - cx) / 300) ** 2)
    # two layers of billowing cloud, thicker towards the valley floor
    for i, (top, thr, lum) in enumerate(((560, 0.60, 0.55), (600, 0.58, 1.0))):
        dens = fbm(BH, BW, 70, 55 + i, octaves=5, cell_y=40)
        ramp = smoothstep(top, CONSOLE_TOP - 10, YY)
        c = smoothstep(thr - 0.05, thr + 0.05, dens * 0.55 + ramp * 0.6) * span
        depth = smoothstep(top, CONSOLE_TOP, YY)
        col = gradient(np.clip(depth * (0.35 + 0.65 * near) * lum + 0.1, 0, 1),
                       [(0, "#6f7a6c"), (0.4, "#c29a66"), (0.75, "#f2be72"), (1, "#ffe0a2")])
        paint(img, c, col, 0.9)
        # billow tops catch the light, bellies hold shadow
        tops = blur(np.clip(c - shift(c, 0, 5), 0, 1), 2.0)
        add_light(img, tops * (0.4 + 0.6 * near), C("#fff0c6"), 0.3 * lum)
        belly = blur(np.clip(c - shift(c, 0, -6), 0, 1), 3.0)
        paint(img, belly, C("#6a4a2e"), 0.2)
    # a wall of fire: turbulence pushed upwards, tallest in the middle
    base = CONSOLE_TOP + 6
    env = np.exp(-((XX[0] - cx) / 210) ** 2)
    height = (22 + 80 * env) * (0.75 + 0.5 * noise1d(BW, 60, 909, octaves=3))
    height *= smoothstep(x0 - 10, x0 + 60, XX[0]) * smoothstep(x1 + 10, x1 - 60, XX[0])
    v = (base - YY) / np.maximum(height, 1)[None, :]
    turb = fbm(BH, BW, 13, 910, octaves=4, cell_y=34)
    heat = np.clip(1.0 - v + (turb - 0.5) * 1.5 * np.clip(v, 0.2, 1), 0, 1) * (YY < base)
    heat *= (height > 2)[None, :]
    fire = smoothstep(0.05, 0.45, heat)
    col = gradient(heat, [(0, "#6a1604"), (0.3, "#c8461a"), (0.55, "#f5862a"),
                          (0.8, "#ffc45a"), (1, "#fff0c0")])
    paint(img, fire * 0.35, C("#3a1004"))
    screen(img, fire, col, 0.95)
    screen(img, np.clip(blur(fire, 12) * 1.2, 0, 1), C("#ff9a3c"), 0.45)
    np.clip(img, 0, 1, out=img)
    # sparks already on their way up
    rng = np.random.RandomState(5)
    sparks = np.zeros((BH, BW), np.float32)
    for _ in range(70):
        sx = rng.uniform(x0, x1)
        sy = CONSOLE_TOP - 40 - rng.exponential(90)
        if sy < py(70):
            continue
        r = rng.uniform(0.8, 2.0)
        sparks = np.maximum(sparks, R.ellipse((sx - r, sy - r, sx + r, sy + r))
                            * rng.uniform(0.4, 1.0))
    screen(img, np.clip(blur(sparks, 3) * 2.5, 0, 1), C("#ffb451"), 0.8)
    add_light(img, sparks, C("#fff0bd"), 0.8)
    np.clip(img, 0, 1, out=img)


def paint_console(img):
    """Dark lacquered lower band that holds the progress panel and buttons."""
    top = CONSOLE_TOP
    band = smoothstep(top - 0.5, top + 0.5, YY)
    col = gradient(smoothstep(top, BH, YY), [(0, "#123433"), (0.5, "#0c2426"),
                                              (1, "#08191b")])
    paint(img, band, col)
    # wave-scale pattern carved faintly into the lacquer
    Rw = 30.0
    pattern = np.zeros((BH, BW), np.float32)
    step = Rw / 2
    for j in range(int((BH - top) / step) + 3):
        cy = top + j * step
        off = (j % 2) * Rw
        dxm = np.mod(XX - off, 2 * Rw) - Rw
        d = np.hypot(dxm, YY - cy)
        inside = d < Rw
        rings = (0.5 + 0.5 * np.cos(d / Rw * 4 * 2 * math.pi)) ** 6
        pattern = np.where(inside, rings, pattern)  # later rows overlap earlier ones
    pattern *= band
    paint(img, pattern, C("#2d5a52"), 0.35)
    # the fire's glow spills over the band's top edge
    g = np.exp(-((XX - (px(466) + px(855)) / 2) / 360) ** 2 - ((YY - top) / 45) ** 2) * band
    screen(img, g, C("#c7762e"), 0.5)
    # gold trim with a shadow under it
    shadow = smoothstep(top + 14, top, YY) * band
    paint(img, shadow, C("#020807"), 0.5)
    trim = np.exp(-((YY - (top + 1)) / 1.5) ** 2) + 0.6 * np.exp(-((YY - (top + 6)) / 0.8) ** 2)
    paint(img, np.clip(trim, 0, 1), gradient(0.5 + 0.5 * np.sin(XX / 90.0),
                                               [(0, "#a67a34"), (1, "#f2d28a")]))


# --- chrome under the program's widgets ------------------------------------

def paint_parchment(img, R, box, seed, rollers=True):
    """Light paper panel (rolled scroll) that the status and radio text sit on."""
    x0, y0, x1, y1 = box
    paper = R.rrect(box, 5)
    if rollers:
        rods = R.polys([[(x0 - 13, y0 - 7), (x0 + 1, y0 - 7), (x0 + 1, y1 + 7), (x0 - 13, y1 + 7)],
                        [(x1 - 1, y0 - 7), (x1 + 13, y0 - 7), (x1 + 13, y1 + 7), (x1 - 1, y1 + 7)]])
    else:
        rods = np.zeros_like(paper)
    drop_shadow(img, np.maximum(paper, rods), 0, 6, 8, 0.65)
    blot = fbm(BH, BW, 40, seed, octaves=5)
    fibre = fbm(BH, BW, 3, seed + 1, octaves=2, cell_y=14)
    tone = np.clip(0.55 + 0.9 * (blot - 0.5) + 0.25 * (fibre - 0.5), 0, 1)
    col = gradient(tone, [(0, "#dccaa0"), (0.5, "#eee2c1"), (1, "#f8efd6")])
    paint(img, paper, col)
    # aged, slightly scorched margins
    burn = (1 - blur(paper, 10)) * paper
    paint(img, np.clip(burn * 2.2, 0, 1), C("#a9824a"), 0.55)
    # thin ink rule just inside the edge
    rule = np.clip(R.rrect((x0 + 5, y0 + 5, x1 - 5, y1 - 5), 3)
                   - R.rrect((x0 + 6.5, y0 + 6.5, x1 - 6.5, y1 - 6.5), 2), 0, 1)
    paint(img, rule, C("#7a5a2a"), 0.45)
    if rollers:
        for rx0, rx1 in ((x0 - 13, x0 + 1), (x1 - 1, x1 + 13)):
            rod = R.rrect((rx0, y0 - 4, rx1, y1 + 4), 3)
            wood = gradient(smoothstep(rx0, rx1, XX),
                            [(0, "#2a170a"), (0.35, "#8a5a2c"), (0.55, "#c08650"),
                             (1, "#3a2010")])
            paint(img, rod, wood)
            for cy0, cy1 in ((y0 - 9, y0 - 1), (y1 + 1, y1 + 9)):
                cap = R.rrect((rx0 - 2, cy0, rx1 + 2, cy1), 2)
                paint(img, cap, gradient(smoothstep(rx0 - 2, rx1 + 2, XX),
                                         [(0, "#6a4510"), (0.45, "#f3d283"),
                                          (1, "#7a5012")]))
                apply_shade(img, bevel(cap, 1.2), cap, "#fff6d8", "#2a1604", 0.5, 0.5)


def paint_groove(img, R, x, y, w, h):
    """Dark channel a little larger than the program's progress bar."""
    box = wbox(x, y, w, h, grow=1.6)
    r = (box[3] - box[1]) / 2
    m = R.rrect(box, r)
    lip = np.clip(shift(m, 0, 2) - m, 0, 1)
    paint(img, lip, C("#fffaea"), 0.75)
    rim = np.clip(shift(m, 0, -1) - m, 0, 1)
    paint(img, rim, C("#6d5330"), 0.6)
    paint(img, m, C("#1d2a22"))
    inner = m * blur(shift(1 - m, 0, 2), 1.5)
    paint(img, np.clip(inner * 1.5, 0, 1), C("#070c09"), 0.6)


def paint_gold_plate(img, R, box):
    """Polished gold plaque behind the start button."""
    x0, y0, x1, y1 = box
    cy = (y0 + y1) / 2
    pts = [(x0 + 14, y0), (x1 - 14, y0), (x1, y0 + 14), (x1, cy - 10), (x1 + 12, cy),
           (x1, cy + 10), (x1, y1 - 14), (x1 - 14, y1), (x0 + 14, y1), (x0, y1 - 14),
           (x0, cy + 10), (x0 - 12, cy), (x0, cy - 10), (x0, y0 + 14)]
    outer = R.poly(pts)
    drop_shadow(img, outer, 0, 7, 9, 0.7)
    screen(img, blur(outer, 14), C("#ffc45a"), 0.35)
    paint(img, outer, C("#3c2206"))
    face = inset(outer, 3.5)
    t = smoothstep(y0, y1, YY)
    gold = gradient(t, [(0, "#fff2bf"), (0.18, "#f7d67e"), (0.46, "#e9b956"),
                        (0.5, "#d49c3a"), (0.78, "#e4b04e"), (1, "#a8701e")])
    brushed = fbm(BH, BW, 120, 61, octaves=4, cell_y=2)
    gold *= (0.95 + 0.1 * brushed)[..., None]
    paint(img, face, gold)
    apply_shade(img, bevel(face, 3.0), face, "#fffbe6", "#5a3208", 0.7, 0.55)
    # engraved inner line
    line_o = inset(face, 7)
    line_i = inset(face, 8.6)
    groove = np.clip(line_o - line_i, 0, 1)
    paint(img, groove, C("#8a5a14"), 0.65)
    paint(img, np.clip(shift(groove, 0, 1) - groove, 0, 1), C("#fff4cc"), 0.6)
    # a soft sheen across the upper half
    sheen = np.exp(-((YY - (y0 + (y1 - y0) * 0.22)) / 8) ** 2) * face
    add_light(img, sheen, C("#fff7d6"), 0.25)


def paint_dark_plate(img, R, box):
    """Dark teal plaque with a bronze frame for the secondary buttons."""
    x0, y0, x1, y1 = box
    outer = R.poly(chamfer(box, 10))
    drop_shadow(img, outer, 0, 5, 7, 0.7)
    frame = gradient(smoothstep(y0, y1, YY), [(0, "#f0cf82"), (0.45, "#b8863c"),
                                             (1, "#5a3a14")])
    paint(img, outer, frame)
    face = R.poly(chamfer((x0 + 3.5, y0 + 3.5, x1 - 3.5, y1 - 3.5), 8))
    paint(img, face, gradient(smoothstep(y0, y1, YY), [(0, "#1f4a47"), (0.5, "#143634"),
                                                       (1, "#0b2122")]))
    inner = np.clip(R.poly(chamfer((x0 + 7, y0 + 7, x1 - 7, y1 - 7), 5))
                    - R.poly(chamfer((x0 + 8.2, y0 + 8.2, x1 - 8.2, y1 - 8.2), 4.5)), 0, 1)
    paint(img, inner, C("#c59a4e"), 0.55)
    apply_shade(img, bevel(outer, 1.5), outer, "#fff2c8", "#1a0e02", 0.5, 0.5)
    gloss = np.exp(-((YY - (y0 + 8)) / 6) ** 2) * face
    add_light(img, gloss, C("#6fa39a"), 0.12)


def paint_banner(img, R, box):
    """Lacquered plaque with ribbon tails under the news heading."""
    x0, y0, x1, y1 = box
    x0, x1, y0, y1 = x0 - 10, x1 + 10, y0 - 4, y1 + 4
    cy = (y0 + y1) / 2
    tails = [
        [(x0 + 8, y0 + 7), (x0 - 44, y0 + 7), (x0 - 30, cy + 3), (x0 - 44, y1 + 3),
         (x0 + 8, y1 + 3)],
        [(x1 - 8, y0 + 7), (x1 + 44, y0 + 7), (x1 + 30, cy + 3), (x1 + 44, y1 + 3),
         (x1 - 8, y1 + 3)],
    ]
    tm = R.polys(tails)
    drop_shadow(img, tm, 0, 4, 5, 0.55)
    paint(img, tm, C("#3a100d"))
    paint(img, np.clip(tm - shift(tm, 0, 2), 0, 1), C("#c9964a"), 0.6)
    paint(img, np.clip(tm - shift(tm, 0, -2), 0, 1), C("#c9964a"), 0.6)
    plaque = R.poly([(x0, y0), (x1, y0), (x1 - 6, cy), (x1, y1), (x0, y1), (x0 + 6, cy)])
    drop_shadow(img, plaque, 0, 4, 5, 0.6)
    paint(img, plaque, gradient(smoothstep(y0, y1, YY), [(0, "#7a2a1e"), (0.5, "#5a1a14"),
                                                         (1, "#3a0d0a")]))
    edge = np.clip(plaque - inset(plaque, 2.2), 0, 1)
    paint(img, edge, C("#e2b866"))
    line = np.clip(inset(plaque, 4.5) - inset(plaque, 5.7), 0, 1)
    paint(img, line, C("#d8a95a"), 0.55)
    apply_shade(img, bevel(plaque, 2.0), plaque, "#ffe0b0", "#000000", 0.35, 0.4)


def paint_news_frame(img, R, x, y, w, h):
    """Carved bronze frame around the news view (the view itself is opaque)."""
    outer_box = wbox(x, y, w, h, grow=8)
    inner_box = wbox(x, y, w, h)
    outer = R.rrect(outer_box, 6)
    drop_shadow(img, outer, 0, 7, 10, 0.75)
    diag = smoothstep(outer_box[0] + outer_box[1], outer_box[2] + outer_box[3], XX + YY)
    bronze = gradient(diag, [(0, "#d9ae62"), (0.5, "#9a6c30"), (1, "#5e3e18")])
    grain = fbm(BH, BW, 30, 17, octaves=3, cell_y=3)
    bronze *= (0.9 + 0.2 * grain)[..., None]
    paint(img, outer, bronze)
    apply_shade(img, bevel(outer, 2.0), outer, "#fff0c4", "#1c0f02", 0.55, 0.5)
    # carved channel round the middle of the frame
    mid_o = R.rrect(wbox(x, y, w, h, grow=5.2), 4)
    mid_i = R.rrect(wbox(x, y, w, h, grow=4.3), 3.5)
    channel = np.clip(mid_o - mid_i, 0, 1)
    paint(img, channel, C("#3a2408"), 0.7)
    paint(img, np.clip(shift(channel, 1, 1) - channel, 0, 1), C("#ffe3a0"), 0.45)
    # inner lip and the dark well the view fills
    inner = R.rrect(inner_box, 2)
    paint(img, np.clip(outset(inner, 2) - inner, 0, 1), C("#1a0f04"), 0.8)
    paint(img, inner, C("#101a1b"))
    # bosses at the corners and the middle of the long sides
    bx0, by0, bx1, by1 = outer_box
    mx = (bx0 + bx1) / 2
    c = 6.5
    for qx, qy in ((bx0 + c, by0 + c), (bx1 - c, by0 + c), (bx0 + c, by1 - c),
                   (bx1 - c, by1 - c), (mx, by0 + 6.5), (mx, by1 - 6.5)):
        s = 11
        d = R.poly([(qx, qy - s), (qx + s, qy), (qx, qy + s), (qx - s, qy)])
        drop_shadow(img, d, 1, 2, 2, 0.6)
        paint(img, d, gradient(smoothstep(qy - s, qy + s, YY),
                               [(0, "#fff0b8"), (0.5, "#d9a444"), (1, "#7a4c12")]))
        apply_shade(img, bevel(d, 1.6), d, "#ffffff", "#3a2004", 0.6, 0.5)
        dot = R.ellipse((qx - 2.6, qy - 2.6, qx + 2.6, qy + 2.6))
        paint(img, dot, C("#3a7a6e"))


def paint_title(img, R):
    """Large ornate NORVELLE lettering with glow, outline and bevel."""
    cx, cy = px(265), py(95)
    big = ImageFont.truetype(SERIF_BOLD, 98)
    small = ImageFont.truetype(SERIF_BOLD, 79)
    letters = [("N", big)] + [(c, small) for c in "ORVELL"] + [("E", big)]
    track = 5
    widths = [f.getlength(c) for c, f in letters]
    total = sum(widths) + track * (len(letters) - 1)
    x = cx - total / 2
    base = cy + 30  # shared baseline
    ss = 2
    im = Image.new("L", (BW * ss, BH * ss), 0)
    d = ImageDraw.Draw(im)
    for (c, f), wdt in zip(letters, widths):
        ff = ImageFont.truetype(f.path, f.size * ss)
        d.text((x * ss, base * ss), c, font=ff, fill=255, anchor="ls")
        x += wdt + track
    m = np.asarray(im.resize((BW, BH), Image.BOX), np.float32) / 255.0
    top = base - 0.73 * big.size  # cap height of the large letters
    rim = outset(m, 2.5)
    outline = outset(m, 6)
    # glow and shadow first, so the letters float above the sky
    screen(img, np.clip(blur(outline, 16) * 1.3, 0, 1), C("#ffbf5a"), 0.55)
    paint(img, blur(shift(outline, 4, 7), 5), C("#000000"), 0.75)
    paint(img, outline, C("#1b0e04"))
    paint(img, rim, gradient(smoothstep(top, base, YY), [(0, "#fbe3a0"), (1, "#9c6420")]))
    fill = gradient(smoothstep(top, base, YY),
                    [(0, "#fffbe6"), (0.3, "#ffe49a"), (0.5, "#f2bf52"), (0.53, "#b97a1e"),
                     (0.7, "#dca040"), (1, "#ffdf86")])
    paint(img, m, fill)
    apply_shade(img, bevel(m, 2.4), m, "#ffffff", "#4a2604", 0.6, 0.55)
    # fine inner edge so strokes stay crisp at the program's 0.62 scale
    paint(img, np.clip(m - inset(m, 1.2), 0, 1) * 0.5, C("#7a4a10"), 0.5)

    # ornamental rule under the lettering
    y = base + 22
    x0, x1 = cx - total / 2 + 10, cx + total / 2 - 10
    rule = R.polys([[(x0, y), (cx - 22, y - 2), (cx - 22, y + 2)],
                    [(x1, y), (cx + 22, y - 2), (cx + 22, y + 2)],
                    [(cx, y - 10), (cx + 10, y), (cx, y + 10), (cx - 10, y)],
                    [(cx - 34, y), (cx - 28, y - 5), (cx - 22, y), (cx - 28, y + 5)],
                    [(cx + 34, y), (cx + 28, y - 5), (cx + 22, y), (cx + 28, y + 5)]])
    paint(img, blur(shift(rule, 2, 3), 2), C("#000000"), 0.6)
    paint(img, rule, gradient(smoothstep(y - 10, y + 10, YY),
                              [(0, "#fff0b8"), (0.5, "#e0ae52"), (1, "#8a5a18")]))


def paint_border(img, R, inset_px=27, notch=24):
    """Thin gold double rule with stepped corners along the picture edge."""
    def path(i, n):
        x0, y0, x1, y1 = i, i, BW - 1 - i, BH - 1 - i
        return [(x0 + n, y0), (x1 - n, y0), (x1 - n, y0 + n), (x1, y0 + n),
                (x1, y1 - n), (x1 - n, y1 - n), (x1 - n, y1), (x0 + n, y1),
                (x0 + n, y1 - n), (x0, y1 - n), (x0, y0 + n), (x0 + n, y0 + n),
                (x0 + n, y0)]
    outer = R.line(path(inset_px, notch), 2.4)
    inner = R.line(path(inset_px + 6, notch), 1.1)
    m = np.maximum(outer, inner * 0.8)
    paint(img, blur(shift(m, 1, 2), 1.5), C("#000000"), 0.5)
    col = gradient(0.5 + 0.5 * np.sin((XX + YY) / 130.0), [(0, "#9c7030"), (1, "#f0d088")])
    paint(img, m, col)
    # a small gold lozenge in each stepped corner
    for qx, qy in ((inset_px + notch / 2, inset_px + notch / 2),
                   (BW - 1 - inset_px - notch / 2, inset_px + notch / 2),
                   (inset_px + notch / 2, BH - 1 - inset_px - notch / 2),
                   (BW - 1 - inset_px - notch / 2, BH - 1 - inset_px - notch / 2)):
        s = 7
        d = R.poly([(qx, qy - s), (qx + s, qy), (qx, qy + s), (qx - s, qy)])
        paint(img, d, C("#e9c272"))
        apply_shade(img, bevel(d, 1.2), d, "#ffffff", "#4a2a06", 0.5, 0.5)


def paper_and_vignette(img, seed=3):
    blot = fbm(BH, BW, 180, seed, octaves=5)
    img *= (0.93 + 0.12 * blot)[..., None]
    grain = np.random.RandomState(seed).normal(0, 1, (BH, BW)).astype(np.float32)
    img += (blur(grain, 0.6) * 0.012)[..., None]
    d = np.minimum.reduce([XX, YY, BW - 1 - XX, BH - 1 - YY])
    img *= (0.62 + 0.38 * smoothstep(0, 170, d) ** 0.8)[..., None]


def torn_edge_alpha(img):
    """Ragged, soft-edged alpha: a painted scroll torn at its margins."""
    d = np.minimum.reduce([XX, YY, BW - 1 - XX, BH - 1 - YY])
    # round the corners a little
    rc = 34.0
    for cx, cy in ((rc, rc), (BW - 1 - rc, rc), (rc, BH - 1 - rc), (BW - 1 - rc, BH - 1 - rc)):
        sel = (np.abs(XX - cx) <= rc) & (np.abs(YY - cy) <= rc) & \
              ((XX - cx) * np.sign(cx - BW / 2) > 0) & ((YY - cy) * np.sign(cy - BH / 2) > 0)
        d = np.where(sel, rc - np.hypot(XX - cx, YY - cy), d)
    coarse = fbm(BH, BW, 90, 41, octaves=5)
    fine = fbm(BH, BW, 6, 43, octaves=3)
    margin = 5.0 + 13.0 * smoothstep(0.3, 0.75, coarse) + 5.0 * (fine - 0.5)
    margin = np.maximum(margin, 4.0)
    alpha = smoothstep(margin - 1.2, margin + 1.8, d)
    # a slightly translucent fibrous fringe just inside the tear
    fringe = smoothstep(margin + 1.8, margin + 6, d)
    alpha *= 0.86 + 0.14 * fringe
    edge = (1 - smoothstep(margin + 1, margin + 7, d)) * alpha
    paint(img, edge, C("#a07a44"), 0.55)
    scorch = (1 - smoothstep(margin + 4, margin + 16, d)) * alpha
    paint(img, scorch, C("#120a04"), 0.35)
    alpha[d <= 0.5] = 0.0
    return alpha


def make_background():
    R = Raster(BW, BH)
    img = np.zeros((BH, BW, 3), np.float32)

    # scenery, back to front
    paint_sky(img)
    paint_clouds(img)
    mountain_layer(img, 101, 520, 70, 160, "#4d6a66", "#a8a88a", 60, 0.85)
    mist_band(img, 560, 40, "#c9b58a", 0.45, 5)
    mountain_layer(img, 102, 575, 60, 120, "#2c4a48", "#b9a27a", 55, 0.95)
    mist_band(img, 610, 35, "#d6b883", 0.5, 6)
    # keep the hills behind the news panel in jade dusk, not in the sunset haze
    paint(img, smoothstep(760, 220, XX) * smoothstep(380, 600, YY), C("#0b2428"), 0.5)
    for cx, top, wt, wb, seed in ((1420, 462, 30, 120, 31), (872, 500, 24, 104, 33),
                                  (1112, 522, 22, 90, 34), (1352, 538, 18, 84, 38),
                                  (1478, 520, 22, 90, 39)):
        paint_far_pillar(img, cx, top, wt, wb, seed)
    mist_band(img, 570, 45, "#cdb88f", 0.35, 7, 780, 1500)
    m = paint_pinnacle(img, 1255, 404, 700, 82, 190, 35, "#16302f", "#66705f", 0.55)
    paint_shrubs(img, R, m, 404, 700, 72, 22)
    paint_pavilion(img, R, 1262, 398, 10)
    m = paint_pinnacle(img, 792, 440, 700, 66, 160, 37, "#16302f", "#66705f", 0.5)
    paint_shrubs(img, R, m, 440, 700, 73, 20)
    paint_ding_rock(img, R)
    paint_pines(img, R, [(920, 346, 84, -1.0, 1), (1300, 408, 62, 1.0, 4),
                         (772, 450, 58, -1.0, 3)])
    paint_ding(img, R)
    mist_band(img, 640, 30, "#e0c08a", 0.55, 8, 700, 1500)
    paint_spirit_fire(img, R)
    paint_console(img)
    paper_and_vignette(img)

    # chrome under the widgets
    paint_news_frame(img, R, 100, 200, 325, 213)
    paint_banner(img, R, wbox(205, 150, 160, 23))
    paint_title(img, R)
    paint_parchment(img, R, wbox(150, 435, 460, 70), 201)
    paint_groove(img, R, 168, 465, 430, 7)
    paint_groove(img, R, 168, 493, 430, 7)
    paint_parchment(img, R, wbox(640, 445, 220, 60), 202)
    paint_gold_plate(img, R, wbox(385, 525, 195, 60, grow=1))
    for x, w in ((85, 125), (235, 115), (610, 115), (750, 115)):
        paint_dark_plate(img, R, wbox(x, 533, w, 45, grow=1))
    paint_border(img, R)

    alpha = torn_edge_alpha(img)
    out = RES / "norvelle" / "background-v1.png"
    out.parent.mkdir(parents=True, exist_ok=True)
    to_image(img, alpha).save(out, optimize=True)
    return out


def main():
    print("fonts:")
    fonts_ok = make_fonts()
    written = [FONT_DIR / f[1] for f in FONTS] + [FONT_DIR / "LICENSE-DejaVu.txt"]
    written += make_icons()
    written.append(make_background())
    print("written:")
    for p in written:
        extra = ""
        if p.suffix == ".png":
            with Image.open(p) as im:
                extra = f" {im.size[0]}x{im.size[1]} {im.mode}"
        print(f"  {p.relative_to(ROOT)}: {p.stat().st_size} bytes{extra}")
    if not fonts_ok:
        print("font verification FAILED", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
