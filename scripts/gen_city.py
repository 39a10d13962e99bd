#!/usr/bin/python3
"""Writes a generated city plan as R2000 DXF.

    scripts/gen_city.py out.dxf [--segments 1000000] [--styled | --entities | --fills]

The plan is the one tests/support/CityPlan.cpp feeds to the drawing model in
tests and benchmarks (same random sequence, same numbers): a grid of city
blocks with parcel and path polylines, fence lines, kerb arcs, trees as
circles and one 20-line house block inserted about 29 times per thousand
segments. Segments count as drawn at full detail from the file's point of
view: a line 1, a polyline one per edge, an insert 20, an arc or circle 1.

--styled dashes every PARCELS and FENCES line (ACAD_ISO02W100, dash 12
gap 3, at $LTSCALE 0.1) and hatches the house's footprint with ANSI31 at
pattern scale 0.25, as CityPlan's styled variant does.

--entities makes the same number of segments the way most drawings are
made, of many small entities: 27.6 inserts per thousand segments, and of the
rest 25/448 arcs, 20/448 circles, 148/448 in short polylines (about 24 000
at 10^6) and the remaining 255/448 as lines; about 352 000 entities at 10^6.

--fills gives the plain plan walls and yards in model space, among the
lines: every fourth parcel polyline is a wall 0.6 wide, and each city block
gets one solid-filled yard (a rectangle) between the first and the second
half of its fence lines, as CityPlan's fills variant does.

ezdxf writes the header, the tables and the block; the entities are
streamed as text, so 10^6 segments take a second or two.
"""

import argparse
import io
import math
import sys

import ezdxf

CELL = 120.0
STYLED_LTSCALE = 0.1   # CityPlan.h: kStyledLtScale
HATCH_SCALE = 0.25     # CityPlan.h: kHatchScale
WALL_WIDTH = 0.6       # CityPlan.h: kWallWidth
DASHED = ("PARCELS", "FENCES")
MASK = (1 << 64) - 1

LAYERS = [("ROADS", 8), ("PARCELS", 3), ("BUILDINGS", 1), ("TREES", 94), ("FENCES", 5)]

HOUSE = [
    (0, 0, 10, 0), (10, 0, 10, 8), (10, 8, 0, 8), (0, 8, 0, 0),
    (4, 0, 4, 5), (4, 5, 10, 5), (6, 5, 6, 8), (0, 4, 4, 4),
    (1, 0, 1, -1.5), (1, -1.5, 3, -1.5), (3, -1.5, 3, 0), (0, 0, 2, 2),
    (2, 2, 8, 2), (8, 2, 10, 0), (0, 8, 2, 6), (2, 6, 8, 6),
    (8, 6, 10, 8), (2, 2, 2, 6), (8, 2, 8, 6), (5, 2, 5, 6),
]


class Random:
    """xorshift64*, the same sequence as the C++ generator's."""

    def __init__(self):
        self.s = 0x9E3779B97F4A7C15

    def next(self):
        s = self.s
        s ^= s >> 12
        s = (s ^ (s << 25)) & MASK
        s ^= s >> 27
        self.s = s
        return (s * 0x2545F4914F6CDD1D) & MASK

    def unit(self):
        return float(self.next() >> 11) * (1.0 / 9007199254740992.0)

    def between(self, lo, hi):
        return lo + (hi - lo) * self.unit()


def share(total, c, cells):
    return (c + 1) * total // cells - c * total // cells


def head_and_tail(segments, styled):
    """The document without entities, split where the entities go, the
    first handle free for them and the model space's owner handle."""
    doc = ezdxf.new("R2000")
    if styled:
        doc.header["$LTSCALE"] = STYLED_LTSCALE
        doc.linetypes.add("ACAD_ISO02W100", pattern=[15.0, 12.0, -3.0], description="ISO dash __ __ __")
    for name, colour in LAYERS:
        linetype = "ACAD_ISO02W100" if styled and name in DASHED else "Continuous"
        doc.layers.add(name, color=colour, linetype=linetype)
    block = doc.blocks.new(name="HOUSE", base_point=(0, 0))
    for x1, y1, x2, y2 in HOUSE:
        block.add_line((x1, y1), (x2, y2), dxfattribs={"layer": "0", "color": 256})
    if styled:
        hatch = block.add_hatch(dxfattribs={"layer": "0"})
        # ByLayer, as the lines (add_hatch and set_pattern_fill default to 7).
        hatch.set_pattern_fill("ANSI31", color=256, scale=HATCH_SCALE)
        hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 8), (0, 8)], is_closed=True)
    owner = doc.block_records.get("*Model_Space").dxf.handle
    first = 0x1000
    while doc.entitydb.get("%X" % first) is not None:
        first += 0x1000
    # Room for every entity below the handle seed the header announces.
    doc.entitydb.handles.reset("%X" % (first + segments + 16))
    text = io.StringIO()
    doc.write(text)
    text = text.getvalue()
    marker = "  0\nSECTION\n  2\nENTITIES\n"
    at = text.index(marker) + len(marker)
    return text[:at], text[at:], first, owner


def quotas(segments, entities):
    """Inserts, arcs, circles, lines and polyline segments of the plan."""
    if entities:
        inserts = (segments * 276 + 5000) // 10000
        rest = segments - inserts * 20 if segments > inserts * 20 else 0
        arcs = rest * 25 // 448
        circles = rest * 20 // 448
        poly_segs = rest * 148 // 448
        return inserts, arcs, circles, rest - arcs - circles - poly_segs, poly_segs
    inserts = (segments * 29 + 500) // 1000
    rest = segments - inserts * 20 if segments > inserts * 20 else 0
    arcs = circles = rest // 20
    lines = rest * 3 // 10
    return inserts, arcs, circles, lines, rest - arcs - circles - lines


