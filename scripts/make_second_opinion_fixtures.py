#!/usr/bin/python3
"""Writes the drawings the viewer and ezdxf's drawing add-on both render for
scripts/compare_ezdxf.py, one concern per file, with ezdxf.

    /usr/bin/python3 scripts/make_second_opinion_fixtures.py [OUTDIR [NAME...]]

OUTDIR defaults to tests/fixtures/dxf/second_opinion; NAMEs pick drawings
(ezdxf writes new handles each time, so rewriting one leaves the others). ezdxf 0.18.1 writes no
ACAD_TABLE, so that drawing is written by hand from a block of its cells.
"""
import math
import os
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment, MTextEntityAlignment
from ezdxf.math import Vec2
from ezdxf.render import mleader

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "dxf", "second_opinion")


def new(version="R2018"):
    doc = ezdxf.new(version, setup=True)
    return doc, doc.modelspace()


def save(doc, name):
    doc.saveas(os.path.join(OUT, name + ".dxf"))


def cross(msp, x, y, r=0.3):
    msp.add_line((x - r, y), (x + r, y))
    msp.add_line((x, y - r), (x, y + r))


def text_alignments():
    doc, msp = new()
    aligns = [
        TextEntityAlignment.LEFT, TextEntityAlignment.CENTER, TextEntityAlignment.RIGHT,
        TextEntityAlignment.BOTTOM_LEFT, TextEntityAlignment.BOTTOM_CENTER, TextEntityAlignment.BOTTOM_RIGHT,
        TextEntityAlignment.MIDDLE_LEFT, TextEntityAlignment.MIDDLE_CENTER, TextEntityAlignment.MIDDLE_RIGHT,
        TextEntityAlignment.TOP_LEFT, TextEntityAlignment.TOP_CENTER, TextEntityAlignment.TOP_RIGHT,
        TextEntityAlignment.MIDDLE,
    ]
    for i, a in enumerate(aligns):
        x, y = (i % 3) * 12, -(i // 3) * 4
        cross(msp, x, y)
        msp.add_text("Align", height=1).set_placement((x, y), align=a)
    # Aligned and fit between two points.
    for j, a in enumerate([TextEntityAlignment.ALIGNED, TextEntityAlignment.FIT]):
        y = -22 - 4 * j
        cross(msp, 0, y)
        cross(msp, 20, y + 2)
        msp.add_text("Between", height=1).set_placement((0, y), (20, y + 2), align=a)
    save(doc, "text_alignments")


def text_styles():
    doc, msp = new()
    doc.styles.new("WIDE", dxfattribs={"font": "DejaVuSans.ttf", "width": 2.0})
    msp.add_text("Oblique", height=1.5, dxfattribs={"oblique": 20, "insert": (0, 0)})
    msp.add_text("Backwards", height=1.5, dxfattribs={"text_generation_flag": 2, "insert": (30, -4)})
    msp.add_text("Upside", height=1.5, dxfattribs={"text_generation_flag": 4, "insert": (0, -6)})
    msp.add_text("Wide", height=1.5, dxfattribs={"style": "WIDE", "insert": (0, -10)})
    msp.add_text("%%uUnder%%u and %%oover%%o", height=1.5, dxfattribs={"insert": (0, -14)})
    msp.add_text("Turned", height=1.5, dxfattribs={"rotation": 30, "insert": (20, -14)})
    save(doc, "text_styles")


def mtext_wrap():
    doc, msp = new()
    words = ("The quick brown fox jumps over the lazy dog and keeps running "
             "across the field until the evening comes.")
    m = msp.add_mtext(words, dxfattribs={"char_height": 1, "width": 14, "insert": (0, 0)})
    m.dxf.attachment_point = 1
    m = msp.add_mtext(words, dxfattribs={"char_height": 1, "width": 10, "insert": (20, 0),
                                         "line_spacing_factor": 1.5})
    msp.add_lwpolyline([(0, 0), (14, 0)])
    msp.add_lwpolyline([(20, 0), (30, 0)])
    save(doc, "mtext_wrap")


def mtext_formatting():
    doc, msp = new()
    # A width wider than the lines: without one ezdxf 0.18.1 breaks lines
    # after a change of height or width factor.
    msp.add_mtext("Plain {\\C1;red} {\\c16711680;blue} \\H2;tall\\H0.5x; small", dxfattribs={
        "char_height": 1, "insert": (0, 0), "width": 40})
    msp.add_mtext("{\\LUnder} {\\OOver} {\\KStrike} {\\W2;wide} {\\Q20;lean}", dxfattribs={
        "char_height": 1, "insert": (0, -10), "width": 40})
    msp.add_mtext("First\\PSecond paragraph\\P\\pqc;Centred\\P\\pqr;Right", dxfattribs={
        "char_height": 1, "width": 20, "insert": (0, -15)})
    save(doc, "mtext_formatting")


def mtext_fractions():
    doc, msp = new()
    msp.add_mtext("Fractions 1\\S1/2; and 3\\S3#4;", dxfattribs={"char_height": 1, "insert": (0, 0), "width": 40})
    msp.add_mtext("Size 5\\S+0.1^-0.2;", dxfattribs={"char_height": 1, "insert": (0, -4), "width": 20})
    save(doc, "mtext_fractions")


def mtext_attachments():
    doc, msp = new()
    for a in range(1, 10):
        x, y = ((a - 1) % 3) * 14, -((a - 1) // 3) * 6
        cross(msp, x, y)
        msp.add_mtext("Attach\\Ptwo lines", dxfattribs={"char_height": 1, "insert": (x, y),
                                                       "attachment_point": a})
    save(doc, "mtext_attachments")


def mtext_columns(version="R2018", name="mtext_columns"):
    doc, msp = new(version)
    msp.add_mtext_static_columns(["Column one text\\Pmore", "Column two\\Ptext", "Three"],
                                 width=8, gutter_width=2, height=6, dxfattribs={"char_height": 1})
    long = " ".join("word%d" % i for i in range(30))
    msp.add_mtext_dynamic_auto_height_columns(long, width=8, gutter_width=2, height=6, count=3,
                                              dxfattribs={"char_height": 1, "insert": (0, -10)})
    save(doc, name)


def mtext_columns_r2000():
    # Before R2018 each further column is an MTEXT of its own.
    mtext_columns("R2000", "mtext_columns_r2000")


def mtext_codes_unterminated():
    doc, msp = new()
    # Codes without their ';': each number ends where a number does, and a
    # later ';' is text. (No height change: ezdxf 0.18.1 spaces the lines
    # after a taller one otherwise.)
    msp.add_mtext("{\\C1Red} and {\\C3green} then\\Pa {\\W2wide} {\\Q20lean} word\\Pthe end; here",
                  dxfattribs={"char_height": 1, "insert": (0, 0), "width": 40})
    save(doc, "mtext_codes_unterminated")


def mtext_column_lines():
    doc, msp = new()
    # Columns 6 high at height 1 hold four lines each (1 + 3 x 5/3).
    words = " ".join("w%d" % i for i in range(12))
    msp.add_mtext_dynamic_auto_height_columns(words.replace(" ", "\\P"), width=4, gutter_width=2, height=6,
                                              count=3, dxfattribs={"char_height": 1})
    msp.add_lwpolyline([(0, 0), (16, 0), (16, -6), (0, -6)], close=True)
    save(doc, "mtext_column_lines")


def mtext_background():
    doc, msp = new()
    msp.add_lwpolyline([(-2, -6), (30, 2)])
    # An inline code sends ezdxf 0.18.1 down the path that draws backgrounds.
    m = msp.add_mtext("{\\C7;Filled} background\\Pof two lines", dxfattribs={"char_height": 1, "insert": (0, 0),
                                                                      "width": 13})
    m.set_bg_color(2, scale=1.5)
    m = msp.add_mtext("Framed", dxfattribs={"char_height": 1, "insert": (16, 0)})
    m.set_bg_color(None, text_frame=True)
    save(doc, "mtext_background")


def hatches():
    doc, msp = new()
    # A square of four line edges, one of them drawn backwards.
    h = msp.add_hatch(color=1)
    p = h.paths.add_edge_path()
    p.add_line((0, 0), (10, 0))
    p.add_line((10, 0), (10, 10))
    p.add_line((0, 10), (10, 10))
    p.add_line((0, 10), (0, 0))
    # An island left open.
    h = msp.add_hatch(color=3)
    h.paths.add_polyline_path([(14, 0), (24, 0), (24, 10), (14, 10)], is_closed=True, flags=1)
    h.paths.add_polyline_path([(17, 3), (21, 3), (21, 7), (17, 7)], is_closed=True, flags=16)
    # A boundary with a clockwise arc.
    h = msp.add_hatch(color=5)
    p = h.paths.add_edge_path()
    p.add_line((28, 0), (38, 0))
    p.add_arc((33, 0), 5, 0, 180, ccw=True)
    save(doc, "hatches")


def hatch_pattern():
    doc, msp = new()
    # A pattern fill, its seed point far away (a seed point taken for a
    # boundary vertex draws a long stray line).
    h = msp.add_hatch(color=6)
    h.set_pattern_fill("ANSI31", scale=0.5)
    h.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
    h.set_seed_points([(-500, -500)])
    save(doc, "hatch_pattern")


def dashed_lines():
    doc, msp = new()
    # Dashes several pixels long at the comparison's scale.
    doc.header["$LTSCALE"] = 4
    for i, lt in enumerate(["DASHED", "CENTER", "DOT", "DASHDOT", "ACAD_ISO02W100", "ACAD_ISO10W100"]):
        msp.add_line((0, -2 * i), (30, -2 * i), dxfattribs={"linetype": lt})
    msp.add_circle((40, -5), 5, dxfattribs={"linetype": "DASHED"})
    msp.add_lwpolyline([(0, -14), (10, -14), (10, -20), (25, -20)], dxfattribs={"linetype": "HIDDEN"})
    save(doc, "dashed_lines")


def wide_polylines():
    doc, msp = new()
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 6)], dxfattribs={"const_width": 1})
    msp.add_lwpolyline([(14, 0, 0, 2, 0), (26, 0, 0, 0, 0)], format="xyseb")
    msp.add_lwpolyline([(0, -6, 0.5, 0.5, 1), (6, -6, 0.5, 0.5, 0)], format="xyseb")
    save(doc, "wide_polylines")


