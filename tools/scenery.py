"""The backdrop's landscape: dusk sky, ink-wash ridges, karst pillars with
shrubs, pines and a pavilion, the incense vessel on its rock, the valley of
spirit fire and the lacquered band below it."""

import math

import numpy as np

from canvas import (CONSOLE_TOP, HEIGHT, INCENSE_MOUTH, PIXEL_X, PIXEL_Y, WIDTH,
                    drop_shadow, picture_x, picture_y)
from raster import (add_light, apply_shade, bevel, blur, fractal_noise, gradient, noise,
                    noise1d, paint, rgb, screen, shift, smoothstep)


def paint_sky(img):
    t = PIXEL_Y / CONSOLE_TOP
    sky = gradient(t, [(0, "#081a1f"), (0.28, "#12333a"), (0.5, "#24504f"),
                       (0.68, "#5f7366"), (0.82, "#b99a62"), (0.93, "#e3b56a"),
                       (1, "#eec27a")])
    img[:] = sky
    # the dusk light sits behind the valley on the right
    g = np.exp(-((PIXEL_X - 1110) / 360) ** 2 - ((PIXEL_Y - 560) / 200) ** 2)
    screen(img, g, rgb("#ffc873"), 0.75)
    g2 = np.exp(-((PIXEL_X - 1110) / 700) ** 2 - ((PIXEL_Y - 600) / 380) ** 2)
    screen(img, g2, rgb("#6f8f7c"), 0.35)
    # the left half stays a deep jade so the title and news stand out
    left = smoothstep(820, 180, PIXEL_X)
    paint(img, left, rgb("#0b2428"), 0.72)
    # pale setting sun, half lost in haze
    d = np.hypot(PIXEL_X - 1165, PIXEL_Y - 470)
    paint(img, 1 - smoothstep(40, 43, d), rgb("#fff1cf"), 0.55)
    screen(img, np.exp(-(d / 90) ** 2), rgb("#ffe2a0"), 0.45)


def paint_clouds(img):
    streak = fractal_noise(HEIGHT, WIDTH, 260, 11, octaves=5, cell_y=34)
    body = smoothstep(0.52, 0.75, streak) * smoothstep(560, 120, PIXEL_Y)
    warm = np.exp(-((PIXEL_X - 1110) / 420) ** 2 - ((PIXEL_Y - 470) / 240) ** 2)
    col = gradient(warm, [(0, "#4f7570"), (1, "#f4d49a")])
    paint(img, body, col, 0.35)
    # thin bright edges on the cloud bellies facing the sun
    edge = np.clip(body - shift(body, 0, -3), 0, 1)
    add_light(img, edge * warm, rgb("#ffdca0"), 0.5)


def ridge(seed, base, amp, cell, sharp=1.4):
    """Crest height per column: rolling noise plus sharpened peaks."""
    n = noise1d(WIDTH, cell, seed, octaves=5)
    peaks = 1 - np.abs(noise1d(WIDTH, cell * 1.7, seed + 5, octaves=3))
    return base - amp * (0.55 * n + 0.8 * peaks ** sharp)


def mountain_layer(img, seed, base, amp, cell, ink, mist, depth, opacity=1.0):
    """Ink-wash ridge: darkest along its crest, dissolving into mist below."""
    ry = ridge(seed, base, amp, cell)[None, :]
    inside = smoothstep(ry - 0.8, ry + 0.8, PIXEL_Y)
    fade = np.exp(-np.clip(PIXEL_Y - ry, 0, None) / depth)
    brush = fractal_noise(HEIGHT, WIDTH, 70, seed + 3, octaves=4, cell_y=220)
    k = np.clip(fade * (0.75 + 0.5 * brush), 0, 1)
    col = rgb(mist) * (1 - k[..., None]) + rgb(ink) * k[..., None]
    paint(img, inside, col, opacity)


def mist_band(img, y, height, colour, opacity, seed, x0=0, x1=WIDTH):
    band = np.exp(-((PIXEL_Y - y) / height) ** 2)
    wisps = fractal_noise(HEIGHT, WIDTH, 300, seed, octaves=4, cell_y=40)
    span = smoothstep(x0 - 120, x0 + 120, PIXEL_X) * smoothstep(x1 + 120, x1 - 120, PIXEL_X)
    paint(img, band * np.clip(0.45 + 0.9 * wisps, 0, 1) * span, rgb(colour), opacity)


