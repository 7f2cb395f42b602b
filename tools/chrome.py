"""What the program's widgets sit on in the backdrop: parchment panels,
progress grooves, button plates, the news banner and frame, the title and
the border."""

import numpy as np
from PIL import Image, ImageDraw, ImageFont

from canvas import (HEIGHT, PIXEL_X, PIXEL_Y, WIDTH, chamfer, drop_shadow, picture_box,
                    picture_x, picture_y)
from fonts import SERIF_BOLD
from raster import (add_light, apply_shade, bevel, blur, fractal_noise, gradient, inset,
                    outset, paint, rgb, screen, shift, smoothstep)


def paint_rollers(img, raster, box):
    """Wooden rods with gold end caps at both sides of a scroll."""
    x0, y0, x1, y1 = box
    for rx0, rx1 in ((x0 - 13, x0 + 1), (x1 - 1, x1 + 13)):
        rod = raster.rrect((rx0, y0 - 4, rx1, y1 + 4), 3)
        wood = gradient(smoothstep(rx0, rx1, PIXEL_X),
                        [(0, "#2a170a"), (0.35, "#8a5a2c"), (0.55, "#c08650"),
                         (1, "#3a2010")])
        paint(img, rod, wood)
        for cy0, cy1 in ((y0 - 9, y0 - 1), (y1 + 1, y1 + 9)):
            cap = raster.rrect((rx0 - 2, cy0, rx1 + 2, cy1), 2)
            paint(img, cap, gradient(smoothstep(rx0 - 2, rx1 + 2, PIXEL_X),
                                     [(0, "#6a4510"), (0.45, "#f3d283"),
                                      (1, "#7a5012")]))
            apply_shade(img, bevel(cap, 1.2), cap, "#fff6d8", "#2a1604", 0.5, 0.5)


def paint_parchment(img, raster, box, seed, rollers=True):
    """Light paper panel (rolled scroll) that the status and radio text sit on."""
    x0, y0, x1, y1 = box
    paper = raster.rrect(box, 5)
    if rollers:
        rods = raster.polys(
            [[(x0 - 13, y0 - 7), (x0 + 1, y0 - 7), (x0 + 1, y1 + 7), (x0 - 13, y1 + 7)],
             [(x1 - 1, y0 - 7), (x1 + 13, y0 - 7), (x1 + 13, y1 + 7), (x1 - 1, y1 + 7)]])
    else:
        rods = np.zeros_like(paper)
    drop_shadow(img, np.maximum(paper, rods), 0, 6, 8, 0.65)
    blot = fractal_noise(HEIGHT, WIDTH, 40, seed, octaves=5)
    fibre = fractal_noise(HEIGHT, WIDTH, 3, seed + 1, octaves=2, cell_y=14)
    tone = np.clip(0.55 + 0.9 * (blot - 0.5) + 0.25 * (fibre - 0.5), 0, 1)
    col = gradient(tone, [(0, "#dccaa0"), (0.5, "#eee2c1"), (1, "#f8efd6")])
    paint(img, paper, col)
    # aged, slightly scorched margins
    burn = (1 - blur(paper, 10)) * paper
    paint(img, np.clip(burn * 2.2, 0, 1), rgb("#a9824a"), 0.55)
    # thin ink rule just inside the edge
    rule = np.clip(raster.rrect((x0 + 5, y0 + 5, x1 - 5, y1 - 5), 3)
                   - raster.rrect((x0 + 6.5, y0 + 6.5, x1 - 6.5, y1 - 6.5), 2), 0, 1)
    paint(img, rule, rgb("#7a5a2a"), 0.45)
    if rollers:
        paint_rollers(img, raster, box)


def paint_groove(img, raster, x, y, w, h):
    """Dark channel a little larger than the program's progress bar."""
    box = picture_box(x, y, w, h, grow=1.6)
    r = (box[3] - box[1]) / 2
    channel = raster.rrect(box, r)
    lip = np.clip(shift(channel, 0, 2) - channel, 0, 1)
    paint(img, lip, rgb("#fffaea"), 0.75)
    rim = np.clip(shift(channel, 0, -1) - channel, 0, 1)
    paint(img, rim, rgb("#6d5330"), 0.6)
    paint(img, channel, rgb("#1d2a22"))
    inner = channel * blur(shift(1 - channel, 0, 2), 1.5)
    paint(img, np.clip(inner * 1.5, 0, 1), rgb("#070c09"), 0.6)


