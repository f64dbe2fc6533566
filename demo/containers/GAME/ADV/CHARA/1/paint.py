#!/usr/bin/env python3
# Paints the demo character's texture, chara.png (256 x 512, RGBA), from flat shapes:
# the head with its eyes at the top, the hair below it, the arm at the left and the body
# plate at the bottom, each where chara.ma.txt cuts its part. Run it to remake the picture.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", ".."))
from rgbapng import write_rgba_png  # noqa: E402

W, H = 256, 512


def colour(x, y):
    u, v = (x + 0.5) / W, (y + 0.5) / H
    if 0.25 <= u < 0.75 and v < 0.25:  # the head: a face in a frame of hair
        cx, cy = (u - 0.5) / 0.25, (v - 0.125) / 0.125
        if cx * cx + cy * cy > 1.0:
            return (92, 58, 40, 255)
        if abs(cy) < 0.12 and (0.25 < abs(cx) < 0.55):
            return (30, 30, 60, 255)  # the eyes, on the middle row of the head's grid
        return (240, 205, 180, 255)
    if 0.2 <= u < 0.8 and 0.25 <= v < 0.45:  # the hair: strands
        return (92, 58, 40, 255) if (x // 8) % 2 else (120, 78, 52, 255)
    if u < 0.2 and 0.5 <= v < 0.9:  # the arm: a sleeve and a hand
        return (240, 205, 180, 255) if v >= 0.82 else (60, 90, 170, 255)
    if 0.25 <= u < 0.75 and v >= 0.5:  # the body plate: a striped coat
        return (60, 90, 170, 255) if ((x + y) // 16) % 2 else (200, 200, 220, 255)
    return (0, 0, 0, 0)


write_rgba_png("chara.png", W, H, colour)
