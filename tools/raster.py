"""A small raster library on numpy: float RGB images in 0..1, soft masks in
0..1, value noise, blurs, blends and anti-aliased shape masks."""

import math

import numpy as np
from PIL import Image, ImageDraw


def rgb(hex_colour):
    """'#rrggbb' as a float RGB triple."""
    h = hex_colour.lstrip("#")
    return np.array([int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)], np.float32)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def box_filter(a, r, axis):
    """Running mean over 2r + 1 samples along one axis, edges extended."""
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
                out = box_filter(out, r, axis)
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


def fractal_noise(h, w, cell, seed, octaves=5, gain=0.5, cell_y=None):
    """Octaves of value noise, each half the feature size, in 0..1."""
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

    def __init__(self, width, height, supersample=4):
        self.width, self.height, self.supersample = width, height, supersample

    def draw(self, shapes, box, pad=4):
        """Mask of whatever shapes(draw, to_canvas, scale) paints inside box.

        to_canvas maps picture points into the supersampled scratch image,
        scale is its factor, for radii and widths."""
        x0 = max(int(math.floor(box[0])) - pad, 0)
        y0 = max(int(math.floor(box[1])) - pad, 0)
        x1 = min(int(math.ceil(box[2])) + pad, self.width)
        y1 = min(int(math.ceil(box[3])) + pad, self.height)
        out = np.zeros((self.height, self.width), np.float32)
        if x1 <= x0 or y1 <= y0:
            return out
        scale = self.supersample
        scratch = Image.new("L", ((x1 - x0) * scale, (y1 - y0) * scale), 0)

        def to_canvas(points):
            return [((x - x0) * scale, (y - y0) * scale) for x, y in points]

        shapes(ImageDraw.Draw(scratch), to_canvas, scale)
        small = scratch.resize((x1 - x0, y1 - y0), Image.BOX)
        out[y0:y1, x0:x1] = np.asarray(small, np.float32) / 255.0
        return out

    def poly(self, points):
        xs, ys = zip(*points)
        return self.draw(lambda draw, to_canvas, scale:
                         draw.polygon(to_canvas(points), fill=255),
                         (min(xs), min(ys), max(xs), max(ys)))

    def polys(self, polygons):
        xs = [x for p in polygons for x, _ in p]
        ys = [y for p in polygons for _, y in p]

        def shapes(draw, to_canvas, scale):
            for p in polygons:
                draw.polygon(to_canvas(p), fill=255)
        return self.draw(shapes, (min(xs), min(ys), max(xs), max(ys)))

    def rrect(self, box, radius):
        def shapes(draw, to_canvas, scale):
            (a, b), (c, e) = to_canvas([(box[0], box[1]), (box[2], box[3])])
            draw.rounded_rectangle((a, b, c - 1, e - 1), radius=radius * scale, fill=255)
        return self.draw(shapes, box)

    def ellipse(self, box):
        def shapes(draw, to_canvas, scale):
            (a, b), (c, e) = to_canvas([(box[0], box[1]), (box[2], box[3])])
            draw.ellipse((a, b, c - 1, e - 1), fill=255)
        return self.draw(shapes, box)

    def ellipses(self, boxes):
        """Many ellipses in one mask; unlike ellipse() each box's far edge is inclusive."""
        def shapes(draw, to_canvas, scale):
            for b in boxes:
                (a, c), (e, f) = to_canvas([(b[0], b[1]), (b[2], b[3])])
                draw.ellipse((a, c, e, f), fill=255)
        return self.draw(shapes, (min(b[0] for b in boxes), min(b[1] for b in boxes),
                                  max(b[2] for b in boxes), max(b[3] for b in boxes)))

    def line(self, points, width):
        xs, ys = zip(*points)

        def shapes(draw, to_canvas, scale):
            q = to_canvas(points)
            draw.line(q, fill=255, width=max(1, int(round(width * scale))), joint="curve")
            r = width * scale / 2
            for x, y in (q[0], q[-1]):
                draw.ellipse((x - r, y - r, x + r, y + r), fill=255)
        return self.draw(shapes, (min(xs) - width, min(ys) - width,
                                  max(xs) + width, max(ys) + width))

    def lines(self, polylines, width):
        xs = [x for p in polylines for x, _ in p]
        ys = [y for p in polylines for _, y in p]

        def shapes(draw, to_canvas, scale):
            for p in polylines:
                draw.line(to_canvas(p), fill=255, width=max(1, int(round(width * scale))),
                          joint="curve")
        return self.draw(shapes, (min(xs) - width, min(ys) - width,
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
    cols = np.stack([rgb(c) for _, c in stops])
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
    paint(img, lit, rgb(hi), k_hi)
    paint(img, dark, rgb(lo), k_lo)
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