def paint_gold_plate(img, raster, box):
    """Polished gold plaque behind the start button."""
    x0, y0, x1, y1 = box
    cy = (y0 + y1) / 2
    pts = [(x0 + 14, y0), (x1 - 14, y0), (x1, y0 + 14), (x1, cy - 10), (x1 + 12, cy),
           (x1, cy + 10), (x1, y1 - 14), (x1 - 14, y1), (x0 + 14, y1), (x0, y1 - 14),
           (x0, cy + 10), (x0 - 12, cy), (x0, cy - 10), (x0, y0 + 14)]
    outer = raster.poly(pts)
    drop_shadow(img, outer, 0, 7, 9, 0.7)
    screen(img, blur(outer, 14), rgb("#ffc45a"), 0.35)
    paint(img, outer, rgb("#3c2206"))
    face = inset(outer, 3.5)
    t = smoothstep(y0, y1, PIXEL_Y)
    gold = gradient(t, [(0, "#fff2bf"), (0.18, "#f7d67e"), (0.46, "#e9b956"),
                        (0.5, "#d49c3a"), (0.78, "#e4b04e"), (1, "#a8701e")])
    brushed = fractal_noise(HEIGHT, WIDTH, 120, 61, octaves=4, cell_y=2)
    gold *= (0.95 + 0.1 * brushed)[..., None]
    paint(img, face, gold)
    apply_shade(img, bevel(face, 3.0), face, "#fffbe6", "#5a3208", 0.7, 0.55)
    # engraved inner line
    line_o = inset(face, 7)
    line_i = inset(face, 8.6)
    groove = np.clip(line_o - line_i, 0, 1)
    paint(img, groove, rgb("#8a5a14"), 0.65)
    paint(img, np.clip(shift(groove, 0, 1) - groove, 0, 1), rgb("#fff4cc"), 0.6)
    # a soft sheen across the upper half
    sheen = np.exp(-((PIXEL_Y - (y0 + (y1 - y0) * 0.22)) / 8) ** 2) * face
    add_light(img, sheen, rgb("#fff7d6"), 0.25)


def paint_dark_plate(img, raster, box):
    """Dark teal plaque with a bronze frame for the secondary buttons."""
    x0, y0, x1, y1 = box
    outer = raster.poly(chamfer(box, 10))
    drop_shadow(img, outer, 0, 5, 7, 0.7)
    frame = gradient(smoothstep(y0, y1, PIXEL_Y), [(0, "#f0cf82"), (0.45, "#b8863c"),
                                                   (1, "#5a3a14")])
    paint(img, outer, frame)
    face = raster.poly(chamfer((x0 + 3.5, y0 + 3.5, x1 - 3.5, y1 - 3.5), 8))
    paint(img, face, gradient(smoothstep(y0, y1, PIXEL_Y),
                              [(0, "#1f4a47"), (0.5, "#143634"), (1, "#0b2122")]))
    inner = np.clip(raster.poly(chamfer((x0 + 7, y0 + 7, x1 - 7, y1 - 7), 5))
                    - raster.poly(chamfer((x0 + 8.2, y0 + 8.2, x1 - 8.2, y1 - 8.2), 4.5)), 0, 1)
    paint(img, inner, rgb("#c59a4e"), 0.55)
    apply_shade(img, bevel(outer, 1.5), outer, "#fff2c8", "#1a0e02", 0.5, 0.5)
    gloss = np.exp(-((PIXEL_Y - (y0 + 8)) / 6) ** 2) * face
    add_light(img, gloss, rgb("#6fa39a"), 0.12)


def paint_banner(img, raster, box):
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
    ribbon = raster.polys(tails)
    drop_shadow(img, ribbon, 0, 4, 5, 0.55)
    paint(img, ribbon, rgb("#3a100d"))
    paint(img, np.clip(ribbon - shift(ribbon, 0, 2), 0, 1), rgb("#c9964a"), 0.6)
    paint(img, np.clip(ribbon - shift(ribbon, 0, -2), 0, 1), rgb("#c9964a"), 0.6)
    plaque = raster.poly([(x0, y0), (x1, y0), (x1 - 6, cy), (x1, y1), (x0, y1), (x0 + 6, cy)])
    drop_shadow(img, plaque, 0, 4, 5, 0.6)
    paint(img, plaque, gradient(smoothstep(y0, y1, PIXEL_Y),
                                [(0, "#7a2a1e"), (0.5, "#5a1a14"), (1, "#3a0d0a")]))
    edge = np.clip(plaque - inset(plaque, 2.2), 0, 1)
    paint(img, edge, rgb("#e2b866"))
    line = np.clip(inset(plaque, 4.5) - inset(plaque, 5.7), 0, 1)
    paint(img, line, rgb("#d8a95a"), 0.55)
    apply_shade(img, bevel(plaque, 2.0), plaque, "#ffe0b0", "#000000", 0.35, 0.4)


