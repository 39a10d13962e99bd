#!/usr/bin/python3
"""A second opinion on the viewer's pictures: ezdxf's drawing add-on renders
each fixture, the viewer's painter (build/tests/compare/dxf_snapshot) the
same, and their ink is compared.

    /usr/bin/python3 scripts/compare_ezdxf.py --snapshot build/tests/compare/dxf_snapshot \
        [--viewer build/viewer] [--fixtures tests/fixtures/dxf/second_opinion] \
        [--sheet-fixtures tests/fixtures/dxf] [--out DIR] [--threshold 0.80] [FIXTURE...]

Both pictures are cropped to their ink (any pixel not near white), scaled
into the same square and compared: recall is the share of ezdxf's ink that
lies within 2 px of the viewer's ink, precision the share of the viewer's
ink within 2 px of ezdxf's, F their harmonic mean. Every fixture's figures
are printed; the run fails when a fixture's F falls below the threshold,
except where the table below says why the two programs must differ.

With --viewer, the sheets (layouts) of SHEETS are compared too: ezdxf
draws the layout (its entities and each viewport's model space), the
viewer exports it (`viewer --export OUT.png --layout NAME`). ezdxf 0.18.1
draws of a sheet only its entities and what its viewports show, and those
not cut to the viewports; SHEET_LIMITS says what the script adds on its
side so that both draw the same things, and what is left unjudged.
"""
import argparse
import logging
import os
import subprocess
import sys
import tempfile

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

import ezdxf  # noqa: E402
import ezdxf.path  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.config import Configuration, LinePolicy  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402
from ezdxf.addons.drawing.properties import LayoutProperties  # noqa: E402

# Rendered this large, compared in a square this large (pixels).
RENDER = 800
SQUARE = 400
# Ink reaches this far and still counts as covering (pixels).
REACH = 2
# A pixel with every channel at or above this is paper, not ink.
PAPER = 230

# Fixtures where ezdxf is wrong or draws what the viewer must not: their
# figures are printed, they never fail the run.
EZDXF_DIFFERS = {
    "mtext_fractions": "ezdxf 0.18.1 sets a fraction's lower part on the baseline at full size with the "
                       "upper part above the line, and writes a tolerance (^) as plain text; the viewer "
                       "stacks both at 0.7 of the height about the middle of the capitals, as CAD programs "
                       "place stacks by default",
    "xline_ray": "ezdxf draws XLINE and RAY as 20-unit lines; they have no end and the viewer "
                 "draws them across the whole view, outside the extents",
    "mtext_columns": "ezdxf 0.18.1 gives a column of wrapped lines one line fewer than CAD programs: "
                     "a column of height H holds n lines when the first line's height and n - 1 "
                     "pitches fit (as ezdxf itself counts paragraphs, see mtext_column_lines)",
    "mtext_columns_r2000": "before R2018 each further column is a linked MTEXT and the first one's text is "
                           "its first column only; ezdxf 0.18.1 writes the whole text of dynamic columns "
                           "into the first one and re-flows it over the others' place, and gives its "
                           "columns one line fewer (see mtext_columns)",
    "sheets_R2018:Plan": "ezdxf 0.18.1 turns a twisted viewport's view about the model's origin instead of "
                         "the view's centre, so the quarter-turned viewport shows another part of the model",
}

# Not compared at all, since ezdxf 0.18.1 draws them otherwise than CAD
# programs (the viewer's own tests check them, tests/load/test_text_fixtures):
# - TEXT, ATTRIB and ATTDEF seen from below (extrusion towards -z): CAD
#   programs draw them mirrored along x with upright glyphs;
# - MTEXT seen from below: its up axis is the extrusion x its direction, so
#   it is upside down with its lines stacking towards +y;
# - MTEXT columns of files before R2018 (linked MTEXTs): see
#   mtext_columns_r2000 above.

# The sheets compared: (fixture in --sheet-fixtures, layout name). Shown
# as FIXTURE:LAYOUT. Details draws its entities off its paper (inch paper
# turned a quarter, 8.5 by 11 sheet units), so there only the paper's
# place and turn are compared.
SHEETS = [
    ("sheet_title_block_R2018", "A3 plan"),
    ("sheets_R2018", "Plan"),
    ("sheets_R2018", "Details"),
    ("paper_only_R2018", "Layout1"),
    ("sheet_clips_R2018", "Layout1"),
]

