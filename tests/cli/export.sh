#!/usr/bin/env bash
# viewer --export: PNG, SVG and PDF of a fixture without a display; the SVG
# and the PDF rasterised (rsvg-convert, pdftoppm) show the drawing the PNG
# shows, every inked pixel within a pixel of one of the other's but for 1 %
# of them (the PNG draws groups under a few pixels as dots, the vectors draw
# every entity in full, and the rasterisers antialias); the PDF is one A4
# landscape page; failures give their message on stderr and a non-zero
# status, a layout the drawing has not the list of those it has; no
# settings file is read or written.
set -euo pipefail
viewer="$1"
fixtures="$2"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app" "$work/config"
cp "$viewer" "$work/app/viewer"
viewer="$work/app/viewer"
# No display, a platform that would need one, and a configuration
# directory that must stay empty.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config" HOME="$work"
drawing="$fixtures/city_R2000.dxf"

fail() { echo "FAIL: $*"; exit 1; }
compare() { /usr/bin/python3 "$here/compare_pixels.py" "$@" || fail "$1 and $2 differ"; }

"$viewer" --export "$work/out.png" "$drawing" || fail "png: status $?"
[[ "$(file -b "$work/out.png")" == "PNG image data, 1920 x 1080, 8-bit/color RGB, non-interlaced" ]] ||
    fail "png: $(file -b "$work/out.png")"

"$viewer" --export "$work/small.png" --size 640x400 "$drawing" || fail "small png: status $?"
"$viewer" --export "$work/small.svg" --size 640x400 "$drawing" || fail "svg: status $?"
grep -q 'viewBox="0 0 640 400"' "$work/small.svg" || fail "svg: not in user units of the size"
rsvg-convert -b white -w 640 -h 400 "$work/small.svg" -o "$work/svg.png"
compare "$work/small.png" "$work/svg.png" 0.01

"$viewer" --export "$work/page.pdf" "$drawing" || fail "pdf: status $?"
info="$(pdfinfo "$work/page.pdf")"
grep -q '^Pages: *1$' <<<"$info" || fail "pdf: not one page: $info"
grep -q '^Page size: *842 x 595 pts (A4)$' <<<"$info" || fail "pdf: not A4 landscape: $info"
# A page in points is an 842 x 595 panel: the PNG of that size is the
# same view.
"$viewer" --export "$work/page.png" --size 842x595 "$drawing" || fail "page png: status $?"
pdftoppm -png -r 72 -singlefile "$work/page.pdf" "$work/pdf"
compare "$work/page.png" "$work/pdf.png" 0.01

# Failures: the message on stderr, whole, and the status.
expect_failure() {
    local status="$1" message="$2"
    shift 2
    local got=0
    "$viewer" "$@" 2>"$work/err" >/dev/null || got=$?
    [[ "$got" == "$status" ]] || fail "$*: status $got, not $status"
    [[ "$(grep -v '^QStandardPaths' "$work/err")" == "$message" ]] || fail "$*: said '$(cat "$work/err")'"
}
expect_failure 1 "$fixtures/garbage.dxf
The file is not a DXF drawing." --export "$work/x.png" "$fixtures/garbage.dxf"
expect_failure 1 "$work/no/such/dir/x.png
The file could not be written: No such file or directory" --export "$work/no/such/dir/x.png" "$drawing"
expect_failure 1 "$work/no/such/dir/x.pdf
The file could not be written: No such file or directory" --export "$work/no/such/dir/x.pdf" "$drawing"
expect_failure 2 "$work/x.bmp
The file name must end in .png, .svg or .pdf." --export "$work/x.bmp" "$drawing"
expect_failure 2 "--size takes WIDTHxHEIGHT in pixels, each from 1 to 16384." --export "$work/x.png" --size 0x10 "$drawing"
expect_failure 2 "usage: viewer --export OUT.png|OUT.svg|OUT.pdf [--size WxH] [--layout NAME|all] DRAWING.dxf" --export "$work/x.png"
# A layout the drawing has not: status 2 and the list of those it has (an
# R12 file has model space only).
expect_failure 2 "The drawing has no layout named Plan C. Its layouts: Model" \
    --export "$work/x.png" --layout "Plan C" "$fixtures/line_R12.dxf"
expect_failure 2 "The drawing has no layout named all. Its layouts: Model" \
    --export "$work/x.pdf" --layout all "$fixtures/line_R12.dxf"
[[ ! -e "$work/x.png" && ! -e "$work/x.bmp" ]] || fail "a failed export left a file"
# Model space by name, in any case, is the export without --layout.
"$viewer" --export "$work/model.png" --size 640x400 --layout mODEL "$drawing" || fail "--layout model: status $?"
cmp -s "$work/model.png" "$work/small.png" || fail "--layout model is not the model's export"

[[ ! -e "$work/app/viewer.ini" ]] || fail "settings written beside the program"
[[ -z "$(ls -A "$work/config")" ]] || fail "settings written into the configuration directory"
echo "export: all passed"