def faces_and_meshes():
    doc, msp = new()
    msp.add_3dface([(0, 0), (6, 0), (6, 4), (0, 4)])
    msp.add_3dface([(8, 0), (14, 0), (14, 4), (8, 4)], dxfattribs={"invisible": 2})
    pf = msp.add_polyface()
    pf.append_face([(0, -8, 0), (4, -8, 0), (4, -4, 0), (0, -4, 0)])
    pf.append_face([(4, -8, 0), (8, -8, 0), (8, -4, 0), (4, -4, 0)])
    # A polygon mesh of 3 x 2 vertices.
    pm = msp.add_polymesh((3, 2))
    for m in range(3):
        for n in range(2):
            pm.set_mesh_vertex((m, n), (16 + 3 * m, -8 + 4 * n, 0))
    mesh = msp.add_mesh()
    with mesh.edit_data() as d:
        d.vertices = [(10, -8, 0), (14, -8, 0), (14, -4, 0), (10, -4, 0), (12, -2, 0)]
        d.faces = [(0, 1, 2, 3), (3, 2, 4)]
    save(doc, "faces_and_meshes")


def wipeout():
    doc, msp = new()
    for i in range(11):
        msp.add_line((0, i), (10, i))
    msp.add_wipeout([(2, 2), (8, 2), (8, 8), (2, 8)])
    save(doc, "wipeout")


