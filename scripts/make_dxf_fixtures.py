#!/usr/bin/python3
"""Writes the DXF test drawings with ezdxf, a DXF writer of its own.

    /usr/bin/python3 scripts/make_dxf_fixtures.py [OUTDIR]

OUTDIR defaults to tests/fixtures/dxf. Every drawing is small and holds known
values, so the reader's tests compare with literal numbers. Each entity kind
gets its own file per DXF version that knows the kind (R12, R2000, R2018),
besides a few files that are broken on purpose.
"""
import io
import math
import os
import sys

import ezdxf
from ezdxf.math import Vec2, Vec3

VERSIONS = ["R12", "R2000", "R2018"]
MODERN = ["R2000", "R2018"]   # kinds R12 has no entity for


def new(version):
    doc = ezdxf.new(version)
    return doc, doc.modelspace()


def line(msp):
    msp.add_line((1, 2), (4, 6), dxfattribs={"color": 1})


def lwpolyline(msp):
    # (x, y, start width, end width, bulge): a half circle from (2,0) to (2,2).
    msp.add_lwpolyline([(0, 0, 0, 0, 0), (2, 0, 0, 0, 1), (2, 2, 0, 0, 0), (0, 2, 0, 0, 0)],
                       format="xyseb", close=True)


def polyline(msp):
    pl = msp.add_polyline2d([(0, 0), (3, 0), (3, 1)], close=False)
    pl.vertices[1].dxf.bulge = -0.5


def circle(msp):
    msp.add_circle((5, 5), 2.5)


def arc(msp):
    msp.add_arc((1, 1), 2, 30, 120)


def ellipse(msp):
    msp.add_ellipse((0, 0), major_axis=(4, 0), ratio=0.5)
    msp.add_ellipse((10, 0), major_axis=(0, 2), ratio=0.25, start_param=0, end_param=3.141592653589793)


def spline(msp):
    msp.add_open_spline([(0, 0), (1, 2), (3, 2), (4, 0)], degree=3)


def point(msp):
    msp.add_point((7, 8))


def solid(msp):
    msp.add_solid([(0, 0), (2, 0), (0, 1), (2, 1)])


def trace(msp):
    msp.add_trace([(0, 0), (4, 0), (0, 2), (4, 2)])


def hatch(msp):
    h = msp.add_hatch(color=3)
    h.paths.add_polyline_path([(0, 0), (4, 0), (4, 4), (0, 4)], is_closed=True)
    p = msp.add_hatch(color=4)
    p.set_pattern_fill("ANSI31", scale=0.5)
    edges = p.paths.add_edge_path()
    edges.add_line((10, 0), (14, 0))
    edges.add_arc((12, 0), radius=2, start_angle=0, end_angle=180)


def text(msp):
    t = msp.add_text("Hello", dxfattribs={"height": 2.5, "rotation": 90})
    t.set_placement((3, 4))
    c = msp.add_text("Mid", dxfattribs={"height": 1})
    c.set_placement((10, 10), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)


def mtext(msp):
    m = msp.add_mtext("{\\fArial|b1;Two}\\Plines\\~here", dxfattribs={"char_height": 1.5, "rotation": 45})
    m.set_location((2, 3), attachment_point=5)


def dimension(msp):
    dim = msp.add_linear_dim(base=(0, 3), p1=(0, 0), p2=(10, 0))
    dim.render()


def leader(msp):
    msp.add_leader([(0, 0), (5, 5), (8, 5)])


def blocks(doc, msp):
    inner = doc.blocks.new("INNER", base_point=(1, 0))
    inner.add_line((1, 0), (2, 0))
    outer = doc.blocks.new("OUTER")
    outer.add_circle((0, 0), 1)
    outer.add_blockref("INNER", (5, 0), dxfattribs={"rotation": 90})
    msp.add_blockref("OUTER", (10, 20), dxfattribs={"xscale": 2, "yscale": -1, "rotation": 30})
    if doc.dxfversion > "AC1009":
        ins = msp.add_blockref("INNER", (0, 0))
    else:
        ins = msp.add_blockref("INNER", (0, 0))
    ins.dxf.column_count = 3
    ins.dxf.row_count = 2
    ins.dxf.column_spacing = 4
    ins.dxf.row_spacing = 5