# What ezdxf 0.18.1 does not draw of a sheet, and what the script does
# about it (see render_ezdxf_sheet):
# - the paper and its printable area: not drawn; the script draws both, from
#   ezdxf's reading of the layout's plot settings (paper size, margins, plot
#   origin, rotation, scale);
# - viewports' frames: not drawn; the script draws the rectangle of each
#   viewport without a clip boundary, as the viewer does (on or off);
# - what a viewport shows is not cut to it (the matplotlib backend's clip
#   path is set on the axes, where it has no effect); the script cuts every
#   artist drawn for the viewport to the viewport's outline as ezdxf gives
#   it (its rectangle or its clip boundary entity);
# - a viewport switched off by its flags (90 bit 0x20000) is drawn; only
#   status 0 (68) counts as off. The script skips those too.
# What stays different is listed per sheet in EZDXF_DIFFERS; besides,
# ezdxf cuts a viewport to an open boundary as if it were closed, where
# the viewer cuts only to closed outlines and shows the rectangle
# (sheet_clips: the third viewport, F about 0.94, still judged).

# What the viewer does not draw yet: printed, never failing the run, until
# the drawing of each lands (then its line goes).
VIEWER_PENDING = {}

# The default threshold, from measured values: the fixtures both programs
# draw alike scored F from 0.89 (mtext_formatting: glyph shapes, Qt's
# advances against matplotlib's ink widths) to 1.00; faults planted once in
# the text layout scored at most 0.64 (no word wrap: mtext_wrap 0.14,
# mtext_columns 0.08; attachment ignored: mtext_attachments 0.59,
# acad_table 0.54; TEXT justification ignored: text_alignments 0.64;
# mirroring ignored: text_styles 0.30). 0.80 lies between with room on
# both sides.
THRESHOLD = 0.80


