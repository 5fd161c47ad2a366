#!/usr/bin/env python3
"""Writes a large, highly compressible RGB PNG row by row (a smooth
gradient with a few stripes), without holding the picture in memory.
Usage: big_png.py WIDTH HEIGHT OUT.png"""
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def main():
    width, height, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        packer = zlib.compressobj(9)
        pending = b""
        for y in range(height):
            level = 255 * y // max(1, height - 1)
            band = (y // 500) % 2
            row = bytes([level, 255 - level, 128 if band else 32]) * width
            pending += packer.compress(b"\x00" + row)
            if len(pending) > 1 << 20:
                f.write(chunk(b"IDAT", pending))
                pending = b""
        pending += packer.flush()
        f.write(chunk(b"IDAT", pending))
        f.write(chunk(b"IEND", b""))


main()