def layers(doc, msp):
    doc.layers.add("RED", color=1)
    off = doc.layers.add("HIDDEN", color=5)
    off.off()
    frozen = doc.layers.add("COLD", color=6)
    frozen.freeze()
    msp.add_line((0, 0), (1, 0), dxfattribs={"layer": "RED"})
    msp.add_line((0, 1), (1, 1), dxfattribs={"layer": "HIDDEN"})
    msp.add_line((0, 2), (1, 2), dxfattribs={"layer": "COLD", "color": 0})
    msp.add_line((0, 3), (1, 3), dxfattribs={"layer": "UNLISTED"})


def colours(doc, msp):
    msp.add_line((0, 0), (1, 0), dxfattribs={"color": 256})
    msp.add_line((0, 1), (1, 1), dxfattribs={"color": 0})
    msp.add_line((0, 2), (1, 2), dxfattribs={"color": 200})
    if doc.dxfversion > "AC1009":
        msp.add_line((0, 3), (1, 3), dxfattribs={"true_color": 0x123456})


def extrusion(msp):
    neg = {"extrusion": (0, 0, -1)}
    msp.add_circle((3, 4), 1, dxfattribs=neg)
    msp.add_arc((3, 4), 1, 0, 90, dxfattribs=neg)


def unsupported(msp):
    msp.add_xline((0, 0), (1, 1))
    msp.add_ray((0, 0), (1, 0))
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1)])
    msp.add_line((0, 0), (1, 1))


def face3d(msp):
    # Edges 2 (second to third corner) and 4 hidden: flags 2 | 8.
    msp.add_3dface([(0, 0, 0), (4, 0, 0), (4, 3, 1), (0, 3, 0)], dxfattribs={"invisible": 10})


def polyface(msp):
    pf = msp.add_polyface()
    pf.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    pf.append_face([(1, 0, 0), (2, 0, 0), (2, 1, 0), (1, 1, 0)])
    pf.optimize()


def polymesh(msp):
    mesh = msp.add_polymesh(size=(2, 3))
    for m in range(2):
        for n in range(3):
            mesh.set_mesh_vertex((m, n), (n * 2.0, m * 3.0, 0))


def mesh(msp):
    m = msp.add_mesh()
    with m.edit_data() as data:
        data.vertices = [(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0)]
        data.faces = [(0, 1, 2, 3)]


def xlines(msp):
    msp.add_xline((1, 1), (0, 2))
    msp.add_ray((5, 5), (-3, 0))


def wipeout(doc, msp):
    msp.add_wipeout([(0, 0), (4, 0), (4, 2), (0, 2)])
    doc.set_wipeout_variables(frame=0)


def image(doc, msp):
    image_def = doc.add_image_def(filename="picture.png", size_in_pixel=(200, 100))
    msp.add_image(insert=(10, 20), size_in_units=(8, 4), image_def=image_def, rotation=0)


def pictures(doc, msp):
    """Three images of one 4 x 2 pixel picture (pictures.png, beside the
    drawing; the tests make it), each pixel 10 units square: the first cut
    to a triangle over its lower left, the second brighter, the third with
    less contrast and faded half way."""
    image_def = doc.add_image_def(filename="pictures.png", size_in_pixel=(4, 2))
    first = msp.add_image(insert=(0, 0), size_in_units=(40, 20), image_def=image_def, rotation=0)
    first.set_boundary_path([(-0.5, -0.5), (3.5, 1.5), (-0.5, 1.5)])
    msp.add_image(insert=(50, 0), size_in_units=(40, 20), image_def=image_def, rotation=0,
                  dxfattribs={"brightness": 75})
    msp.add_image(insert=(100, 0), size_in_units=(40, 20), image_def=image_def, rotation=0,
                  dxfattribs={"contrast": 25, "fade": 50})


