#!/usr/bin/python3
"""Writes a large R2000 drawing for the load benchmark.

    /usr/bin/python3 scripts/gen_segments.py OUT.dxf [SEGMENTS]

A city-like plan of about SEGMENTS straight segments (default 10^6): houses
as one 20-line block inserted many times (58 % of the segments), closed
8-vertex plots (16 %), street lines (20 %), and arcs and circles (one
segment each for the count, 6 %). ezdxf writes the header, tables and the
block; the entities are streamed as text, which keeps the file to a second
or two.
"""
import io
import random
import sys

import ezdxf


def main():
    out = sys.argv[1]
    segments = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    rnd = random.Random(20240611)

    doc = ezdxf.new("R2000")
    doc.layers.add("HOUSES", color=1)
    doc.layers.add("PLOTS", color=3)
    doc.layers.add("STREETS", color=5)
    house = doc.blocks.new("HOUSE")
    for i in range(20):
        house.add_line((i % 5, i // 5), ((i % 5) + 1, (i // 5) + 0.5))
    text = io.StringIO()
    doc.write(text)
    whole = text.getvalue()
    marker = "\nENTITIES\n"
    at = whole.index(marker) + len(marker)
    owner = doc.modelspace().block_record_handle
    handle = 0x100000
    parts = []

    def head(kind, layer, subclass):
        nonlocal handle
        handle += 1
        return f"  0\n{kind}\n  5\n{handle:X}\n330\n{owner}\n100\nAcDbEntity\n  8\n{layer}\n100\n{subclass}\n"

    inserts = int(segments * 0.58) // 20
    plots = int(segments * 0.16) // 8
    lines = int(segments * 0.20)
    curves = segments - inserts * 20 - plots * 8 - lines
    side = max(1.0, (segments / 20) ** 0.5)
    xy = lambda: (rnd.uniform(0, side * 10), rnd.uniform(0, side * 10))

    for _ in range(inserts):
        x, y = xy()
        parts.append(head("INSERT", "HOUSES", "AcDbBlockReference") +
                     f"  2\nHOUSE\n 10\n{x:.4f}\n 20\n{y:.4f}\n 30\n0.0\n 50\n{rnd.choice((0, 90, 180, 270))}\n")
    for _ in range(plots):
        x, y = xy()
        w, h = rnd.uniform(4, 12), rnd.uniform(4, 12)
        pts = [(x, y), (x + w / 2, y - 0.3), (x + w, y), (x + w + 0.3, y + h / 2), (x + w, y + h),
               (x + w / 2, y + h + 0.3), (x, y + h), (x - 0.3, y + h / 2)]
        body = "".join(f" 10\n{px:.4f}\n 20\n{py:.4f}\n" for px, py in pts)
        parts.append(head("LWPOLYLINE", "PLOTS", "AcDbPolyline") + f" 90\n8\n 70\n1\n 43\n0.0\n" + body)
    for _ in range(lines):
        x, y = xy()
        parts.append(head("LINE", "STREETS", "AcDbLine") +
                     f" 10\n{x:.4f}\n 20\n{y:.4f}\n 30\n0.0\n 11\n{x + rnd.uniform(-20, 20):.4f}\n"
                     f" 21\n{y + rnd.uniform(-20, 20):.4f}\n 31\n0.0\n")
    for i in range(curves):
        x, y = xy()
        r = rnd.uniform(0.5, 5)
        if i % 2:
            parts.append(head("CIRCLE", "PLOTS", "AcDbCircle") + f" 10\n{x:.4f}\n 20\n{y:.4f}\n 30\n0.0\n 40\n{r:.4f}\n")
        else:
            parts.append(head("ARC", "STREETS", "AcDbCircle") +
                         f" 10\n{x:.4f}\n 20\n{y:.4f}\n 30\n0.0\n 40\n{r:.4f}\n100\nAcDbArc\n 50\n30.0\n 51\n200.0\n")

    with open(out, "w", encoding="cp1252", newline="\n") as f:
        f.write(whole[:at])
        f.write("".join(parts))
        f.write(whole[at:])


if __name__ == "__main__":
    main()
