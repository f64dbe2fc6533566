#!/usr/bin/env python3
# Paints the demo's background picture 1 (the prologue's room), 1.png: 1920 x 1080 RGBA
# from flat shapes, a wall that darkens towards the ceiling, a window with the morning
# sky, and the floor boards. The novel database names it "room" (file id 1; its
# rectangle of 960 x 540 half-resolution units covers the whole 1920 x 1080 screen,
# one texel a pixel). Run it to remake the picture.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", ".."))
from rgbapng import write_rgba_png  # noqa: E402

W, H = 1920, 1080


def colour(x, y):
    u, v = (x + 0.5) / W, (y + 0.5) / H
    if v >= 0.75:  # the floor: boards
        return (150, 105, 70, 255) if (x // 120) % 2 else (135, 95, 62, 255)
    if 0.55 <= u < 0.85 and 0.15 <= v < 0.55:  # the window: sky, with a cross bar
        if abs(u - 0.70) < 0.006 or abs(v - 0.35) < 0.01:
            return (230, 225, 215, 255)
        return (150 + int(80 * v), 190 + int(40 * v), 235, 255)
    shade = int(40 * (1.0 - v))  # the wall: lighter towards the floor
    return (220 - shade, 210 - shade, 190 - shade, 255)


write_rgba_png("1.png", W, H, colour)