def mleader(doc, msp):
    from ezdxf.render import mleader as ml
    builder = msp.add_multileader_mtext("Standard")
    builder.set_content("Note", char_height=1.0)
    builder.add_leader_line(ml.ConnectionSide.left, [Vec2(-10, -5)])
    builder.build(insert=Vec2(5, 0))


def mtext_columns(doc, msp):
    msp.add_mtext_static_columns(["First column", "Second column"], width=10, gutter_width=2, height=20,
                                 dxfattribs={"char_height": 1.0, "insert": (0, 50)})


def linetypes(doc, msp):
    doc.header["$LTSCALE"] = 0.5
    doc.layers.add("AXES", linetype="DASHDOT", color=3)
    msp.add_line((0, 0), (10, 0), dxfattribs={"linetype": "DASHED", "ltscale": 2})
    msp.add_line((0, 1), (10, 1), dxfattribs={"layer": "AXES"})
    msp.add_line((0, 2), (10, 2), dxfattribs={"linetype": "BYBLOCK"})
    msp.add_line((0, 3), (10, 3), dxfattribs={"linetype": "Continuous"})


def widths(doc, msp):
    msp.add_lwpolyline([(0, 0), (5, 0), (5, 5)], dxfattribs={"const_width": 0.5})
    msp.add_lwpolyline([(0, 10, 0, 1, 0), (5, 10, 1, 0, 0), (5, 15, 0, 0, 0)], format="xyseb")
    pl = msp.add_polyline2d([(0, 20), (5, 20)], dxfattribs={"default_start_width": 2, "default_end_width": 0})


def hatch_pattern(doc, msp):
    # Pattern lines and seed points far from the two loops: neither may
    # become a vertex.
    h = msp.add_hatch(color=5)
    h.set_pattern_fill("ANSI31", scale=0.5)
    h.paths.add_polyline_path([(0, 0), (4, 0), (4, 3), (0, 3)], is_closed=True)
    h.paths.add_polyline_path([(1, 1), (2, 1), (2, 2), (1, 2)], is_closed=True)
    h.set_seed_points([(-169.6, -502.5), (-168.7, -502.5)])


def hatch_edges(doc, msp):
    # A square of four line edges, an island bounded by a clockwise arc and a
    # line, an elliptic arc and a spline.
    h = msp.add_hatch(color=1)
    edges = h.paths.add_edge_path()
    edges.add_line((0, 0), (10, 0))
    edges.add_line((10, 0), (10, 10))
    edges.add_line((10, 10), (0, 10))
    edges.add_line((0, 10), (0, 0))
    island = h.paths.add_edge_path()
    island.add_arc((5, 5), 2, 0, 180, ccw=False)
    island.add_line((3, 5), (7, 5))
    h2 = msp.add_hatch(color=2)
    e2 = h2.paths.add_edge_path()
    e2.add_ellipse((20, 0), major_axis=(4, 0), ratio=0.5, start_angle=0, end_angle=180)
    e2.add_line((16, 0), (24, 0))
    h3 = msp.add_hatch(color=3)
    e3 = h3.paths.add_edge_path()
    e3.add_spline(control_points=[(30, 0), (32, 4), (34, 4), (36, 0)], degree=3)
    e3.add_line((36, 0), (30, 0))


def text_styles(doc, msp):
    doc.styles.new("NARROW", dxfattribs={"font": "DejaVuSans.ttf", "width": 0.8, "oblique": 15})
    msp.add_text("Styled", dxfattribs={"style": "NARROW", "height": 2}).set_placement((0, 0))
    t = msp.add_text("Fit", dxfattribs={"height": 1})
    t.set_placement((0, 5), (10, 5), align=ezdxf.enums.TextEntityAlignment.FIT)
    t = msp.add_text("Aligned", dxfattribs={"height": 1, "text_generation_flag": 6})
    t.set_placement((0, 8), (6, 11), align=ezdxf.enums.TextEntityAlignment.ALIGNED)