def pinnacle_mask(cx, top, bottom, w_top, w_bot, seed, dome=0.35, wobble=0.26):
    """Karst pillar mask from per-row edges; also returns -1..1 across it."""
    ys = np.arange(HEIGHT, dtype=np.float32)
    t = np.clip((ys - top) / (bottom - top), 0, 1)
    half = (w_top + (w_bot - w_top) * t ** 1.8) / 2
    nl = noise1d(HEIGHT, 46, seed, octaves=5)
    nr = noise1d(HEIGHT, 46, seed + 1, octaves=5)
    left = cx - half * (1 + wobble * nl)
    right = cx + half * (1 + wobble * nr)
    # rounded crown, slightly lopsided
    dome_h = max(w_top * dome, 4)
    k = np.clip((top + dome_h - ys) / dome_h, 0, 1)
    shrink = np.sqrt(np.clip(1 - k ** 2.2, 0, 1))
    mid = (left + right) / 2 + w_top * 0.08 * k
    hw = np.maximum((right - left) / 2 * shrink, 0.01)
    left, right = (mid - hw)[:, None], (mid + hw)[:, None]
    mask = (smoothstep(left - 0.7, left + 0.7, PIXEL_X)
            * smoothstep(right + 0.7, right - 0.7, PIXEL_X)
            * (ys >= top)[:, None])
    across = np.clip((PIXEL_X - mid[:, None]) / hw[:, None], -1, 1)
    return mask, across


def paint_pinnacle(img, cx, top, bottom, w_top, w_bot, seed, ink, haze,
                   rim_light=0.6, dome=0.35, lit="#a08458"):
    """Near karst pillar, modelled and textured, sinking into the mist."""
    mask, across = pinnacle_mask(cx, top, bottom, w_top, w_bot, seed, dome)
    # round form lit from the low sun on the right
    light = np.clip(0.5 + 0.5 * across, 0, 1) ** 1.6
    # vertical axe-cut strokes and a few horizontal ledges
    strokes = fractal_noise(HEIGHT, WIDTH, 6, seed + 2, octaves=3, cell_y=46)
    ledge_noise = fractal_noise(HEIGHT, WIDTH, 40, seed + 4, octaves=3, cell_y=5)
    ledges = (smoothstep(0.66, 0.78, ledge_noise)
              * smoothstep(0.45, 0.6, noise(HEIGHT, WIDTH, 30, seed + 6)))
    tone = np.clip(light * 0.75 + 0.55 * (strokes - 0.5) - 0.25 * ledges, 0, 1)
    col = gradient(tone, [(0, "#071315"), (0.35, ink), (0.75, haze), (1, lit)])
    # lower parts sink into the valley mist
    sink = smoothstep(top + (bottom - top) * 0.3, bottom, PIXEL_Y)
    col = col * (1 - sink[..., None] * 0.85) + rgb("#b9a27a") * sink[..., None] * 0.85
    paint(img, mask, col)
    ledge_top = np.clip(ledges - shift(ledges, 0, 2), 0, 1) * mask * light
    add_light(img, ledge_top * (1 - sink), rgb("#ffcf88"), 0.35)
    rim = np.clip(mask - shift(mask, -3, 0), 0, 1) * (1 - sink * 0.7)
    add_light(img, blur(rim, 1.0), rgb("#ffc276"), rim_light)
    return mask


def paint_far_pillar(img, cx, top, w_top, w_bot, seed, ink="#3f5656", haze="#a39c80"):
    """Distant pillar: a flat ink silhouette dissolving into haze, no modelling."""
    mask, across = pinnacle_mask(cx, top, CONSOLE_TOP, w_top, w_bot, seed, dome=0.45, wobble=0.4)
    fade = np.exp(-np.clip(PIXEL_Y - top, 0, None) / 110)
    streak = fractal_noise(HEIGHT, WIDTH, 6, seed + 9, octaves=3, cell_y=50)
    k = np.clip(fade * (0.55 + 0.8 * streak) * (0.75 + 0.25 * across), 0, 1)[..., None]
    paint(img, mask, rgb(ink) * k + rgb(haze) * (1 - k), 0.85)
    rim = np.clip(mask - shift(mask, -2, 0), 0, 1) * fade
    add_light(img, rim, rgb("#f5c98a"), 0.25)


