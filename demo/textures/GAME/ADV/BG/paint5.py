#!/usr/bin/env python3
# Paints the demo's picture 5, "ev213300", 5.png: the gallery's bonus picture, which no
# scene shows and which opens once every other picture has been seen: 1920 x 1080 RGBA,
# one texel a pixel, the gold of its thumbnail with a lantern in its middle, a dark
# frame and a warm light. Run it to remake the picture.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", ".."))
from rgbapng import write_rgba_png  # noqa: E402

W, H = 1920, 1080
GOLD = (0xC0, 0xA0, 0x40, 255)
FRAME = (0x40, 0x2A, 0x18, 255)
LIGHT = (0xFF, 0xE0, 0x90, 255)


def colour(x, y):
    if 760 <= x < 1160 and 240 <= y < 840:  # the lantern: its frame round the light
        if 800 <= x < 1120 and 280 <= y < 800:
            return LIGHT
        return FRAME
    return GOLD


write_rgba_png("5.png", W, H, colour)