def render_ezdxf(path, png):
    # ezdxf looks for the fonts of the drawing's styles; the viewer draws
    # what is not installed in the plain sans, as ezdxf falls back to.
    logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    fig = plt.figure(figsize=(RENDER / 100, RENDER / 100), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    ctx = RenderContext(doc)
    ctx.set_current_layout(msp)
    # White paper, as the viewer's: colour 7 is then drawn black.
    paper = LayoutProperties.from_layout(msp)
    paper.set_colors(bg="#ffffff")
    config = Configuration.defaults().with_changes(
        line_policy=LinePolicy.ACCURATE, lineweight_scaling=0)
    Frontend(ctx, MatplotlibBackend(ax), config=config).draw_layout(msp, finalize=True, layout_properties=paper)
    fig.savefig(png, dpi=100, facecolor="#ffffff")
    plt.close(fig)


class CuttingBackend(MatplotlibBackend):
    """ezdxf's matplotlib backend, with what a viewport shows cut to the
    viewport: the artists added between setting the clip path and
    removing it get it each."""

    def set_clipping_path(self, path=None, scale=1.0):
        if path:
            self._before = set(self.ax.get_children())
            self._clip = ezdxf.path.to_matplotlib_path([path])
        elif getattr(self, "_clip", None) is not None:
            from matplotlib.patches import PathPatch
            patch = PathPatch(self._clip, transform=self.ax.transData)
            for artist in self.ax.get_children():
                if artist not in self._before:
                    artist.set_clip_path(patch)
            self._clip = None
        return True


VIEWPORT_OFF = 0x20000     # VIEWPORT 90: switched off
VIEWPORT_CLIPPED = 0x10000  # VIEWPORT 90: cut to its clip boundary entity


def paper_outlines(doc, layout):
    """The paper and the printable area in sheet units, from ezdxf's reading
    of the plot settings: sizes, margins and plot origin in millimetres
    (LAYOUT 40-47), turned by quarter turns (73), at the plot scale (142 /
    143, or 147 with flag 16 of 70; times 25.4 for inches, 72 = 0). R12
    has no plot settings: its paper is the paper space limits."""
    if doc.dxfversion <= "AC1009":
        lo, hi = doc.header.get("$PLIMMIN", (0, 0)), doc.header.get("$PLIMMAX", (0, 0))
        box = (lo[0], lo[1], hi[0], hi[1])
        return [box]
    d = layout.dxf_layout.dxf
    w, h = d.paper_width, d.paper_height
    if w <= 0 or h <= 0:
        return []
    flags = d.get("plot_layout_flags", 0)
    k = d.get("scale_factor", 1.0) if flags & 16 else d.scale_numerator / d.scale_denominator
    if d.get("plot_paper_units", 1) == 0:
        k *= 25.4
    turns = d.get("plot_rotation", 0) & 3
    margins = [d.left_margin, d.bottom_margin, d.right_margin, d.top_margin]
    left, bottom, right, top = [margins[(side - turns) % 4] for side in range(4)]
    if turns % 2:
        w, h = h, w
    x1 = -(left + d.plot_origin_x_offset) / k
    y1 = -(bottom + d.plot_origin_y_offset) / k
    paper = (x1, y1, x1 + w / k, y1 + h / k)
    printable = (paper[0] + left / k, paper[1] + bottom / k, paper[2] - right / k, paper[3] - top / k)
    if printable == paper or printable[0] > printable[2] or printable[1] > printable[3]:
        return [paper]
    return [paper, printable]


def render_ezdxf_sheet(path, layout_name, png):
    logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)
    doc = ezdxf.readfile(path)
    layout = doc.layouts.get(layout_name)
    fig = plt.figure(figsize=(RENDER / 100, RENDER / 100), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    ctx = RenderContext(doc)
    ctx.set_current_layout(layout)
    paper = LayoutProperties.from_layout(layout)
    paper.set_colors(bg="#ffffff")
    config = Configuration.defaults().with_changes(
        line_policy=LinePolicy.ACCURATE, lineweight_scaling=0)
    frontend = Frontend(ctx, CuttingBackend(ax), config=config)
    draw_viewport = frontend.draw_viewport_entity

    def viewport_unless_off(entity, properties):
        if not entity.dxf.get("flags", 0) & VIEWPORT_OFF:
            draw_viewport(entity, properties)

    frontend._dispatch["VIEWPORT"] = viewport_unless_off
    outlines = paper_outlines(doc, layout)
    for x1, y1, x2, y2 in outlines:
        ax.plot([x1, x2, x2, x1, x1], [y1, y1, y2, y2, y1], color="#808080", linewidth=0.5)
    for vp in layout.query("VIEWPORT"):
        if vp.dxf.get("id", 0) < 2 or vp.dxf.get("flags", 0) & VIEWPORT_CLIPPED:
            continue
        c, hw, hh = vp.dxf.center, vp.dxf.width / 2, vp.dxf.height / 2
        ax.plot([c.x - hw, c.x + hw, c.x + hw, c.x - hw, c.x - hw],
                [c.y - hh, c.y - hh, c.y + hh, c.y + hh, c.y - hh], color="#000000", linewidth=0.5)
    frontend.draw_layout(layout, finalize=True, layout_properties=paper)
    if outlines:
        # Framed by the paper, as the viewer frames a sheet: what a viewport
        # shows beyond its outline is cut away but still in the data limits.
        x1, y1, x2, y2 = outlines[0]
        m = 0.02 * max(x2 - x1, y2 - y1)
        ax.set_xlim(x1 - m, x2 + m)
        ax.set_ylim(y1 - m, y2 + m)
    fig.savefig(png, dpi=100, facecolor="#ffffff")
    plt.close(fig)


def render_viewer_sheet(viewer, path, layout_name, png):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="runtime."))
    subprocess.run([viewer, "--export", png, "--layout", layout_name, "--size", "%dx%d" % (RENDER, RENDER), path],
                   check=True, env=env)


def render_viewer(snapshot, path, png):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="runtime."))
    subprocess.run([snapshot, path, png, str(RENDER), str(RENDER)], check=True, env=env)


def ink(png):
    a = np.asarray(Image.open(png).convert("RGB"))
    return a.min(axis=2) < PAPER