def shrub_clumps(mask, top, bottom, seed, count):
    """Ellipse boxes for shrubs on a pillar's crown and ledges, three per shrub."""
    rng = np.random.RandomState(seed)
    clumps = []
    rows = np.where(mask.max(axis=1) > 0.5)[0]
    if len(rows) == 0:
        return clumps
    for i in range(count):
        crown = i < count * 0.6
        y = top + abs(rng.normal(0, 1)) * (bottom - top) * (0.08 if crown else 0.3)
        row = mask[int(min(max(y, rows[0]), rows[-1]))]
        xs = np.where(row > 0.5)[0]
        if len(xs) == 0:
            continue
        # cling to the edges more than to the face
        x = (xs[0] if rng.rand() < 0.35
             else xs[-1] if rng.rand() < 0.5 else rng.uniform(xs[0], xs[-1]))
        r = rng.uniform(3, 8) * (1.3 if crown else 0.8)
        for _ in range(3):
            ox, oy = rng.normal(0, r * 0.6), rng.normal(0, r * 0.3)
            clumps.append((x + ox - r, y + oy - r * 0.6, x + ox + r, y + oy + r * 0.6))
    return clumps


def paint_shrubs(img, raster, mask, top, bottom, seed, count=26):
    """Dark shrubs and moss clinging to a pillar's crown and ledges."""
    clumps = shrub_clumps(mask, top, bottom, seed, count)
    if not clumps:
        return
    shrubs = raster.ellipses(clumps)
    paint(img, shrubs, rgb("#0e2019"))
    paint(img, shrubs * fractal_noise(HEIGHT, WIDTH, 3, seed, octaves=2), rgb("#2f4a30"), 0.7)
    add_light(img, np.clip(shrubs - shift(shrubs, -1, 2), 0, 1), rgb("#b9a85e"), 0.45)


def pine_trunk(x, y, h, lean, seed):
    """Fourteen points up a trunk bent by the wind."""
    trunk = []
    for i in range(14):
        t = i / 13.0
        trunk.append((x + lean * h * 0.55 * math.sin(t * 1.7) + math.sin(t * 6 + seed) * h * 0.04,
                      y - h * 0.75 * t))
    return trunk


def pine_arms(trunk, h, lean, rng):
    """Arms off the trunk, and the needle pads (centre, width, height) they hold."""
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
    return arms, pads


def needle_blobs(pads, rng):
    """Ellipse boxes for needle clouds: flat underside, lumpy domed top."""
    blobs = []
    for cx, cy, pw, ph in pads:
        n = 9
        for j in range(n):
            f = (j / (n - 1.0)) * 2 - 1
            bw = pw * (0.28 + 0.1 * rng.rand())
            bh = ph * (1 - 0.55 * f * f) * (0.8 + 0.4 * rng.rand())
            bx = cx + f * pw * 0.5
            blobs.append((bx - bw / 2, cy - bh, bx + bw / 2, cy + ph * 0.25))
    return blobs


def pine(raster, x, y, h, lean, seed):
    """A windswept cliff pine: masks of its wood and of its needle clouds."""
    rng = np.random.RandomState(seed)
    trunk = pine_trunk(x, y, h, lean, seed)
    wood = np.zeros((HEIGHT, WIDTH), np.float32)
    for i in range(13):
        wood = np.maximum(wood, raster.line(trunk[i:i + 2], max(h * 0.07 * (1 - i / 15.0), 1.2)))
    arms, pads = pine_arms(trunk, h, lean, rng)
    for arm in arms:
        wood = np.maximum(wood, raster.line(arm, max(h * 0.028, 1.0)))
    return wood, raster.ellipses(needle_blobs(pads, rng))