def multileader():
    doc, msp = new()
    b = msp.add_multileader_mtext("Standard")
    b.set_content("Leader text", char_height=1)
    b.add_leader_line(mleader.ConnectionSide.left, [Vec2(-6, -4)])
    b.build(insert=Vec2(0, 0))
    save(doc, "multileader")


def xline_ray():
    doc, msp = new()
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 10), (0, 10)], close=True)
    msp.add_xline((5, 5), (1, 1))
    msp.add_ray((5, 5), (1, -0.5))
    save(doc, "xline_ray")


def acad_table():
    """A 2 x 2 table drawn through its anonymous block *T1, as CAD programs
    write one: grid lines and one MTEXT per cell."""
    doc, msp = new()
    blk = doc.blocks.new("*T1")
    for y in (0, -2, -4):
        blk.add_line((0, y), (12, y))
    for x in (0, 6, 12):
        blk.add_line((x, 0), (x, -4))
    for i, t in enumerate(["A1", "B1", "A2", "B2"]):
        blk.add_mtext(t, dxfattribs={"char_height": 0.8, "insert": (3 + 6 * (i % 2), -1 - 2 * (i // 2)),
                                     "attachment_point": 5})
    # A placeholder insert keeps the block referenced; it becomes the table.
    msp.add_blockref("*T1", (0, 0))
    path = os.path.join(OUT, "acad_table.dxf")
    doc.saveas(path)
    text = open(path, encoding="utf-8").read()
    # The INSERT in model space becomes an ACAD_TABLE naming the same block.
    start = text.index("\n  0\nINSERT\n", text.index("ENTITIES"))
    end = text.index("\n  0\n", start + 5)
    head = text[start:end].split("\n")
    handle = head[head.index("  5") + 1]
    owner = head[head.index("330") + 1]
    table = "\n".join([
        "", "  0", "ACAD_TABLE", "  5", handle, "330", owner, "100", "AcDbEntity", "  8", "0",
        "100", "AcDbBlockReference", "  2", "*T1", " 10", "0.0", " 20", "0.0", " 30", "0.0",
        "100", "AcDbTable", "280", "0", "342", "0", "343", owner, " 11", "1.0", " 21", "0.0", " 31", "0.0",
        " 90", "22", " 91", "2", " 92", "2", " 93", "0", " 94", "0", " 95", "0", " 96", "0",
        "141", "2.0", "141", "2.0", "142", "6.0", "142", "6.0",
    ])
    text = text[:start] + table + text[end:]
    open(path, "w", encoding="utf-8").write(text)


def main():
    os.makedirs(OUT, exist_ok=True)
    wanted = set(sys.argv[2:])
    for f in (text_alignments, text_styles, mtext_wrap, mtext_formatting, mtext_fractions, mtext_attachments, mtext_columns, mtext_columns_r2000,
              mtext_codes_unterminated, mtext_column_lines, mtext_background, hatches, hatch_pattern, dashed_lines, wide_polylines, faces_and_meshes, wipeout,
              multileader, xline_ray, acad_table):
        if not wanted or f.__name__ in wanted:
            f()


if __name__ == "__main__":
    main()
