#!/usr/bin/python3
"""Compares two pictures of one drawing on white: their inked pixels (luma
under 240, so the faint edges of antialiased lines count too) must lie
within one pixel of an inked pixel of the other, for all but FRACTION of
them either way.
Usage: compare_pixels.py A.png B.png FRACTION"""
import sys
from PIL import Image


def inked(path):
    img = Image.open(path).convert("L")
    w, h = img.size
    px = img.load()
    return (w, h), {(x, y) for y in range(h) for x in range(w) if px[x, y] < 240}


def strays(a, b):
    return sum(1 for (x, y) in a
               if not any((x + i, y + j) in b for i in (-1, 0, 1) for j in (-1, 0, 1)))


def main():
    (sa, a), (sb, b) = inked(sys.argv[1]), inked(sys.argv[2])
    fraction = float(sys.argv[3])
    if sa != sb:
        sys.exit(f"sizes differ: {sa} and {sb}")
    if len(a) < 100 or len(b) < 100:
        sys.exit(f"too little drawn: {len(a)} and {len(b)} inked pixels")
    ab, ba = strays(a, b), strays(b, a)
    print(f"{len(a)} and {len(b)} inked pixels; {ab} and {ba} more than a pixel from the other")
    if ab > fraction * len(a) or ba > fraction * len(b):
        sys.exit("the pictures differ")


main()