def paint_pines(img, raster, pine_placements, ink="#0a1a17", needle="#26422f", lit="#d6b066"):
    """Pines at (x, foot y, height, lean, seed) each."""
    for x, y, h, lean, seed in pine_placements:
        wood, pads = pine(raster, x, y, h, lean, seed)
        paint(img, wood, rgb("#140e09"))
        paint(img, pads, rgb(ink))
        tex = fractal_noise(HEIGHT, WIDTH, 2.5, seed, octaves=2)
        paint(img, pads * smoothstep(0.45, 0.75, tex), rgb(needle), 0.8)
        top_edge = np.clip(pads - shift(pads, -1, 2), 0, 1)
        add_light(img, top_edge, rgb(lit), 0.4)


def paint_pavilion(img, raster, cx, base_y, s):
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
    building = raster.polys(parts)
    paint(img, building, rgb("#0b1a1b"))
    windows = raster.polys([[(cx + k * s * 0.7 - s * 0.22, base_y - s * 1.7),
                        (cx + k * s * 0.7 + s * 0.22, base_y - s * 1.7),
                        (cx + k * s * 0.7 + s * 0.22, base_y - s * 0.5),
                        (cx + k * s * 0.7 - s * 0.22, base_y - s * 0.5)] for k in (-1, 0, 1)])
    paint(img, windows, rgb("#ffb955"), 0.9)
    screen(img, blur(windows, 6), rgb("#ffb04a"), 0.7)
    eaves = np.clip(building - shift(building, 0, 2), 0, 1)
    add_light(img, eaves, rgb("#d9a35a"), 0.35)


