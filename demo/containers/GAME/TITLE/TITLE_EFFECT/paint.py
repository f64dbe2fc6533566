#!/usr/bin/env python3
# Paints the title effect's petal texture, petal.png: 8 x 8 of one pale pink, which
# the layout's items stretch into 24-pixel petals. Run it to remake the picture.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", ".."))
from rgbapng import write_rgba_png  # noqa: E402

write_rgba_png("petal.png", 8, 8, lambda x, y: (248, 200, 216, 255))
