#!/usr/bin/env python3
# Paints the texture of the demo's corner layout, demo_ui.png (256 x 128, RGBA), in the
# cells that demo.tib.txt cuts its items from: in the top row, 32 x 32 each, the frame's
# rim, the panel's fill and the emblem that goes over the top-left corner (the items take
# their middle 16 x 16, so that filtering never reaches a neighbour); from y = 64 the
# digits 0 to 9, 20 x 32 each, white on clear, drawn from a 5 x 7 dot font at three
# times its size. Run it to remake the picture.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", ".."))
from rgbapng import write_rgba_png  # noqa: E402

W, H = 256, 128
RIM = (96, 120, 176, 255)
FILL = (18, 22, 40, 255)
GOLD = (240, 200, 80, 255)
WHITE = (250, 250, 250, 255)
CLEAR = (0, 0, 0, 0)
DIGITS = [  # rows of five dots, top first
    ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    ["11111", "00010", "00100", "00010", "00001", "10001", "01110"],
    ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
]


def colour(x, y):
    if y < 32:
        if x < 32:
            return RIM
        if x < 64:
            return FILL
        if x < 96:  # the emblem: a gold diamond on the rim
            return GOLD if abs(x - 80 + 0.5) + abs(y - 16 + 0.5) < 5 else RIM
        return CLEAR
    if 64 <= y < 96 and x < 200:
        d, u, v = x // 20, x % 20 - 2, y - 64 - 5
        if u >= 0 and v >= 0 and u // 3 < 5 and v // 3 < 7 and DIGITS[d][v // 3][u // 3] == "1":
            return WHITE
    return CLEAR


write_rgba_png("demo_ui.png", W, H, colour)