def diamond(raster, qx, qy, half):
    return raster.poly([(qx, qy - half), (qx + half, qy), (qx, qy + half), (qx - half, qy)])


def paint_frame_bosses(img, raster, box):
    """Bosses at the corners and the middle of the long sides of a frame."""
    bx0, by0, bx1, by1 = box
    mx = (bx0 + bx1) / 2
    c = 6.5
    for qx, qy in ((bx0 + c, by0 + c), (bx1 - c, by0 + c), (bx0 + c, by1 - c),
                   (bx1 - c, by1 - c), (mx, by0 + 6.5), (mx, by1 - 6.5)):
        s = 11
        boss = diamond(raster, qx, qy, s)
        drop_shadow(img, boss, 1, 2, 2, 0.6)
        paint(img, boss, gradient(smoothstep(qy - s, qy + s, PIXEL_Y),
                                  [(0, "#fff0b8"), (0.5, "#d9a444"), (1, "#7a4c12")]))
        apply_shade(img, bevel(boss, 1.6), boss, "#ffffff", "#3a2004", 0.6, 0.5)
        dot = raster.ellipse((qx - 2.6, qy - 2.6, qx + 2.6, qy + 2.6))
        paint(img, dot, rgb("#3a7a6e"))


def paint_news_frame(img, raster, x, y, w, h):
    """Carved bronze frame around the news view (the view itself is opaque)."""
    outer_box = picture_box(x, y, w, h, grow=8)
    inner_box = picture_box(x, y, w, h)
    outer = raster.rrect(outer_box, 6)
    drop_shadow(img, outer, 0, 7, 10, 0.75)
    diag = smoothstep(outer_box[0] + outer_box[1], outer_box[2] + outer_box[3],
                      PIXEL_X + PIXEL_Y)
    bronze = gradient(diag, [(0, "#d9ae62"), (0.5, "#9a6c30"), (1, "#5e3e18")])
    grain = fractal_noise(HEIGHT, WIDTH, 30, 17, octaves=3, cell_y=3)
    bronze *= (0.9 + 0.2 * grain)[..., None]
    paint(img, outer, bronze)
    apply_shade(img, bevel(outer, 2.0), outer, "#fff0c4", "#1c0f02", 0.55, 0.5)
    # carved channel round the middle of the frame
    mid_o = raster.rrect(picture_box(x, y, w, h, grow=5.2), 4)
    mid_i = raster.rrect(picture_box(x, y, w, h, grow=4.3), 3.5)
    channel = np.clip(mid_o - mid_i, 0, 1)
    paint(img, channel, rgb("#3a2408"), 0.7)
    paint(img, np.clip(shift(channel, 1, 1) - channel, 0, 1), rgb("#ffe3a0"), 0.45)
    # inner lip and the dark well the view fills
    inner = raster.rrect(inner_box, 2)
    paint(img, np.clip(outset(inner, 2) - inner, 0, 1), rgb("#1a0f04"), 0.8)
    paint(img, inner, rgb("#101a1b"))
    paint_frame_bosses(img, raster, outer_box)


TITLE_TRACKING = 5  # picture px between letters
TITLE_SUPERSAMPLE = 2


def title_letters():
    """NORVELLE with large first and last letters, and each letter's advance."""
    big = ImageFont.truetype(SERIF_BOLD, 98)
    small = ImageFont.truetype(SERIF_BOLD, 79)
    letters = [("N", big)] + [(c, small) for c in "ORVELL"] + [("E", big)]
    widths = [f.getlength(c) for c, f in letters]
    return letters, widths


def title_mask(letters, widths, x, base):
    """The lettering set on a shared baseline from x, as a soft mask."""
    ss = TITLE_SUPERSAMPLE
    scratch = Image.new("L", (WIDTH * ss, HEIGHT * ss), 0)
    draw = ImageDraw.Draw(scratch)
    for (c, f), advance in zip(letters, widths):
        scaled = ImageFont.truetype(f.path, f.size * ss)
        draw.text((x * ss, base * ss), c, font=scaled, fill=255, anchor="ls")
        x += advance + TITLE_TRACKING
    return np.asarray(scratch.resize((WIDTH, HEIGHT), Image.BOX), np.float32) / 255.0


