#!/usr/bin/env python3
# Paints the demo's picture 4, "ev110000", 4.png: the sky clearing over the town at the
# end of the stay-in route, 1920 x 1080 RGBA from flat shapes, one texel a pixel: the
# blue sky of its gallery thumbnail, a pale sun and the dark roofs along the foot. The
# gallery holds it (demo/tables/SYSTEM/dbLibPicture.txt); once the scene has shown it,
# every picture of the sets is seen and the bonus picture opens. Run it to remake the
# picture.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", ".."))
from rgbapng import write_rgba_png  # noqa: E402

W, H = 1920, 1080
SKY = (0x60, 0x80, 0xB0, 255)
SUN = (0xF8, 0xE8, 0xB0, 255)
ROOF = (0x3A, 0x46, 0x60, 255)


def colour(x, y):
    # The roofs: a row of gables, each 240 wide, from y 780 at their ridges.
    gable = abs((x % 240) - 120)
    if y >= 780 + gable:
        return ROOF
    if (x - 1400) ** 2 + (y - 300) ** 2 <= 140 ** 2:
        return SUN
    return SKY


write_rgba_png("4.png", W, H, colour)
