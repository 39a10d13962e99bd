#!/usr/bin/python3
"""A small floor plan to show what the viewer draws: walls as wide
polylines, hatched and solid fills, dashed and centre lines, TEXT and MTEXT
with formatting, a background and a stacked fraction.

    /usr/bin/python3 scripts/make_sample_plan.py plan.dxf
"""
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment


def main(path):
    doc = ezdxf.new("R2018", setup=True)
    msp = doc.modelspace()
    doc.layers.add("WALLS", color=7)
    doc.layers.add("HATCH", color=8)
    doc.layers.add("AXES", color=1, linetype="CENTER")
    doc.layers.add("HIDDEN", color=5, linetype="DASHED")
    doc.layers.add("TEXT", color=7)
    doc.header["$LTSCALE"] = 8

    # Outer walls 0.3 thick, hatched; inner walls as wide polylines.
    outer = [(0, 0), (120, 0), (120, 80), (0, 80)]
    inner = [(3, 3), (117, 3), (117, 77), (3, 77)]
    h = msp.add_hatch(dxfattribs={"layer": "HATCH"})
    h.set_pattern_fill("ANSI31", scale=3)
    h.paths.add_polyline_path(outer, is_closed=True, flags=1)
    h.paths.add_polyline_path(inner, is_closed=True, flags=16)
    msp.add_lwpolyline(outer, close=True, dxfattribs={"layer": "WALLS"})
    msp.add_lwpolyline(inner, close=True, dxfattribs={"layer": "WALLS"})
    for pts in ([(60, 3), (60, 45)], [(60, 55), (60, 77)], [(3, 40), (50, 40)], [(70, 40), (117, 40)]):
        msp.add_lwpolyline(pts, dxfattribs={"layer": "WALLS", "const_width": 1.5})
    # A door swing and a table (solid).
    msp.add_arc((60, 45), 10, 90, 180, dxfattribs={"layer": "WALLS"})
    msp.add_solid([(85, 55), (100, 55), (85, 65), (100, 65)], dxfattribs={"color": 3})

    # Axes and hidden lines.
    for x in (0, 60, 120):
        msp.add_line((x, -12), (x, 92), dxfattribs={"layer": "AXES"})
    msp.add_line((8, 20), (52, 20), dxfattribs={"layer": "HIDDEN"})
    msp.add_circle((30, 60), 8, dxfattribs={"layer": "HIDDEN"})

    # Room names, an area with a fraction, a note with a background.
    for (x, y), name in (((30, 28), "Living"), ((90, 22), "Kitchen"), ((90, 70), "Dining")):
        msp.add_text(name, height=4, dxfattribs={"layer": "TEXT"}).set_placement(
            (x, y), align=TextEntityAlignment.MIDDLE_CENTER)
    msp.add_mtext("{\\C1;24\\S1/2; m²}\\P\\H0.7x;floor: oak", dxfattribs={
        "layer": "TEXT", "char_height": 2.5, "insert": (30, 22), "attachment_point": 2})
    note = msp.add_mtext("Note: the walls are drawn with their width, the hatch leaves the rooms open "
                         "and the axes are dashed by their linetype.",
                         dxfattribs={"layer": "TEXT", "char_height": 2, "width": 36, "insert": (10, 74)})
    note.set_bg_color(2, scale=1.3)
    msp.add_text("GROUND FLOOR 1:100", height=5, dxfattribs={"layer": "TEXT"}).set_placement(
        (60, -8), align=TextEntityAlignment.BOTTOM_CENTER)
    doc.saveas(path)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "plan.dxf")