WITH_DOC_MODERN = {
    "wipeout": wipeout, "image": image, "mleader": mleader, "mtext_columns": mtext_columns,
    "linetypes": linetypes, "widths": widths, "hatch_pattern": hatch_pattern, "hatch_edges": hatch_edges,
    "text_styles": text_styles,
}


KINDS = {
    "line": (VERSIONS, line), "polyline": (VERSIONS, polyline), "circle": (VERSIONS, circle),
    "arc": (VERSIONS, arc), "point": (VERSIONS, point), "solid": (VERSIONS, solid),
    "trace": (VERSIONS, trace), "text": (VERSIONS, text), "dimension": (VERSIONS, dimension),
    "extrusion": (VERSIONS, extrusion), "unsupported": (MODERN, unsupported),
    "lwpolyline": (MODERN, lwpolyline), "ellipse": (MODERN, ellipse), "spline": (MODERN, spline),
    "hatch": (MODERN, hatch), "mtext": (MODERN, mtext), "leader": (MODERN, leader),
    "face3d": (VERSIONS, face3d), "polyface": (VERSIONS, polyface), "polymesh": (VERSIONS, polymesh),
    "xlines": (MODERN, xlines), "mesh": (["R2018"], mesh),
}
def tokens(version, out):
    """One drawing saved as text and as binary DXF: the tokenizer must read the
    same groups from both. Fixed metadata, so that the two saves agree in
    their time stamps and GUIDs."""
    ezdxf.options.write_fixed_meta_data_for_testing = True
    try:
        doc, msp = new(version)
        doc.appids.new("TOKTEST")
        line = msp.add_line((1.5, -2.25), (1e-7, 123456.789))
        # Extended data brings a binary chunk (1004), 16- and 32-bit integers.
        line.set_xdata("TOKTEST", [(1000, "tag"), (1004, b"\x00\x01\xfe\xff"), (1070, -5),
                                   (1071, 70000), (1040, 0.1)])
        msp.add_text("Tokens", dxfattribs={"height": 2.5})
        doc.saveas(os.path.join(out, f"tokens_{version}.dxf"))
        doc.saveas(os.path.join(out, f"tokens_{version}_bin.dxf"), fmt="bin")
    finally:
        ezdxf.options.write_fixed_meta_data_for_testing = False


