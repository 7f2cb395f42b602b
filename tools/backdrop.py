"""The launcher's backdrop: a dusk landscape of karst pillars over a valley of
spirit fire, with the panels, plates and title the program's widgets sit on,
on a scroll torn at its margins."""

import numpy as np

from canvas import HEIGHT, PIXEL_X, PIXEL_Y, WIDTH, picture_box
from chrome import (paint_banner, paint_border, paint_dark_plate, paint_gold_plate,
                    paint_groove, paint_news_frame, paint_parchment, paint_title)
from raster import Raster, blur, fractal_noise, paint, rgb, smoothstep, to_image
from scenery import (mist_band, mountain_layer, paint_clouds, paint_console,
                     paint_far_pillar, paint_incense_vessel, paint_pavilion, paint_pines,
                     paint_pinnacle, paint_shrubs, paint_sky, paint_spirit_fire,
                     paint_vessel_rock)

# distant pillars: (centre x, top, width at the top, width at the foot, seed)
FAR_PILLARS = ((1420, 462, 30, 120, 31), (872, 500, 24, 104, 33),
               (1112, 522, 22, 90, 34), (1352, 538, 18, 84, 38),
               (1478, 520, 22, 90, 39))

# cliff pines: (x, foot y, height, lean, seed)
CLIFF_PINES = [(920, 346, 84, -1.0, 1), (1300, 408, 62, 1.0, 4),
               (772, 450, 58, -1.0, 3)]

CORNER_RADIUS = 34.0  # of the torn scroll


def paint_scenery(img, raster):
    """The landscape, back to front."""
    paint_sky(img)
    paint_clouds(img)
    mountain_layer(img, 101, 520, 70, 160, "#4d6a66", "#a8a88a", 60, 0.85)
    mist_band(img, 560, 40, "#c9b58a", 0.45, 5)
    mountain_layer(img, 102, 575, 60, 120, "#2c4a48", "#b9a27a", 55, 0.95)
    mist_band(img, 610, 35, "#d6b883", 0.5, 6)
    # keep the hills behind the news panel in jade dusk, not in the sunset haze
    paint(img, smoothstep(760, 220, PIXEL_X) * smoothstep(380, 600, PIXEL_Y),
          rgb("#0b2428"), 0.5)
    for cx, top, wt, wb, seed in FAR_PILLARS:
        paint_far_pillar(img, cx, top, wt, wb, seed)
    mist_band(img, 570, 45, "#cdb88f", 0.35, 7, 780, 1500)
    pillar = paint_pinnacle(img, 1255, 404, 700, 82, 190, 35, "#16302f", "#66705f", 0.55)
    paint_shrubs(img, raster, pillar, 404, 700, 72, 22)
    paint_pavilion(img, raster, 1262, 398, 10)
    pillar = paint_pinnacle(img, 792, 440, 700, 66, 160, 37, "#16302f", "#66705f", 0.5)
    paint_shrubs(img, raster, pillar, 440, 700, 73, 20)
    paint_vessel_rock(img, raster)
    paint_pines(img, raster, CLIFF_PINES)
    paint_incense_vessel(img, raster)
    mist_band(img, 640, 30, "#e0c08a", 0.55, 8, 700, 1500)
    paint_spirit_fire(img, raster)
    paint_console(img)


def paint_widget_chrome(img, raster):
    """What the program's widgets sit on, placed by their window rectangles."""
    paint_news_frame(img, raster, 100, 200, 325, 213)
    paint_banner(img, raster, picture_box(205, 150, 160, 23))
    paint_title(img, raster)
    paint_parchment(img, raster, picture_box(150, 435, 460, 70), 201)
    paint_groove(img, raster, 168, 465, 430, 7)
    paint_groove(img, raster, 168, 493, 430, 7)
    paint_parchment(img, raster, picture_box(640, 445, 220, 60), 202)
    paint_gold_plate(img, raster, picture_box(385, 525, 195, 60, grow=1))
    for x, w in ((85, 125), (235, 115), (610, 115), (750, 115)):
        paint_dark_plate(img, raster, picture_box(x, 533, w, 45, grow=1))
    paint_border(img, raster)


def paper_and_vignette(img, seed=3):
    blot = fractal_noise(HEIGHT, WIDTH, 180, seed, octaves=5)
    img *= (0.93 + 0.12 * blot)[..., None]
    grain = np.random.RandomState(seed).normal(0, 1, (HEIGHT, WIDTH)).astype(np.float32)
    img += (blur(grain, 0.6) * 0.012)[..., None]
    d = np.minimum.reduce([PIXEL_X, PIXEL_Y, WIDTH - 1 - PIXEL_X, HEIGHT - 1 - PIXEL_Y])
    img *= (0.62 + 0.38 * smoothstep(0, 170, d) ** 0.8)[..., None]


def distance_to_edge():
    """Each pixel's distance from the picture's edge, with rounded corners."""
    d = np.minimum.reduce([PIXEL_X, PIXEL_Y, WIDTH - 1 - PIXEL_X, HEIGHT - 1 - PIXEL_Y])
    rc = CORNER_RADIUS
    for cx, cy in ((rc, rc), (WIDTH - 1 - rc, rc), (rc, HEIGHT - 1 - rc),
                   (WIDTH - 1 - rc, HEIGHT - 1 - rc)):
        corner = ((np.abs(PIXEL_X - cx) <= rc) & (np.abs(PIXEL_Y - cy) <= rc)
                  & ((PIXEL_X - cx) * np.sign(cx - WIDTH / 2) > 0)
                  & ((PIXEL_Y - cy) * np.sign(cy - HEIGHT / 2) > 0))
        d = np.where(corner, rc - np.hypot(PIXEL_X - cx, PIXEL_Y - cy), d)
    return d


def torn_edge_alpha(img):
    """Ragged, soft-edged alpha: a painted scroll torn at its margins."""
    d = distance_to_edge()
    coarse = fractal_noise(HEIGHT, WIDTH, 90, 41, octaves=5)
    fine = fractal_noise(HEIGHT, WIDTH, 6, 43, octaves=3)
    margin = 5.0 + 13.0 * smoothstep(0.3, 0.75, coarse) + 5.0 * (fine - 0.5)
    margin = np.maximum(margin, 4.0)
    alpha = smoothstep(margin - 1.2, margin + 1.8, d)
    # a slightly translucent fibrous fringe just inside the tear
    fringe = smoothstep(margin + 1.8, margin + 6, d)
    alpha *= 0.86 + 0.14 * fringe
    edge = (1 - smoothstep(margin + 1, margin + 7, d)) * alpha
    paint(img, edge, rgb("#a07a44"), 0.55)
    scorch = (1 - smoothstep(margin + 4, margin + 16, d)) * alpha
    paint(img, scorch, rgb("#120a04"), 0.35)
    alpha[d <= 0.5] = 0.0
    return alpha


def make_background(resources):
    raster = Raster(WIDTH, HEIGHT)
    img = np.zeros((HEIGHT, WIDTH, 3), np.float32)
    paint_scenery(img, raster)
    paper_and_vignette(img)
    paint_widget_chrome(img, raster)
    alpha = torn_edge_alpha(img)
    out = resources / "norvelle" / "background-v1.png"
    out.parent.mkdir(parents=True, exist_ok=True)
    to_image(img, alpha).save(out, optimize=True)
    return out
