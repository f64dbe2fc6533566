#!/usr/bin/env python3
# Paints the demo's two logo stills (1920 x 1080, RGBA): the rating still CESA.png,
# the first picture the game shows, and the porting firm's still TELBRIX.png, shown
# between the second and third logo movies. Each is a plate with a framed mark in its
# middle, a band of stripes below it and a half-transparent shadow around it, on a
# transparent ground that the black screen shows through; the second has a green
# field, a white mark and stripes of two blues. Run it to remake the pictures.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from rgbapng import write_rgba_png  # noqa: E402

W, H = 1920, 1080
PLATE = (720, 240, 1200, 840)  # left, top, right, bottom
SHADOW = 24


def inside(x, y, box, margin=0):
    left, top, right, bottom = box
    return left - margin <= x < right + margin and top - margin <= y < bottom + margin


def painter(field, mark, stripes):
    def colour(x, y):
        return paint(x, y, field, mark, stripes)
    return colour


def paint(x, y, field, mark, stripes):
    left, top, right, bottom = PLATE
    if not inside(x, y, PLATE):
        if inside(x, y, PLATE, SHADOW):
            return (40, 40, 72, 128)  # the shadow, half transparent
        return (0, 0, 0, 0)
    if not inside(x, y, PLATE, -12):
        return (250, 250, 250, 255)  # the frame
    u, v = x - left, y - top
    if v < 420:
        # The mark: a ring with a bar through it on a deep blue field.
        cx, cy = u - 240, v - 210
        d = cx * cx + cy * cy
        if 120 * 120 <= d < 160 * 160 or (abs(cy) < 24 and abs(cx) < 160):
            return mark
        return field
    # The band: stripes of two greys.
    return stripes[1] if (u // 40) % 2 else stripes[0]


here = os.path.dirname(os.path.abspath(__file__))
write_rgba_png(os.path.join(here, "CESA.png"), W, H,
               painter((24, 52, 140, 255), (255, 214, 64, 255),
                       ((120, 124, 136, 255), (200, 200, 210, 255))))
write_rgba_png(os.path.join(here, "TELBRIX.png"), W, H,
               painter((30, 120, 60, 255), (240, 240, 240, 255),
                       ((40, 80, 160, 255), (110, 160, 230, 255))))
