#!/usr/bin/env python3
# Paints the steam picture's texture, steam.png: 16 x 4 texels in five stripes of three
# columns (the backdrop, the table, a cup, the tea, the steam), each item of the layout
# sampling the middle of its stripe. Run it to remake the picture.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", ".."))
from rgbapng import write_rgba_png  # noqa: E402

STRIPES = [(0x2B, 0x22, 0x38), (0x7A, 0x4E, 0x30), (0xF4, 0xF0, 0xE8), (0xB5, 0x65, 0x1D),
           (0xE6, 0xE2, 0xEE)]


def colour(x, y):
    return STRIPES[min(x // 3, len(STRIPES) - 1)] + (255,)


write_rgba_png("steam.png", 16, 4, colour)