def squared(mask):
    """The ink cropped to its box and scaled, keeping its proportions, so
    that its longer side fills the square; a pixel is ink where any ink fell
    into it."""
    out = np.zeros((SQUARE, SQUARE), dtype=bool)
    ys, xs = np.nonzero(mask)
    if len(xs) == 0:
        return out
    crop = mask[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
    h, w = crop.shape
    k = (SQUARE - 1) / max(h, w)
    size = (max(1, round(w * k)), max(1, round(h * k)))
    img = Image.fromarray(crop.astype(np.uint8) * 255, "L").resize(size, Image.BOX)
    out[:size[1], :size[0]] = np.asarray(img) > 0
    return out


def dilated(mask):
    out = mask.copy()
    for dy in range(-REACH, REACH + 1):
        for dx in range(-REACH, REACH + 1):
            if dx * dx + dy * dy > REACH * REACH:
                continue
            shifted = np.zeros_like(mask)
            ys = slice(max(dy, 0), SQUARE + min(dy, 0))
            yd = slice(max(-dy, 0), SQUARE + min(-dy, 0))
            xs = slice(max(dx, 0), SQUARE + min(dx, 0))
            xd = slice(max(-dx, 0), SQUARE + min(-dx, 0))
            shifted[ys, xs] = mask[yd, xd]
            out |= shifted
    return out


def compare(theirs, ours):
    t, o = squared(theirs), squared(ours)
    nt, no = t.sum(), o.sum()
    recall = (t & dilated(o)).sum() / nt if nt else 0.0
    precision = (o & dilated(t)).sum() / no if no else 0.0
    f = 2 * precision * recall / (precision + recall) if precision + recall else 0.0
    return recall, precision, f, t, o


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--snapshot", required=True, help="the viewer's snapshot driver (dxf_snapshot)")
    ap.add_argument("--viewer", help="the viewer, to export the sheets of SHEETS (not compared without it)")
    ap.add_argument("--fixtures", default=os.path.join(here, "..", "tests", "fixtures", "dxf", "second_opinion"))
    ap.add_argument("--sheet-fixtures", default=os.path.join(here, "..", "tests", "fixtures", "dxf"))
    ap.add_argument("--out", help="keep both pictures and their overlay here")
    ap.add_argument("--threshold", type=float, default=THRESHOLD)
    ap.add_argument("names", nargs="*", help="fixture names (default: all)")
    args = ap.parse_args()

    names = args.names or sorted(f[:-4] for f in os.listdir(args.fixtures) if f.endswith(".dxf"))
    sheets = [(f, l) for f, l in SHEETS if args.viewer and (not args.names or f + ":" + l in args.names)]
    names = [n for n in names if ":" not in n]
    out = args.out or tempfile.mkdtemp(prefix="second_opinion.")
    os.makedirs(out, exist_ok=True)
    failed = []
    print("%-28s %7s %9s %6s" % ("fixture", "recall", "precision", "F"))
    jobs = [(n, os.path.join(args.fixtures, n + ".dxf"), None) for n in names]
    jobs += [(f + ":" + l, os.path.join(args.sheet_fixtures, f + ".dxf"), l) for f, l in sheets]
    for name, path, layout in jobs:
        stem = name.replace(":", ".").replace(" ", "_")
        theirs_png = os.path.join(out, stem + ".ezdxf.png")
        ours_png = os.path.join(out, stem + ".viewer.png")
        if layout is None:
            render_ezdxf(path, theirs_png)
            render_viewer(args.snapshot, path, ours_png)
        else:
            render_ezdxf_sheet(path, layout, theirs_png)
            render_viewer_sheet(args.viewer, path, layout, ours_png)
        recall, precision, f, t, o = compare(ink(theirs_png), ink(ours_png))
        # The overlay: ezdxf's ink red, the viewer's blue, both black.
        overlay = np.full((SQUARE, SQUARE, 3), 255, dtype=np.uint8)
        overlay[t & ~o] = (220, 0, 0)
        overlay[o & ~t] = (0, 0, 220)
        overlay[t & o] = (0, 0, 0)
        Image.fromarray(overlay).save(os.path.join(out, stem + ".overlay.png"))
        note = ""
        if name in EZDXF_DIFFERS:
            note = "  (not judged: %s)" % EZDXF_DIFFERS[name]
        elif name in VIEWER_PENDING:
            note = "  (not judged yet: %s)" % VIEWER_PENDING[name]
        elif f < args.threshold:
            note = "  BELOW %.2f" % args.threshold
            failed.append(name)
        print("%-28s %7.3f %9.3f %6.3f%s" % (name, recall, precision, f, note))
    print("pictures in", out)
    if failed:
        print("below the threshold:", " ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
