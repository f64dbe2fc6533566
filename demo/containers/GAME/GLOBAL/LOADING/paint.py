#!/usr/bin/env python3
# Paints the loading mark's dot texture, dot.png: 8 x 8 of one gold, which the layout's
# items stretch into 48-pixel dots. Run it to remake the picture.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", ".."))
from rgbapng import write_rgba_png  # noqa: E402

write_rgba_png("dot.png", 8, 8, lambda x, y: (240, 190, 80, 255))