def write(out, segments, styled=False, entities=False, fills=False):
    head, tail, handle, owner = head_and_tail(segments, styled)
    out.write(head)
    w = out.write

    def common(kind, layer, subclass):
        nonlocal handle
        w("  0\n%s\n  5\n%X\n330\n%s\n100\nAcDbEntity\n  8\n%s\n100\n%s\n" % (kind, handle, owner, layer, subclass))
        handle += 1

    def yard(rnd, x0, y0):
        """A solid-filled rectangle in the block, a yard or a square."""
        x = x0 + rnd.between(5, 70)
        y = y0 + rnd.between(5, 70)
        wx = rnd.between(10, 25)
        wy = rnd.between(10, 25)
        common("HATCH", "PARCELS", "AcDbHatch")
        w(" 10\n0.0\n 20\n0.0\n 30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n  2\nSOLID\n 70\n1\n 71\n0\n"
          " 91\n1\n 92\n3\n 72\n0\n 73\n1\n 93\n4\n")
        corners = ((x, y), (x + wx, y), (x + wx, y + wy), (x, y + wy))
        w("".join(" 10\n%s\n 20\n%s\n" % (r(px), r(py)) for px, py in corners))
        w(" 97\n0\n 75\n0\n 76\n1\n 98\n0\n")

    inserts, arcs, circles, lines, poly_segs = quotas(segments, entities)
    side = int(max(1.0, round(math.sqrt(segments / 100))))
    cells = side * side
    rnd = Random()
    r = repr
    for c in range(cells):
        x0 = float(c % side) * CELL
        y0 = float(c // side) * CELL
        left = share(poly_segs, c, cells)
        made = 0
        while left > 0:
            n = min(left, 4 + rnd.next() % 8)
            x = rnd.between(5, 95)
            y = rnd.between(5, 95)
            pts = [(x0 + x, y0 + y)]
            for _ in range(n):
                x = min(100.0, max(0.0, x + rnd.between(-12, 12)))
                y = min(100.0, max(0.0, y + rnd.between(-12, 12)))
                pts.append((x0 + x, y0 + y))
            common("LWPOLYLINE", "PARCELS", "AcDbPolyline")
            wall = fills and made % 4 == 0
            w(" 90\n%d\n 70\n0\n" % len(pts))
            if wall:
                w(" 43\n%s\n" % r(WALL_WIDTH))
            w("".join(" 10\n%s\n 20\n%s\n" % (r(px), r(py)) for px, py in pts))
            left -= n
            made += 1
        fence = share(lines, c, cells)
        for k in range(fence):
            if fills and k == fence // 2:
                yard(rnd, x0, y0)
            x = rnd.between(0, 100)
            y = rnd.between(0, 100)
            a = rnd.between(0, 2 * math.pi)
            length = rnd.between(2, 20)
            common("LINE", "FENCES", "AcDbLine")
            w(" 10\n%s\n 20\n%s\n 30\n0.0\n 11\n%s\n 21\n%s\n 31\n0.0\n" % (
                r(x0 + x), r(y0 + y), r(x0 + x + length * math.cos(a)), r(y0 + y + length * math.sin(a))))
        for _ in range(share(arcs, c, cells)):
            corner = rnd.next() % 4
            cx = x0 + (100 if corner & 1 else 0)
            cy = y0 + (100 if corner & 2 else 0)
            a0 = corner * math.pi / 2 + rnd.between(0, 0.5)
            radius = rnd.between(5, 15)
            a1 = a0 + rnd.between(0.5, 2.5)
            common("ARC", "ROADS", "AcDbCircle")
            w(" 10\n%s\n 20\n%s\n 30\n0.0\n 40\n%s\n100\nAcDbArc\n 50\n%s\n 51\n%s\n" % (
                r(cx), r(cy), r(radius), r(math.degrees(a0)), r(math.degrees(a1))))
        for _ in range(share(circles, c, cells)):
            cx = x0 + rnd.between(2, 98)
            cy = y0 + rnd.between(2, 98)
            radius = rnd.between(0.5, 3)
            common("CIRCLE", "TREES", "AcDbCircle")
            w(" 10\n%s\n 20\n%s\n 30\n0.0\n 40\n%s\n" % (r(cx), r(cy), r(radius)))
        for _ in range(share(inserts, c, cells)):
            px = x0 + rnd.between(5, 90)
            py = y0 + rnd.between(5, 90)
            rot = rnd.between(0, 2 * math.pi)
            common("INSERT", "BUILDINGS", "AcDbBlockReference")
            w("  2\nHOUSE\n 10\n%s\n 20\n%s\n 30\n0.0\n 50\n%s\n" % (r(px), r(py), r(math.degrees(rot))))
    out.write(tail)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", help="DXF file to write ('-' for standard output)")
    parser.add_argument("--segments", type=int, default=1000000, help="segments in the plan (default 10^6)")
    variant = parser.add_mutually_exclusive_group()
    variant.add_argument("--styled", action="store_true", help="dashed parcels and fences, hatched houses")
    variant.add_argument("--entities", action="store_true", help="the same segments in many small entities")
    variant.add_argument("--fills", action="store_true", help="wide-polyline walls and solid yards among the lines")
    args = parser.parse_args()
    if args.segments < 1:
        parser.error("--segments must be at least 1")
    if args.out == "-":
        write(sys.stdout, args.segments, args.styled, args.entities, args.fills)
    else:
        with open(args.out, "w", encoding="utf-8", newline="\n", buffering=1 << 20) as f:
            write(f, args.segments, args.styled, args.entities, args.fills)


if __name__ == "__main__":
    main()
