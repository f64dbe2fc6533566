#!/usr/bin/env python3
# Paints the rain's streak texture, rain.png: 8 x 8 of one pale blue, which the layout's
# items stretch into streaks. Run it to remake the picture.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", ".."))
from rgbapng import write_rgba_png  # noqa: E402

write_rgba_png("rain.png", 8, 8, lambda x, y: (170, 200, 255, 255))