def paint_title_rule(img, raster, cx, y, total):
    """Ornamental rule under the lettering, as wide as the word."""
    x0, x1 = cx - total / 2 + 10, cx + total / 2 - 10
    rule = raster.polys([[(x0, y), (cx - 22, y - 2), (cx - 22, y + 2)],
                         [(x1, y), (cx + 22, y - 2), (cx + 22, y + 2)],
                         [(cx, y - 10), (cx + 10, y), (cx, y + 10), (cx - 10, y)],
                         [(cx - 34, y), (cx - 28, y - 5), (cx - 22, y), (cx - 28, y + 5)],
                         [(cx + 34, y), (cx + 28, y - 5), (cx + 22, y), (cx + 28, y + 5)]])
    paint(img, blur(shift(rule, 2, 3), 2), rgb("#000000"), 0.6)
    paint(img, rule, gradient(smoothstep(y - 10, y + 10, PIXEL_Y),
                              [(0, "#fff0b8"), (0.5, "#e0ae52"), (1, "#8a5a18")]))


def paint_title(img, raster):
    """Large ornate NORVELLE lettering with glow, outline and bevel."""
    cx, cy = picture_x(265), picture_y(95)
    letters, widths = title_letters()
    total = sum(widths) + TITLE_TRACKING * (len(letters) - 1)
    base = cy + 30  # shared baseline
    lettering = title_mask(letters, widths, cx - total / 2, base)
    top = base - 0.73 * letters[0][1].size  # cap height of the large letters
    rim = outset(lettering, 2.5)
    outline = outset(lettering, 6)
    # glow and shadow first, so the letters float above the sky
    screen(img, np.clip(blur(outline, 16) * 1.3, 0, 1), rgb("#ffbf5a"), 0.55)
    paint(img, blur(shift(outline, 4, 7), 5), rgb("#000000"), 0.75)
    paint(img, outline, rgb("#1b0e04"))
    paint(img, rim, gradient(smoothstep(top, base, PIXEL_Y), [(0, "#fbe3a0"), (1, "#9c6420")]))
    fill = gradient(smoothstep(top, base, PIXEL_Y),
                    [(0, "#fffbe6"), (0.3, "#ffe49a"), (0.5, "#f2bf52"), (0.53, "#b97a1e"),
                     (0.7, "#dca040"), (1, "#ffdf86")])
    paint(img, lettering, fill)
    apply_shade(img, bevel(lettering, 2.4), lettering, "#ffffff", "#4a2604", 0.6, 0.55)
    # fine inner edge so strokes stay crisp at the program's 0.62 scale
    paint(img, np.clip(lettering - inset(lettering, 1.2), 0, 1) * 0.5, rgb("#7a4a10"), 0.5)
    paint_title_rule(img, raster, cx, base + 22, total)


def paint_border(img, raster, inset_px=27, notch=24):
    """Thin gold double rule with stepped corners along the picture edge."""
    def path(i, n):
        x0, y0, x1, y1 = i, i, WIDTH - 1 - i, HEIGHT - 1 - i
        return [(x0 + n, y0), (x1 - n, y0), (x1 - n, y0 + n), (x1, y0 + n),
                (x1, y1 - n), (x1 - n, y1 - n), (x1 - n, y1), (x0 + n, y1),
                (x0 + n, y1 - n), (x0, y1 - n), (x0, y0 + n), (x0 + n, y0 + n),
                (x0 + n, y0)]
    outer = raster.line(path(inset_px, notch), 2.4)
    inner = raster.line(path(inset_px + 6, notch), 1.1)
    rules = np.maximum(outer, inner * 0.8)
    paint(img, blur(shift(rules, 1, 2), 1.5), rgb("#000000"), 0.5)
    col = gradient(0.5 + 0.5 * np.sin((PIXEL_X + PIXEL_Y) / 130.0),
                   [(0, "#9c7030"), (1, "#f0d088")])
    paint(img, rules, col)
    # a small gold lozenge in each stepped corner
    for qx, qy in ((inset_px + notch / 2, inset_px + notch / 2),
                   (WIDTH - 1 - inset_px - notch / 2, inset_px + notch / 2),
                   (inset_px + notch / 2, HEIGHT - 1 - inset_px - notch / 2),
                   (WIDTH - 1 - inset_px - notch / 2, HEIGHT - 1 - inset_px - notch / 2)):
        lozenge = diamond(raster, qx, qy, 7)
        paint(img, lozenge, rgb("#e9c272"))
        apply_shade(img, bevel(lozenge, 1.2), lozenge, "#ffffff", "#4a2a06", 0.5, 0.5)

