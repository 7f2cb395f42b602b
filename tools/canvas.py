"""The backdrop's canvas: its size, per-pixel coordinate grids, the mapping
from the program's window coordinates, and a few shapes shared by its parts."""

import numpy as np

from raster import blur, paint, rgb, shift

WIDTH, HEIGHT = 1536, 1024
# The program scales the picture to 956 x 636 and draws it at (2, 2) of the
# 960 x 640 window; these helpers map window coordinates to picture pixels.
SCALE_X, SCALE_Y = WIDTH / 956.0, HEIGHT / 636.0


def picture_x(x):
    return (x - 2) * SCALE_X


def picture_y(y):
    return (y - 2) * SCALE_Y


def picture_box(x, y, w, h, grow=0.0):
    """Window rectangle -> picture box, optionally grown by window pixels."""
    return (picture_x(x - grow), picture_y(y - grow),
            picture_x(x + w + grow), picture_y(y + h + grow))


CONSOLE_TOP = 686  # top edge of the dark lower band (picture px)
# mouth of the incense vessel, where the program's steam starts
INCENSE_MOUTH = (picture_x(608), picture_y(157))

# x and y of every pixel, for shading by position
PIXEL_Y, PIXEL_X = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)


def chamfer(box, corner):
    x0, y0, x1, y1 = box
    return [(x0 + corner, y0), (x1 - corner, y0), (x1, y0 + corner), (x1, y1 - corner),
            (x1 - corner, y1), (x0 + corner, y1), (x0, y1 - corner), (x0, y0 + corner)]


def drop_shadow(img, mask, dx=0, dy=5, radius=7, opacity=0.6, colour="#020807"):
    paint(img, blur(shift(mask, dx, dy), radius), rgb(colour), opacity)
