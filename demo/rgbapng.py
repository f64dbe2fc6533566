# Writes an 8-bit RGBA PNG painted pixel by pixel: the one encoder the demo's paint
# scripts share, so each script is only its picture.
import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_rgba_png(path, width, height, colour):
    """colour(x, y) answers an (r, g, b, a) tuple of 0..255 for every pixel."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in colour(x, y))
                    for y in range(height))
    png = (b"\x89PNG\r\n\x1a\n" +
           _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
           _chunk(b"IDAT", zlib.compress(rows, 9)) + _chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(png)