def vessel_masks(raster, cx, my):
    """Body (bowl and three legs), loop handles, rim and mouth of the vessel."""
    body = raster.polys([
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
    handles = np.clip(raster.polys([
        [(cx - 30, my - 1), (cx - 33, my - 24), (cx - 17, my - 24), (cx - 18, my - 1)],
        [(cx + 30, my - 1), (cx + 33, my - 24), (cx + 17, my - 24), (cx + 18, my - 1)],
    ]) - raster.polys([
        [(cx - 28, my - 4), (cx - 29, my - 19), (cx - 22, my - 19), (cx - 22, my - 4)],
        [(cx + 28, my - 4), (cx + 29, my - 19), (cx + 22, my - 19), (cx + 22, my - 4)],
    ]), 0, 1)
    rim = raster.ellipse((cx - 35, my - 7, cx + 35, my + 7))
    mouth = raster.ellipse((cx - 29, my - 5, cx + 29, my + 4.5))
    return body, handles, rim, mouth


def paint_incense_vessel(img, raster):
    """Bronze tripod incense vessel; the program's steam rises from its mouth."""
    cx, my = INCENSE_MOUTH
    my += 4  # centre of the rim ellipse, the mouth opening spans ~my-6..my+5
    body, handles, rim, mouth = vessel_masks(raster, cx, my)
    shape = np.maximum.reduce([body, handles, rim])

    drop_shadow(img, shape, 6, 4, 5, 0.5)
    side = smoothstep(cx - 40, cx + 40, PIXEL_X)
    bronze = gradient(side, [(0, "#1c1610"), (0.45, "#4a3520"), (0.78, "#a77a3c"),
                             (1, "#5a3f1e")])
    patina = smoothstep(0.55, 0.8, fractal_noise(HEIGHT, WIDTH, 9, 77, octaves=3))
    bronze = bronze * (1 - patina[..., None] * 0.5) + rgb("#3f6e5e") * patina[..., None] * 0.5
    paint(img, shape, bronze)
    # a cast band of thunder-scroll under the rim
    band = raster.rrect((cx - 34, my + 9, cx + 34, my + 19), 2) * body
    paint(img, band, rgb("#2a2014"), 0.7)
    scrolls = [[(cx + k * 8 - 3, my + 12), (cx + k * 8, my + 16), (cx + k * 8 + 3, my + 12)]
               for k in range(-3, 4)]
    add_light(img, raster.lines(scrolls, 1.2) * band, rgb("#d7aa60"), 0.6)
    apply_shade(img, bevel(shape, 2.5, light=(0.8, -0.5)), shape, "#ffd89a", "#000000",
                0.6, 0.5)
    paint(img, rim, rgb("#b88a48"), 0.5)
    # embers inside the mouth
    glow = gradient(np.clip((PIXEL_Y - (my - 5)) / 9.5, 0, 1), [(0, "#ffdf9a"), (1, "#b8461a")])
    paint(img, mouth, glow)
    screen(img, np.exp(-((PIXEL_X - cx) / 40) ** 2 - ((PIXEL_Y - my + 6) / 22) ** 2),
           rgb("#ffb048"), 0.5)
    return shape


def paint_vessel_rock(img, raster):
    """The broad pillar under the vessel, and the stone altar on its top."""
    cx, my = INCENSE_MOUTH
    foot = my + 80
    pillar = paint_pinnacle(img, cx + 4, foot + 3, 700, 124, 250, 21,
                            "#16302f", "#6f7a68", rim_light=0.75, dome=0.08)
    paint_shrubs(img, raster, pillar, foot + 3, 700, 71, 30)
    slab = raster.polys([[(cx - 58, foot - 2), (cx + 58, foot - 2), (cx + 64, foot + 10),
                          (cx - 64, foot + 10)]])
    paint(img, slab, gradient(smoothstep(cx - 60, cx + 60, PIXEL_X),
                              [(0, "#1a2a29"), (0.7, "#4c5a52"), (1, "#8a7750")]))
    add_light(img, np.clip(slab - shift(slab, 0, 2), 0, 1), rgb("#ffd28a"), 0.5)
    return pillar


# left and right end of the valley of spirit fire (picture px)
FIRE_LEFT, FIRE_RIGHT = picture_x(466), picture_x(855)


def paint_cloud_sea(img, cx):
    """Two layers of billowing cloud, thicker towards the valley floor."""
    span = smoothstep(690, 800, PIXEL_X) * smoothstep(1535, 1440, PIXEL_X)
    near = np.exp(-((PIXEL_X - cx) / 300) ** 2)
    for i, (top, thr, lum) in enumerate(((560, 0.60, 0.55), (600, 0.58, 1.0))):
        dens = fractal_noise(HEIGHT, WIDTH, 70, 55 + i, octaves=5, cell_y=40)
        ramp = smoothstep(top, CONSOLE_TOP - 10, PIXEL_Y)
        cloud = smoothstep(thr - 0.05, thr + 0.05, dens * 0.55 + ramp * 0.6) * span
        depth = smoothstep(top, CONSOLE_TOP, PIXEL_Y)
        col = gradient(np.clip(depth * (0.35 + 0.65 * near) * lum + 0.1, 0, 1),
                       [(0, "#6f7a6c"), (0.4, "#c29a66"), (0.75, "#f2be72"), (1, "#ffe0a2")])
        paint(img, cloud, col, 0.9)
        # billow tops catch the light, bellies hold shadow
        tops = blur(np.clip(cloud - shift(cloud, 0, 5), 0, 1), 2.0)
        add_light(img, tops * (0.4 + 0.6 * near), rgb("#fff0c6"), 0.3 * lum)
        belly = blur(np.clip(cloud - shift(cloud, 0, -6), 0, 1), 3.0)
        paint(img, belly, rgb("#6a4a2e"), 0.2)


def paint_fire_wall(img, cx):
    """A wall of fire: turbulence pushed upwards, tallest in the middle."""
    x0, x1 = FIRE_LEFT, FIRE_RIGHT
    base = CONSOLE_TOP + 6
    env = np.exp(-((PIXEL_X[0] - cx) / 210) ** 2)
    height = (22 + 80 * env) * (0.75 + 0.5 * noise1d(WIDTH, 60, 909, octaves=3))
    height *= smoothstep(x0 - 10, x0 + 60, PIXEL_X[0]) * smoothstep(x1 + 10, x1 - 60, PIXEL_X[0])
    v = (base - PIXEL_Y) / np.maximum(height, 1)[None, :]
    turb = fractal_noise(HEIGHT, WIDTH, 13, 910, octaves=4, cell_y=34)
    heat = np.clip(1.0 - v + (turb - 0.5) * 1.5 * np.clip(v, 0.2, 1), 0, 1) * (PIXEL_Y < base)
    heat *= (height > 2)[None, :]
    fire = smoothstep(0.05, 0.45, heat)
    col = gradient(heat, [(0, "#6a1604"), (0.3, "#c8461a"), (0.55, "#f5862a"),
                          (0.8, "#ffc45a"), (1, "#fff0c0")])
    paint(img, fire * 0.35, rgb("#3a1004"))
    screen(img, fire, col, 0.95)
    screen(img, np.clip(blur(fire, 12) * 1.2, 0, 1), rgb("#ff9a3c"), 0.45)
    np.clip(img, 0, 1, out=img)


def paint_rising_sparks(img, raster):
    """Sparks already on their way up from the fire."""
    rng = np.random.RandomState(5)
    sparks = np.zeros((HEIGHT, WIDTH), np.float32)
    for _ in range(70):
        sx = rng.uniform(FIRE_LEFT, FIRE_RIGHT)
        sy = CONSOLE_TOP - 40 - rng.exponential(90)
        if sy < picture_y(70):
            continue
        r = rng.uniform(0.8, 2.0)
        sparks = np.maximum(sparks, raster.ellipse((sx - r, sy - r, sx + r, sy + r))
                            * rng.uniform(0.4, 1.0))
    screen(img, np.clip(blur(sparks, 3) * 2.5, 0, 1), rgb("#ffb451"), 0.8)
    add_light(img, sparks, rgb("#fff0bd"), 0.8)
    np.clip(img, 0, 1, out=img)


def paint_spirit_fire(img, raster):
    """A sea of clouds over a valley of spirit fire; the sparks rise from it."""
    cx = (FIRE_LEFT + FIRE_RIGHT) / 2
    glow = np.exp(-((PIXEL_X - cx) / 420) ** 2 - ((PIXEL_Y - CONSOLE_TOP) / 130) ** 2)
    screen(img, glow, rgb("#ff9a45"), 0.6)
    paint_cloud_sea(img, cx)
    paint_fire_wall(img, cx)
    paint_rising_sparks(img, raster)


def wave_scales(top, band):
    """Overlapping rows of concentric half-rings, as carved into lacquer."""
    radius = 30.0
    pattern = np.zeros((HEIGHT, WIDTH), np.float32)
    step = radius / 2
    for j in range(int((HEIGHT - top) / step) + 3):
        cy = top + j * step
        off = (j % 2) * radius
        dxm = np.mod(PIXEL_X - off, 2 * radius) - radius
        d = np.hypot(dxm, PIXEL_Y - cy)
        inside = d < radius
        rings = (0.5 + 0.5 * np.cos(d / radius * 4 * 2 * math.pi)) ** 6
        pattern = np.where(inside, rings, pattern)  # later rows overlap earlier ones
    pattern *= band
    return pattern


def paint_console(img):
    """Dark lacquered lower band that holds the progress panel and buttons."""
    top = CONSOLE_TOP
    band = smoothstep(top - 0.5, top + 0.5, PIXEL_Y)
    col = gradient(smoothstep(top, HEIGHT, PIXEL_Y), [(0, "#123433"), (0.5, "#0c2426"),
                                                      (1, "#08191b")])
    paint(img, band, col)
    paint(img, wave_scales(top, band), rgb("#2d5a52"), 0.35)
    # the fire's glow spills over the band's top edge
    g = (np.exp(-((PIXEL_X - (FIRE_LEFT + FIRE_RIGHT) / 2) / 360) ** 2
                - ((PIXEL_Y - top) / 45) ** 2) * band)
    screen(img, g, rgb("#c7762e"), 0.5)
    # gold trim with a shadow under it
    shadow = smoothstep(top + 14, top, PIXEL_Y) * band
    paint(img, shadow, rgb("#020807"), 0.5)
    trim = (np.exp(-((PIXEL_Y - (top + 1)) / 1.5) ** 2)
            + 0.6 * np.exp(-((PIXEL_Y - (top + 6)) / 0.8) ** 2))
    paint(img, np.clip(trim, 0, 1), gradient(0.5 + 0.5 * np.sin(PIXEL_X / 90.0),
                                             [(0, "#a67a34"), (1, "#f2d28a")]))
