#!/usr/bin/python3
"""A second opinion on the viewer's pictures: ezdxf's drawing add-on renders
each fixture, the viewer's painter (build/tests/compare/dxf_snapshot) the
same, and their ink is compared.

    /usr/bin/python3 scripts/compare_ezdxf.py --snapshot build/tests/compare/dxf_snapshot \
        [--fixtures tests/fixtures/dxf/second_opinion] [--out DIR] [--threshold 0.80] [FIXTURE...]

Both pictures are cropped to their ink (any pixel not near white), scaled
into the same square and compared: recall is the share of ezdxf's ink that
lies within 2 px of the viewer's ink, precision the share of the viewer's
ink within 2 px of ezdxf's, F their harmonic mean. Every fixture's figures
are printed; the run fails when a fixture's F falls below the threshold,
except where the table below says why the two programs must differ.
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
}

# Not compared at all, since ezdxf 0.18.1 draws them otherwise than CAD
# programs (the viewer's own tests check them, tests/load/test_text_fixtures):
# - TEXT, ATTRIB and ATTDEF seen from below (extrusion towards -z): CAD
#   programs draw them mirrored along x with upright glyphs;
# - MTEXT seen from below: its up axis is the extrusion x its direction, so
#   it is upside down with its lines stacking towards +y;
# - MTEXT columns of files before R2018 (linked MTEXTs): see
#   mtext_columns_r2000 above.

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
    ap.add_argument("--fixtures", default=os.path.join(here, "..", "tests", "fixtures", "dxf", "second_opinion"))
    ap.add_argument("--out", help="keep both pictures and their overlay here")
    ap.add_argument("--threshold", type=float, default=THRESHOLD)
    ap.add_argument("names", nargs="*", help="fixture names (default: all)")
    args = ap.parse_args()

    names = args.names or sorted(f[:-4] for f in os.listdir(args.fixtures) if f.endswith(".dxf"))
    out = args.out or tempfile.mkdtemp(prefix="second_opinion.")
    os.makedirs(out, exist_ok=True)
    failed = []
    print("%-20s %7s %9s %6s" % ("fixture", "recall", "precision", "F"))
    for name in names:
        path = os.path.join(args.fixtures, name + ".dxf")
        theirs_png = os.path.join(out, name + ".ezdxf.png")
        ours_png = os.path.join(out, name + ".viewer.png")
        render_ezdxf(path, theirs_png)
        render_viewer(args.snapshot, path, ours_png)
        recall, precision, f, t, o = compare(ink(theirs_png), ink(ours_png))
        # The overlay: ezdxf's ink red, the viewer's blue, both black.
        overlay = np.full((SQUARE, SQUARE, 3), 255, dtype=np.uint8)
        overlay[t & ~o] = (220, 0, 0)
        overlay[o & ~t] = (0, 0, 220)
        overlay[t & o] = (0, 0, 0)
        Image.fromarray(overlay).save(os.path.join(out, name + ".overlay.png"))
        note = ""
        if name in EZDXF_DIFFERS:
            note = "  (not judged: %s)" % EZDXF_DIFFERS[name]
        elif name in VIEWER_PENDING:
            note = "  (not judged yet: %s)" % VIEWER_PENDING[name]
        elif f < args.threshold:
            note = "  BELOW %.2f" % args.threshold
            failed.append(name)
        print("%-20s %7.3f %9.3f %6.3f%s" % (name, recall, precision, f, note))
    print("pictures in", out)
    if failed:
        print("below the threshold:", " ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
