"""The application icon: a round gold seal with a serifed N on a dark teal field."""

import math

import numpy as np
from PIL import Image

from raster import (Raster, apply_shade, bevel, blur, gradient, paint, rgb, screen,
                    shift, smoothstep, to_image)

FIELD_RADIUS = 0.365  # of the seal's size; the gold rim runs from here
DISC_RADIUS = 0.455   # outer edge of the rim


class Seal:
    """The square the seal is drawn on: pixel grids, polar coordinates from
    the centre (as fractions of the size) and the edge softness."""

    def __init__(self, size):
        self.size = size
        self.y, self.x = np.mgrid[0:size, 0:size].astype(np.float32)
        self.cx = self.cy = (size - 1) / 2.0
        u, v = (self.x - self.cx) / size, (self.y - self.cy) / size
        self.radius = np.sqrt(u * u + v * v)
        self.angle = np.arctan2(v, u)
        self.raster = Raster(size, size, supersample=2)
        self.soft = 1.5 / size  # one-and-a-half pixels of anti-aliasing

    def inside(self, radius):
        return 1 - smoothstep(radius - self.soft, radius + self.soft, self.radius)

    def point(self, x, y):
        """Picture point of a position given in fractions of the size."""
        return (self.cx + x * self.size, self.cy + y * self.size)


def paint_halo(img, seal):
    """Soft golden halo that fades to nothing before the square's edge."""
    halo = np.clip(1 - smoothstep(0.40, 0.497, seal.radius), 0, 1) ** 1.6
    paint(img, np.ones_like(seal.radius), rgb("#ffcf6a"))
    return halo * 0.55


def paint_rim(img, seal, disc):
    """Gold rim: a radial metal ramp swept by the light."""
    colour = gradient(smoothstep(FIELD_RADIUS, DISC_RADIUS, seal.radius),
                      [(0, "#7a4a12"), (0.25, "#f7dc8c"), (0.55, "#d9a440"),
                       (0.8, "#ffe9a8"), (1, "#8c5a18")])
    sweep = 0.5 + 0.5 * np.cos(seal.angle + 2.3)
    colour *= (0.8 + 0.35 * sweep)[..., None]
    paint(img, disc, colour)


def paint_studs(img, seal):
    studs = np.zeros_like(seal.radius)
    size = seal.size
    for k in range(12):
        a = k * math.pi / 6 + math.pi / 12
        sx, sy = seal.cx + math.cos(a) * 0.41 * size, seal.cy + math.sin(a) * 0.41 * size
        d = np.sqrt((seal.x - sx) ** 2 + (seal.y - sy) ** 2) / size
        studs = np.maximum(studs, 1 - smoothstep(0.017 - seal.soft, 0.017 + seal.soft, d))
    paint(img, studs, rgb("#fff0b8"))
    apply_shade(img, bevel(studs, size * 0.006), studs, "#ffffff", "#5a3208", 0.7, 0.7)


def paint_field(img, seal, field):
    """Dark teal field with a lighter heart, a thin gold ring and the rim's shadow."""
    colour = gradient(smoothstep(0.0, FIELD_RADIUS, seal.radius),
                      [(0, "#2f6f69"), (0.55, "#164443"), (1, "#0a2426")])
    paint(img, field, colour)
    ring = seal.inside(0.337) * smoothstep(0.327 - seal.soft, 0.327 + seal.soft, seal.radius)
    paint(img, ring, rgb("#d8ac52"), 0.9)
    paint(img, field * smoothstep(0.30, FIELD_RADIUS, seal.radius), rgb("#020a0b"), 0.55)


# the N's staves, as fractions of the seal's size
STAVE_WIDTH = 0.068
LEFT_STAVE, RIGHT_STAVE, LETTER_TOP, LETTER_BOTTOM = -0.142, 0.142, -0.205, 0.205
SERIF_FLARE = 0.028  # flared serif height


def letter_mask(seal):
    """The N (two staves and a diagonal, with flared serifs) and two seal marks."""
    p = seal.point
    w, fl = STAVE_WIDTH, SERIF_FLARE
    x_l, x_r, top, bot = LEFT_STAVE, RIGHT_STAVE, LETTER_TOP, LETTER_BOTTOM
    staves = [
        [p(x_l - w / 2, top), p(x_l + w / 2, top), p(x_l + w / 2, bot - fl),
         p(x_l + w, bot), p(x_l - w, bot), p(x_l - w / 2, bot - fl)],
        [p(x_r - w, top), p(x_r + w, top), p(x_r + w / 2, top + fl),
         p(x_r + w / 2, bot), p(x_r - w / 2, bot), p(x_r - w / 2, top + fl)],
        [p(x_l - w / 2, top), p(x_l + w * 1.05, top),
         p(x_r + w / 2, bot), p(x_r - w * 1.05, bot)],
    ]
    rune = seal.raster.polys(staves)
    # two small diamonds beside the letter, like seal marks
    marks = seal.raster.polys([[p(-0.255, 0), p(-0.225, -0.03), p(-0.195, 0), p(-0.225, 0.03)],
                               [p(0.255, 0), p(0.225, -0.03), p(0.195, 0), p(0.225, 0.03)]])
    return np.maximum(rune, marks)


def paint_letter(img, seal, field):
    size = seal.size
    glyph = letter_mask(seal)
    glow = blur(glyph, size * 0.02)
    screen(img, np.clip(glow * 1.4, 0, 1) * field, rgb("#ffc860"), 0.6)
    shadow = shift(glyph, int(size * 0.008), int(size * 0.012))
    paint(img, blur(shadow, size * 0.006), rgb("#000000"), 0.6)
    colour = gradient(smoothstep(seal.cy + LETTER_TOP * size, seal.cy + LETTER_BOTTOM * size,
                                 seal.y),
                      [(0, "#fff6cf"), (0.45, "#f2c862"), (0.52, "#c68a2a"), (1, "#f5cf70")])
    paint(img, glyph, colour)
    apply_shade(img, bevel(glyph, size * 0.008), glyph, "#ffffff", "#5a3208", 0.65, 0.6)


def emblem(size):
    """The seal as an RGBA picture of size x size pixels."""
    seal = Seal(size)
    img = np.zeros((size, size, 3), np.float32)
    alpha = np.zeros((size, size), np.float32)
    alpha = np.maximum(alpha, paint_halo(img, seal))
    disc = seal.inside(DISC_RADIUS)
    field = seal.inside(FIELD_RADIUS)
    paint_rim(img, seal, disc)
    alpha = np.maximum(alpha, disc)
    paint_studs(img, seal)
    apply_shade(img, bevel(disc, size * 0.012), disc, "#fffbe8", "#3d2206", 0.55, 0.6)
    paint_field(img, seal, field)
    paint_letter(img, seal, field)
    return to_image(img, alpha)


def make_icons(resources):
    """Draw the seal at twice the size and scale it down: the large icon and a 48 px one."""
    big = emblem(2508).resize((1254, 1254), Image.LANCZOS)
    out_big = resources / "theme" / "icon.png"
    out_big.parent.mkdir(parents=True, exist_ok=True)
    big.save(out_big, optimize=True)
    small = big.resize((48, 48), Image.LANCZOS)
    out_small = resources / "data" / "Res" / "Icon.png"
    out_small.parent.mkdir(parents=True, exist_ok=True)
    small.save(out_small, optimize=True)
    return [out_big, out_small]