def sheets(out):
    """Sheets (layouts) with viewports onto a known model space: a 1000 unit
    square, a line from its centre to the right, a circle on layer Notes and
    a filled square further right."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    doc.layers.add("Walls", color=1)
    doc.layers.add("Notes", color=3)
    doc.layers.add("Frames", color=5)
    msp.add_lwpolyline([(0, 0), (1000, 0), (1000, 1000), (0, 1000)], close=True, dxfattribs={"layer": "Walls"})
    msp.add_line((500, 500), (1000, 500), dxfattribs={"layer": "Walls"})
    msp.add_circle((500, 500), 100, dxfattribs={"layer": "Notes"})
    msp.add_solid([(2000, 0), (2400, 0), (2000, 400), (2400, 400)], dxfattribs={"layer": "Walls"})

    # Plan: A3 landscape, margins top 10, right 20, bottom 30, left 40 mm,
    # two viewports at 1:50 (40 mm show 2000 units): A freezes Notes, B is
    # turned a quarter; a title line on the sheet itself.
    plan = doc.layouts.new("Plan")
    plan.page_setup(size=(420, 297), margins=(10, 20, 30, 40), units="mm", offset=(5, 2), rotation=0, scale=(1, 1))
    a = plan.add_viewport(center=(100, 100), size=(40, 40), view_center_point=(500, 500), view_height=2000,
                          dxfattribs={"layer": "Frames"})
    a.frozen_layers = ["Notes"]
    b = plan.add_viewport(center=(250, 100), size=(40, 40), view_center_point=(500, 500), view_height=2000,
                          dxfattribs={"layer": "Frames"})
    b.dxf.view_twist_angle = 90
    plan.add_line((0, 0), (300, 0))

    # Details: a viewport cut to a triangle, showing the filled square over
    # its whole box (400 units over 100 mm); one more viewport that is off.
    details = doc.layouts.new("Details")
    details.page_setup(size=(11, 8.5), margins=(0, 0, 0, 0), units="inch", rotation=1, scale=(1, 1))
    tri = details.add_lwpolyline([(50, 50), (150, 50), (100, 150)], close=True)
    c = details.add_viewport(center=(100, 100), size=(100, 100), view_center_point=(2200, 200), view_height=400)
    c.dxf.flags = c.dxf.flags | 0x10000
    c.dxf.clipping_boundary_handle = tri.dxf.handle
    off = details.add_viewport(center=(200, 200), size=(10, 10), view_center_point=(0, 0), view_height=10)
    off.dxf.flags = off.dxf.flags | 0x20000

    doc.layouts.new("Empty")
    doc.saveas(os.path.join(out, "sheets_R2018.dxf"))

    sheet_title_block(out)
    sheet_clips(out)

    # Nothing in model space; a circle on the sheet.
    doc = ezdxf.new("R2018")
    doc.layout("Layout1").add_circle((10, 10), 5)
    doc.saveas(os.path.join(out, "paper_only_R2018.dxf"))

    # R12: paper space is the entities flagged 67; its paper the limits.
    # Its viewports keep their view in extended data.
    doc = ezdxf.new("R12")
    doc.layers.add("Notes")
    doc.modelspace().add_line((0, 0), (1, 1))
    doc.layout().add_line((2, 3), (4, 5))
    vp = doc.layout().add_viewport(center=(100, 100), size=(40, 40), view_center_point=(500, 500), view_height=2000)
    vp.dxf.view_twist_angle = 30
    vp.frozen_layers = ["Notes"]
    path = os.path.join(out, "paper_R12.dxf")
    doc.saveas(path)
    # ezdxf writes the paper limits of its own layout; ours lie off the origin.
    with open(path) as f:
        text = f.read()
    text = text.replace("$PLIMMIN\n 10\n0.0\n 20\n0.0\n", "$PLIMMIN\n 10\n-10.0\n 20\n-5.0\n")
    text = text.replace("$PLIMMAX\n 10\n420.0\n 20\n297.0\n", "$PLIMMAX\n 10\n200.0\n 20\n100.0\n")
    with open(path, "w") as f:
        f.write(text)


def sheet_clips(out):
    """Viewports cut to outlines of several kinds: a closed 2-D POLYLINE with
    an arc (bulge 1 between its last vertex and its first), a CIRCLE, an
    open POLYLINE, which cuts nothing (its viewport stays a rectangle), an
    ELLIPSE lying flat and a closed SPLINE (a rational circle of four
    quarters). Model space is a filled square larger than every viewport's
    view, so what each shows has the shape of its cut."""
    doc = ezdxf.new("R2018")
    doc.modelspace().add_solid([(-100, -100), (200, -100), (-100, 200), (200, 200)])
    sheet = doc.layout("Layout1")
    closed = sheet.add_polyline2d([(10, 10, 0, 0, 0), (50, 10, 0, 0, 0), (50, 40, 0, 0, 1), (10, 40, 0, 0, 0)],
                                  format="xyseb", close=True)
    circle = sheet.add_circle((100, 25), 15)
    open_ = sheet.add_polyline2d([(140, 10), (180, 10), (160, 40)])
    ellipse = sheet.add_ellipse((220, 25), major_axis=(18, 0), ratio=0.5)
    h = 0.5 ** 0.5
    ring = sheet.add_rational_spline(
        [(295, 25), (295, 40), (280, 40), (265, 40), (265, 25), (265, 10), (280, 10), (295, 10), (295, 25)],
        [1, h, 1, h, 1, h, 1, h, 1], degree=2, knots=[0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4])
    ring.closed = True
    for (cx, cy), boundary in (((30, 25), closed), ((100, 25), circle), ((160, 25), open_), ((220, 25), ellipse),
                               ((280, 25), ring)):
        vp = sheet.add_viewport(center=(cx, cy), size=(40, 40), view_center_point=(50, 50), view_height=100)
        vp.dxf.flags = vp.dxf.flags | 0x10000
        vp.dxf.clipping_boundary_handle = boundary.dxf.handle
    doc.saveas(os.path.join(out, "sheet_clips_R2018.dxf"))


def sheet_title_block(out):
    """A sheet as drawings are plotted: a floor plan in millimetres, and an
    A3 sheet with a border, a title block and two viewports onto the plan,
    the whole plan at 1:50 and a corner of it at 1:10 (its walls, door and
    text cut by the viewport's edges)."""
    doc = ezdxf.new("R2018", setup=True)
    msp = doc.modelspace()
    doc.layers.add("Walls", color=7)
    doc.layers.add("Doors", color=1)
    doc.layers.add("Furniture", color=5)
    doc.layers.add("Labels", color=3)
    doc.layers.add("Viewports", color=8)
    walls = {"layer": "Walls"}
    # Outer walls 200 thick round 12 x 8 m, an inner wall with a door gap.
    msp.add_lwpolyline([(0, 0), (12000, 0), (12000, 8000), (0, 8000)], close=True, dxfattribs=walls)
    msp.add_lwpolyline([(200, 200), (11800, 200), (11800, 7800), (200, 7800)], close=True, dxfattribs=walls)
    msp.add_lwpolyline([(5000, 200), (5000, 3000)], dxfattribs=walls)
    msp.add_lwpolyline([(5200, 200), (5200, 3000)], dxfattribs=walls)
    msp.add_lwpolyline([(5000, 3900), (5000, 7800)], dxfattribs=walls)
    msp.add_lwpolyline([(5200, 3900), (5200, 7800)], dxfattribs=walls)
    msp.add_line((5000, 3000), (5200, 3000), dxfattribs=walls)
    msp.add_line((5000, 3900), (5200, 3900), dxfattribs=walls)
    # The door: its leaf and its swing.
    msp.add_line((5200, 3000), (6100, 3000), dxfattribs={"layer": "Doors"})
    msp.add_arc((5200, 3000), 900, 0, 90, dxfattribs={"layer": "Doors"})
    # A table with chairs, a sofa.
    msp.add_circle((2600, 4000), 600, dxfattribs={"layer": "Furniture"})
    for a in range(0, 360, 90):
        x, y = 2600 + 900 * math.cos(math.radians(a)), 4000 + 900 * math.sin(math.radians(a))
        msp.add_lwpolyline([(x - 200, y - 200), (x + 200, y - 200), (x + 200, y + 200), (x - 200, y + 200)],
                           close=True, dxfattribs={"layer": "Furniture"})
    msp.add_lwpolyline([(8000, 6800), (10800, 6800), (10800, 7600), (8000, 7600)], close=True,
                       dxfattribs={"layer": "Furniture"})
    msp.add_text("LIVING", height=300, dxfattribs={"layer": "Labels"}).set_placement((1500, 1200))
    msp.add_text("STUDY", height=300, dxfattribs={"layer": "Labels"}).set_placement((7800, 1200))

    # A3 landscape, 5 mm margins, sheet units millimetres at 1:1.
    sheet = doc.layouts.new("A3 plan")
    doc.layouts.delete("Layout1")   # the empty sheet every new drawing has
    sheet.page_setup(size=(420, 297), margins=(5, 5, 5, 5), units="mm", rotation=0, scale=(1, 1))
    sheet.add_lwpolyline([(0, 0), (410, 0), (410, 287), (0, 287)], close=True)
    # The title block in the lower-right corner: a box of three rows.
    sheet.add_lwpolyline([(285, 0), (410, 0), (410, 55), (285, 55)], close=True)
    sheet.add_line((285, 35), (410, 35))
    sheet.add_line((285, 17), (410, 17))
    sheet.add_line((350, 0), (350, 17))
    sheet.add_text("FLOOR PLAN", height=8).set_placement((290, 41))
    sheet.add_text("PLAN 1:50  DETAIL 1:10", height=4).set_placement((290, 24))
    sheet.add_text("SHEET A3-01", height=4).set_placement((290, 6))
    sheet.add_text("REV A", height=4).set_placement((355, 6))
    # 200 mm show 10 m: 1:50; 220 mm show 2.2 m: 1:10.
    sheet.add_viewport(center=(140, 150), size=(270, 200), view_center_point=(6000, 4000), view_height=10000,
                       dxfattribs={"layer": "Viewports"})
    sheet.add_viewport(center=(347, 170), size=(120, 220), view_center_point=(5300, 3200), view_height=2200,
                       dxfattribs={"layer": "Viewports"})
    doc.saveas(os.path.join(out, "sheet_title_block_R2018.dxf"))


WITH_DOC = {"blocks": (VERSIONS, blocks), "layers": (VERSIONS, layers), "colours": (VERSIONS, colours)}


def texts(out):
    """Texts whose layout the tests check after the reader (tests/load): in
    a folder of their own, apart from the fixtures both readers compare."""
    out = os.path.join(out, "texts")
    os.makedirs(out, exist_ok=True)

    # Codes whose ';' is left out: the number ends where a number does.
    doc, msp = new("R2018")
    msp.add_mtext("{\\C1Red}\\PNext\\H2xBig;", dxfattribs={"char_height": 1, "insert": (0, 0)})
    doc.saveas(os.path.join(out, "mtext_codes_R2018.dxf"))

    # A column 2.7 high holds two lines of height 1 (1 + 5/3).
    doc, msp = new("R2018")
    msp.add_mtext_dynamic_auto_height_columns("a\\Pb\\Pc\\Pd", width=2, gutter_width=1, height=2.7, count=2,
                                              dxfattribs={"char_height": 1, "insert": (0, 0)})
    doc.saveas(os.path.join(out, "mtext_column_lines_R2018.dxf"))

    # Static columns kept as linked MTEXTs: the first holds more lines than
    # its column, the second states a width of its own larger than the
    # columns'.
    doc, msp = new("R2000")
    msp.add_mtext_static_columns(["a\\Pb\\Pc\\Pd", "dd ee ff gg"], width=4, gutter_width=1, height=4.4,
                                 dxfattribs={"char_height": 1, "insert": (0, 0)})
    # ezdxf writes the linked MTEXT only when it saves: its width is set in
    # the text written.
    linked = " 10\n5.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n 41\n4.0\n"
    stream = io.StringIO()
    doc.write(stream)
    written = stream.getvalue()
    assert written.count(linked) == 1
    with open(os.path.join(out, "mtext_linked_columns_R2000.dxf"), "w", newline="\n") as f:
        f.write(written.replace(linked, linked.replace("41\n4.0", "41\n10.0")))

    # Seen from below (extrusion -z): a TEXT, an attribute definition's tag
    # in model space (an invisible one and one in a block not shown), and
    # an MTEXT running along +x.
    doc, msp = new("R2000")
    msp.add_text("Mirror", dxfattribs={"height": 1, "insert": (5, 0), "extrusion": (0, 0, -1)})
    msp.add_attdef("TAG", (0, 5), "value", height=1)
    msp.add_attdef("HIDDEN", (0, 8), "value", height=1, dxfattribs={"flags": 1})
    block = doc.blocks.new("WITH_ATTDEF")
    block.add_attdef("INBLOCK", (0, 0), "value", height=1)
    msp.add_blockref("WITH_ATTDEF", (20, 0))
    msp.add_mtext("Up\\PDown", dxfattribs={"char_height": 1, "insert": (0, -10), "extrusion": (0, 0, -1)})
    # ezdxf leaves out a direction along +x; the file states it.
    stream = io.StringIO()
    doc.write(stream)
    written = stream.getvalue()
    content = "  1\nUp\\PDown\n"
    assert written.count(content) == 1
    with open(os.path.join(out, "mirrored_texts_R2000.dxf"), "w", newline="\n") as f:
        f.write(written.replace(content, " 11\n1.0\n 21\n0.0\n 31\n0.0\n" + content))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "dxf")
    os.makedirs(out, exist_ok=True)
    for name, (versions, fill) in KINDS.items():
        for v in versions:
            doc, msp = new(v)
            fill(msp)
            doc.saveas(os.path.join(out, f"{name}_{v}.dxf"))
    for name, (versions, fill) in WITH_DOC.items():
        for v in versions:
            doc, msp = new(v)
            fill(doc, msp)
            doc.saveas(os.path.join(out, f"{name}_{v}.dxf"))

    for name, fill in WITH_DOC_MODERN.items():
        for v in MODERN:
            doc = ezdxf.new(v, setup=True)
            fill(doc, doc.modelspace())
            doc.saveas(os.path.join(out, f"{name}_{v}.dxf"))
            if v == "R2018":
                # The same drawing in binary must read the same.
                doc.saveas(os.path.join(out, f"{name}_{v}_bin.dxf"), fmt="bin")

    sheets(out)
    texts(out)

    # R12 has 1-byte group codes in binary, later versions 2-byte ones.
    for v in ("R12", "R2018"):
        tokens(v, out)

    # Japanese text in the Shift-JIS code page of an old drawing.
    doc, msp = new("R12")
    doc.encoding = "cp932"   # written as $DWGCODEPAGE ANSI_932
    msp.add_text("図面テキスト", dxfattribs={"height": 1}).set_placement((1, 1))
    msp.add_text("\\U+00B0C", dxfattribs={"height": 1}).set_placement((1, 3))
    doc.saveas(os.path.join(out, "ansi932_R12.dxf"))

    # Raster images whose picture the tests put beside the drawing.
    doc = ezdxf.new("R2018")
    pictures(doc, doc.modelspace())
    doc.saveas(os.path.join(out, "pictures_R2018.dxf"))

    # Many entities, for reading in two halves at once.
    import subprocess
    subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "gen_city.py"),
                    os.path.join(out, "city_R2000.dxf"), "--segments", "2000"], check=True)

    # Two kinds not drawn, one drawn kind with data that cannot be drawn, and
    # a line.
    with open(os.path.join(out, "notdrawn.dxf"), "w") as f:
        f.write("0\nSECTION\n2\nENTITIES\n0\nHELIX\n8\n0\n0\nBODY\n8\n0\n"
                "0\nCIRCLE\n8\n0\n10\n1\n20\n1\n40\n0\n"
                "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n5\n0\nENDSEC\n0\nEOF\n")

    # Exactly one entity not drawn, beside two lines: the report's singular.
    with open(os.path.join(out, "notdrawn_one.dxf"), "w") as f:
        f.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n5\n"
                "0\nHELIX\n8\n0\n0\nLINE\n8\n0\n10\n5\n20\n0\n11\n0\n21\n5\n0\nENDSEC\n0\nEOF\n")

    # Broken on purpose.
    with open(os.path.join(out, "line_R2000.dxf"), "rb") as f:
        whole = f.read()
    with open(os.path.join(out, "truncated.dxf"), "wb") as f:
        f.write(whole[: len(whole) * 2 // 3])
    doc, msp = new("R2000")
    line(msp)
    doc.saveas(os.path.join(out, "binary.dxf"), fmt="bin")
    with open(os.path.join(out, "garbage.dxf"), "wb") as f:
        f.write(bytes((i * 73 + 41) % 256 for i in range(600)))
    with open(os.path.join(out, "empty.dxf"), "wb") as f:
        pass


if __name__ == "__main__":
    main()
