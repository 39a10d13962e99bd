#!/usr/bin/env bash
# Runs the viewer as a user meets it: a real window on an X server of its own
# (Xvfb, so parallel runs never share a display) under a real window manager
# (openbox, which draws the frame the settings file measures). What the user
# sees is judged from screenshots; the frame from what the window manager
# reports.
#
#   run_x11.sh SCENARIO VIEWER PROBE
#
#   first_start     no settings file: the default frame, the fitted figure,
#                   and the defaults written on close
#   frame_restored  a settings file with a frame, a bottom panel height, an
#                   unknown section and a comment: the frame comes back
#                   exactly, and start and close rounds keep the file as is
#   late_wm         the window manager starts only after the user resized the
#                   window: the window keeps the user's size, and the close
#                   writes it with the frame the window manager added
#   screenshot      not a test: the window at 560 by 420 (or
#                   $SCREENSHOT_SIZE, e.g. 800x560) grabbed to
#                   $SCREENSHOT_OUT (default ./screenshot.png); with
#                   $SCREENSHOT_DXF, that drawing opened, and with
#                   $SCREENSHOT_CLICK="X Y", a left click there (in the
#                   window, e.g. on a row of the list of layouts) first
#   wheel keys right_drags middle_drag left_click keys_refused edit_focus
#                   gestures and keys with real X input (gestures.bash)
#   open_argument   a DXF file named on the command line: it is read and
#                   named in the caption, and closing keeps the settings;
#                   again for a name that is not valid UTF-8
#   open_fifo       a FIFO that nobody writes named on the command line: the
#                   window comes up and answers, one message box says it is
#                   not a regular file, Esc and the close work, the settings
#                   are kept
#   open_drop       a DXF file dragged from another program (a real XDND
#                   drag driven by xdotool) and dropped on the window
#   layer_toggle    a drawing of a red and a blue layer: a real click on the
#                   blue layer's row in the layer list hides its lines, a
#                   second click shows them again, the red ones stay
#
# Screenshots and settings files of a failed check are left in the current
# directory as x11-SCENARIO-*.
set -euo pipefail

gesture_scenarios="wheel keys right_drags middle_drag left_click keys_refused edit_focus"
usage() { echo "usage: $0 first_start|frame_restored|late_wm|open_argument|open_fifo|open_drop|layer_toggle|screenshot|${gesture_scenarios// /|} VIEWER PROBE" >&2; exit 2; }
(($# == 3)) || usage
scenario=$1
viewer_bin=$2
probe=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in Xvfb openbox xwininfo xprop wmctrl xdotool; do
    command -v "$tool" >/dev/null \
        || fail "$tool not found (Debian packages: xvfb openbox x11-utils wmctrl xdotool)"
done
[[ -x $viewer_bin ]] || fail "viewer not found at $viewer_bin"
[[ -x $probe ]] || fail "probe not found at $probe"

outdir=$PWD
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../fixtures/dxf" && pwd)
rm -f "$outdir/x11-$scenario-"*
work=$(mktemp -d "${TMPDIR:-/tmp}/viewer-x11.XXXXXX")
xvfb_pid=
watchdog_pid=
wm_pid=
viewer_pid=
win=

# Ends a process this script started: politely first, then for sure, so
# nothing outlives the test and holds its display.
stop_pid() {
    local pid=$1 i
    [[ -n $pid ]] || return 0
    kill "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    stop_pid "$watchdog_pid"
    stop_pid "$viewer_pid"
    stop_pid "$wm_pid"
    stop_pid "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# poll SECONDS COMMAND...: true as soon as COMMAND succeeds, false when it
# has not within SECONDS.
poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}

# --- the X server and the window manager ------------------------------------

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
# A test runner that gives up on this script kills it without a chance to
# clean up; the X server must not outlive it. Its clients (openbox, the
# viewer) end when their display goes away.
(
    while kill -0 $$ 2>/dev/null; do sleep 1; done
    kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
) </dev/null >/dev/null 2>&1 &
watchdog_pid=$!
xvfb_answered() { [[ -s $work/display ]] || ! kill -0 "$xvfb_pid" 2>/dev/null; }
poll 20 xvfb_answered || true
display=$(head -n 1 "$work/display" 2>/dev/null || true)
if ! [[ $display =~ ^[0-9]+$ ]] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    sed 's/^/  Xvfb: /' "$work/xvfb.log" >&2
    fail "Xvfb could not start an X server"
fi

# Everything from here on talks to that server only, with the settings that
# make pixels predictable: no scaling, no desktop theme, no user config.
export DISPLAY=:$display
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR \
    QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DESKTOP_SESSION
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_wm() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    if ! poll 20 wm_up; then
        sed 's/^/  openbox: /' "$work/openbox.log" >&2
        fail "openbox did not take over display :$display within 20 s"
    fi
}
wm_up() { [[ $(wmctrl -m 2>/dev/null) == *"Name: Openbox"* ]]; }
# Every scenario but late_wm has its window manager from the start.
[[ $scenario == late_wm ]] || start_wm

# --- the viewer ------------------------------------------------------------

# A copy in a directory of its own: its settings file lives beside it, and
# the one beside the build's binary stays untouched.
appdir=$work/app
mkdir "$appdir"
cp "$viewer_bin" "$appdir/viewer"
ini=$appdir/viewer.ini

# The window's caption: "Form1", or "Form1 - NAME" once a drawing is open.
title=Form1

start_viewer() {
    win=
    (cd "$appdir" && exec "$appdir/viewer" "$@") >>"$work/viewer.log" 2>&1 &
    viewer_pid=$!
}

show_viewer_log() {
    [[ -s $work/viewer.log ]] && sed 's/^/  viewer: /' "$work/viewer.log" >&2
    return 0
}

# Reads the window as the X server and the window manager see it:
#   win, cx cy cw ch   the client window (its absolute position and size)
#   el er et eb        _NET_FRAME_EXTENTS: left, right, top, bottom
#   fx fy fw fh        the outer frame from the client and the extents
#   tx ty tw th        the top-level window the client sits in, border included
# Fails while the window is not mapped or not framed yet.
measure() {
    local info tinfo parent root bw
    info=$(xwininfo -name "$title" 2>/dev/null) || return 1
    [[ $info == *"Map State: IsViewable"* ]] || return 1
    win=$(awk '/Window id:/ { print $4; exit }' <<<"$info")
    cx=$(awk -F: '/Absolute upper-left X/ { print $2 + 0 }' <<<"$info")
    cy=$(awk -F: '/Absolute upper-left Y/ { print $2 + 0 }' <<<"$info")
    cw=$(awk -F: '/^ *Width:/ { print $2 + 0 }' <<<"$info")
    ch=$(awk -F: '/^ *Height:/ { print $2 + 0 }' <<<"$info")

    local extents
    extents=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null) || return 1
    [[ $extents =~ =\ *([0-9]+),\ *([0-9]+),\ *([0-9]+),\ *([0-9]+) ]] || return 1
    el=${BASH_REMATCH[1]} er=${BASH_REMATCH[2]} et=${BASH_REMATCH[3]} eb=${BASH_REMATCH[4]}
    fx=$((cx - el)) fy=$((cy - et)) fw=$((cw + el + er)) fh=$((ch + et + eb))

    # The frame window itself: the client's ancestor just below the root.
    local top=$win
    while :; do
        tinfo=$(xwininfo -id "$top" -tree 2>/dev/null) || return 1
        root=$(awk '/Root window id:/ { print $4; exit }' <<<"$tinfo")
        parent=$(awk '/Parent window id:/ { print $4; exit }' <<<"$tinfo")
        [[ -n $parent && $parent != "$root" ]] || break
        top=$parent
    done
    tinfo=$(xwininfo -id "$top" 2>/dev/null) || return 1
    bw=$(awk -F: '/Border width:/ { print $2 + 0 }' <<<"$tinfo")
    tx=$(($(awk -F: '/Absolute upper-left X/ { print $2 + 0 }' <<<"$tinfo") - bw))
    ty=$(($(awk -F: '/Absolute upper-left Y/ { print $2 + 0 }' <<<"$tinfo") - bw))
    tw=$(($(awk -F: '/^ *Width:/ { print $2 + 0 }' <<<"$tinfo") + 2 * bw))
    th=$(($(awk -F: '/^ *Height:/ { print $2 + 0 }' <<<"$tinfo") + 2 * bw))
}

geometry_text() {
    echo "client ${cw}x${ch}+${cx}+${cy}; frame extents left $el right $er top $et bottom $eb;" \
        "outer frame ${fw}x${fh}+${fx}+${fy}; frame window ${tw}x${th}+${tx}+${ty}"
}

# wait_settled TAG PANEL2_H "X Y W H": waits until the window is mapped, shows
# the start-up figure where the fit for its current size puts it, and its
# outer frame is at X,Y with size W x H. Both are what a user would see once
# the window has come up; waiting for both lets the program adjust its frame
# after mapping, as it must when the window manager's frame arrives late.
wait_settled() {
    local tag=$1 panel2h=$2 want=$3
    local shot=$work/shot.png deadline=$((SECONDS + 20))
    local figure_out="window Form1 never mapped and framed" figure_ok frame_ok measured=0
    while :; do
        if ! kill -0 "$viewer_pid" 2>/dev/null; then
            show_viewer_log
            fail "$tag: the viewer exited before its window came up"
        fi
        figure_ok=0 frame_ok=0
        if measure; then
            measured=1
            figure_out="screenshot failed"
            if "$probe" grab "$shot" 2>"$work/probe.err"; then
                figure_out=$("$probe" figure "$shot" "$cx" "$cy" "$cw" "$ch" "$panel2h" 2>&1) \
                    && figure_ok=1
            fi
            [[ "$fx $fy $fw $fh" == "$want" && "$tx $ty $tw $th" == "$want" ]] && frame_ok=1
        fi
        ((figure_ok && frame_ok)) && return 0
        ((SECONDS < deadline)) || break
        sleep 0.25
    done

    echo "$tag: not as a user should see it after 20 s" >&2
    if ((measured)); then
        echo "  measured: $(geometry_text)" >&2
        echo "  wanted outer frame: $(awk '{ printf "%dx%d+%d+%d", $3, $4, $1, $2 }' <<<"$want")" >&2
        if [[ "$fx $fy $fw $fh" != "$tx $ty $tw $th" ]]; then
            echo "  (harness: frame from the extents and the frame window disagree)" >&2
        fi
    fi
    sed 's/^/  /' <<<"$figure_out" >&2
    [[ -s $work/probe.err ]] && sed 's/^/  probe: /' "$work/probe.err" >&2
    if [[ -f $shot ]]; then
        cp "$shot" "$outdir/x11-$scenario-$tag.png"
        echo "  screenshot: $outdir/x11-$scenario-$tag.png" >&2
    fi
    show_viewer_log
    return 1
}

viewer_gone() { ! kill -0 "$viewer_pid" 2>/dev/null; }

# Closes the window the way a user does, through the window manager (which
# sends WM_DELETE_WINDOW), and waits for the program to end on its own.
close_viewer() {
    local tag=$1 rc=0
    [[ -n $win ]] || fail "$tag: there is no window to close"
    wmctrl -i -c "$win" || fail "$tag: wmctrl could not ask the window manager to close $win"
    if ! poll 20 viewer_gone; then
        show_viewer_log
        fail "$tag: the viewer was still running 20 s after its window was closed"
    fi
    wait "$viewer_pid" || rc=$?
    viewer_pid=
    if ((rc != 0)); then
        show_viewer_log
        fail "$tag: the viewer exited with status $rc after its window was closed"
    fi
}

# same_file TAG WHAT EXPECTED: the settings file must hold exactly EXPECTED.
same_file() {
    local tag=$1 what=$2 expected=$3
    if [[ ! -f $ini ]]; then
        echo "$tag: no settings file $ini $what" >&2
        return 1
    fi
    if ! cmp -s "$ini" "$expected"; then
        cp "$ini" "$outdir/x11-$scenario-$tag.ini"
        {
            echo "$tag: settings file $what is not as expected"
            echo "  expected bytes:"
            od -An -c "$expected" | sed 's/^/   /'
            echo "  written bytes (kept as $outdir/x11-$scenario-$tag.ini):"
            od -An -c "$ini" | sed 's/^/   /'
        } >&2
        return 1
    fi
}

extents_reported=0
report_frame() {
    if ((!extents_reported)); then
        echo "openbox frame extents: left $el, right $er, top $et, bottom $eb"
        extents_reported=1
    fi
    echo "$1: $(geometry_text)"
}

# --- scenarios -------------------------------------------------------------

first_start() {
    local defaults=$work/defaults.ini ok=1
    printf '\xEF\xBB\xBF[Form]\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n' >"$defaults"
    [[ ! -e $ini ]] || fail "a settings file exists before the first start"

    start_viewer
    wait_settled first 40 "0 0 320 240" || ok=0
    measure && report_frame first
    close_viewer close
    same_file closed "after closing the window" "$defaults" || ok=0
    ((ok)) || fail "first start is not as a user should see it (details above)"
    echo "first start: frame, figure and settings as expected"
}

frame_restored() {
    local expected=$work/expected.ini round ok=1
    printf '\xEF\xBB\xBF[Form]\nF1_X=40\nF1_Y=30\n; placed by hand\nF1_W=400\nF1_H=300\nF1_P2H=52.5\n\n[Other]\nk=v\n\n' \
        >"$ini"
    printf '\xEF\xBB\xBF[Form]\nF1_X=40\nF1_Y=30\nF1_W=400\nF1_H=300\nF1_P2H=52.5\n\n[Other]\nk=v\n\n' \
        >"$expected"

    # Every round starts from what the round before wrote: a frame that grows
    # or moves by a little at each start shows as soon as it does.
    for round in 1 2 3 4 5; do
        start_viewer
        wait_settled "round$round" 52.5 "40 30 400 300" || ok=0
        measure && report_frame "round $round"
        same_file "round$round-start-up" "after start-up in round $round" "$expected" || ok=0
        close_viewer "round$round"
        same_file "round$round-closed" "after closing the window in round $round" "$expected" || ok=0
        ((ok)) || fail "frame or settings not kept in round $round (details above)"
    done
    echo "frame restored: frame, figure and settings kept over 5 rounds"
}

# A window manager that starts (or restarts) after the user has resized the
# window must not snap it back to the size the settings file had.
late_wm() {
    local expected=$work/expected.ini info
    printf '\xEF\xBB\xBF[Form]\nF1_X=40\nF1_Y=30\nF1_W=400\nF1_H=300\nF1_P2H=40\n\n' >"$ini"
    start_viewer
    mapped() {
        info=$(xwininfo -name Form1 2>/dev/null) && [[ $info == *"Map State: IsViewable"* ]]
    }
    poll 20 mapped || { show_viewer_log; fail "late_wm: the window never came up"; }
    win=$(awk '/Window id:/ { print $4; exit }' <<<"$info")
    # No window manager: the resize reaches the window directly, as the
    # user's own would through one.
    xdotool windowsize "$win" 500 350
    client_resized() {
        info=$(xwininfo -id "$win" 2>/dev/null) &&
            [[ $(awk -F: '/^ *Width:/ { w = $2 + 0 } /^ *Height:/ { h = $2 + 0 } END { print w "x" h }' \
                <<<"$info") == 500x350 ]]
    }
    poll 10 client_resized || fail "late_wm: the window did not take the user's size"
    start_wm
    framed() { measure; }
    poll 20 framed || fail "late_wm: openbox never framed the window"
    report_frame late
    # The close reaches the program after every event of the framing, so
    # what it writes shows any snap-back the framing caused.
    close_viewer close
    printf '\xEF\xBB\xBF[Form]\nF1_X=%d\nF1_Y=%d\nF1_W=%d\nF1_H=%d\nF1_P2H=40\n\n' \
        "$(sed -n 's/^F1_X=//p' "$ini")" "$(sed -n 's/^F1_Y=//p' "$ini")" \
        $((500 + el + er)) $((350 + et + eb)) >"$expected"
    same_file closed "after the late window manager framed the window" "$expected" \
        || fail "the window did not keep the user's size when the window manager came"
    echo "late window manager: the user's size kept"
}

captioned() { xwininfo -name "$1" >/dev/null 2>&1; }

# Waits until the caption names the drawing, then measures the window by it.
wait_opened() {
    local tag=$1 name=$2
    if ! poll 30 captioned "Form1 - $name"; then
        show_viewer_log
        fail "$tag: the caption never named $name"
    fi
    title="Form1 - $name"
    poll 10 measure || fail "$tag: the window with the drawing cannot be measured"
}

open_argument() {
    local defaults=$work/defaults.ini
    printf '\xEF\xBB\xBF[Form]\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n' >"$defaults"
    cp "$fixtures/blocks_R2000.dxf" "$work/plan.dxf"
    start_viewer "$work/plan.dxf"
    wait_opened argument plan.dxf
    report_frame "with plan.dxf"
    close_viewer close
    same_file closed "after closing the window" "$defaults" || fail "settings not kept with a drawing open"
    # The name's bytes reach the reader as they are; the caption shows the
    # byte that is not UTF-8 as U+FFFD.
    cp "$fixtures/blocks_R2000.dxf" "$work/pl"$'\xff'"n.dxf"
    start_viewer "$work/pl"$'\xff'"n.dxf"
    wait_opened odd_name "pl"$'\xef\xbf\xbd'"n.dxf"
    close_viewer close_odd_name
    same_file closed_odd_name "after closing the window" "$defaults" || fail "settings not kept with a drawing open"
    echo "open from the command line: drawing read, caption names it, settings kept; also for a name that is not UTF-8"
}

open_fifo() {
    local defaults=$work/defaults.ini
    printf '\xEF\xBB\xBF[Form]\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n' >"$defaults"
    mkfifo "$work/f.dxf"
    start_viewer "$work/f.dxf"
    # The viewer's own window first, so the box is told from it.
    mapped_main() {
        local id
        id=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1)
        [[ -n $id ]] && win=$id
    }
    poll 20 mapped_main || { show_viewer_log; fail "fifo: the window never came up"; }
    poll 20 message_box_up || { show_viewer_log; fail "fifo: no message box 20 s after start"; }
    if ! poll 10 message_box_says "$work/f.dxf"$'\n'"The file cannot be opened: it is not a regular file."; then
        "$probe" grab "$outdir/x11-$scenario-message.png" || true
        sed 's/^/  /' "$work/message.out" >&2
        fail "fifo: the message box does not name the file and say it is not a regular file"
    fi
    cat "$work/message.out"
    xdotool key Return
    poll 10 message_box_gone || fail "fifo: the message box did not close on Return"
    poll 10 measure || fail "fifo: the window cannot be measured"
    wait_settled fifo 40 "0 0 320 240" || fail "fifo: the window does not show the figure as at start"
    xdotool mousemove $((cx + 100)) $((cy + 80)) key Escape
    close_viewer close
    same_file closed "after closing the window" "$defaults" || fail "fifo: settings not kept"
    echo "a FIFO named on the command line: one message, the window answers and closes, settings kept"
}

open_drop() {
    command -v xdotool >/dev/null || fail "xdotool not found (Debian package: xdotool)"
    cp "$fixtures/line_R2000.dxf" "$work/dropped.dxf"
    start_viewer
    wait_settled before 40 "0 0 320 240" || fail "the window did not come up before the drop"
    "$probe" drag "$work/dropped.dxf" >"$work/drag.log" 2>&1 &
    local drag_pid=$!
    poll 20 captioned dragsource || fail "the drag source window did not come up"
    sleep 0.5
    # Press in the source, move in steps over the viewer's drawing panel,
    # release there: the X server sees a user's drag.
    local tx=$((cx + 120)) ty=$((cy + 90)) i
    xdotool mousemove 750 550 mousedown 1
    for i in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((750 + (tx - 750) * i / 10)) $((550 + (ty - 550) * i / 10))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
    if ! poll 30 captioned "Form1 - dropped.dxf"; then
        sed 's/^/  drag source: /' "$work/drag.log" >&2
        "$probe" grab "$outdir/x11-$scenario-drop.png" || true
        show_viewer_log
    fi
    wait_opened drop dropped.dxf
    poll 10 bash -c "! kill -0 $drag_pid 2>/dev/null" || true
    stop_pid "$drag_pid"
    close_viewer close
    echo "open by drag and drop: $(cat "$work/drag.log"), caption names the drawing"
}

# colours SHOT X0 X1 Y0 Y1: in the screenshot's rectangle [X0, X1) × [Y0, Y1),
# how many pixels are pure red and pure blue, and where the first blue one
# is ("RED BLUE X Y", X Y -1 when none).
colours() {
    /usr/bin/python3 - "$@" <<'PY'
import sys
from PIL import Image
img = Image.open(sys.argv[1]).convert("RGB")
x0, x1, y0, y1 = (int(v) for v in sys.argv[2:6])
px = img.load()
red = blue = 0
at = (-1, -1)
for y in range(max(0, y0), min(img.height, y1)):
    for x in range(max(0, x0), min(img.width, x1)):
        r, g, b = px[x, y]
        if r > 200 and g < 60 and b < 60:
            red += 1
        if b > 200 and r < 60 and g < 60:
            blue += 1
            if at == (-1, -1):
                at = (x, y)
print(red, blue, at[0], at[1])
PY
}

layer_toggle() {
    command -v xdotool >/dev/null || fail "xdotool not found (Debian package: xdotool)"
    /usr/bin/python3 - "$work/layers.dxf" <<'PY'
import sys
import ezdxf
doc = ezdxf.new("R2000")
doc.layers.add("RED", color=1)
doc.layers.add("BLUE", color=5)
msp = doc.modelspace()
for i in range(10):
    msp.add_line((0, i), (40, i), dxfattribs={"layer": "RED"})
    msp.add_line((60, i), (100, i), dxfattribs={"layer": "BLUE"})
doc.saveas(sys.argv[1])
PY
    printf '\xEF\xBB\xBF[Form]\nF1_X=0\nF1_Y=0\nF1_W=560\nF1_H=420\nF1_P2H=40\n\n' >"$ini"
    start_viewer "$work/layers.dxf"
    wait_opened open layers.dxf
    # Panel1 and Panel0 in screen pixels: the layer list opens 200 wide.
    local shot=$work/shot.png p0x=$((cx + cw - 200)) bottom=$((cy + ch - 18 - 40 - 2))
    local counts red blue bx by
    panel() { "$probe" grab "$shot" && colours "$shot" "$cx" "$p0x" "$cy" "$bottom"; }
    both_shown() { counts=$(panel) && read -r red blue _ _ <<<"$counts" && ((red > 100 && blue > 100)); }
    blue_hidden() { counts=$(panel) && read -r red blue _ _ <<<"$counts" && ((red > 100 && blue == 0)); }
    poll 20 both_shown || { cp "$shot" "$outdir/x11-$scenario-open.png"; fail "open: red and blue not drawn ($counts)"; }
    # The blue layer's swatch in the list: its row is clicked there.
    "$probe" grab "$shot" || fail "could not grab the screen"
    read -r _ _ bx by <<<"$(colours "$shot" "$p0x" $((cx + cw)) "$cy" "$bottom")"
    ((bx >= 0)) || { cp "$shot" "$outdir/x11-$scenario-list.png"; fail "no blue swatch in the layer list"; }
    xdotool mousemove $((bx + 3)) $((by + 3)) click 1
    poll 10 blue_hidden || { cp "$shot" "$outdir/x11-$scenario-hidden.png"; fail "a click did not hide the blue layer ($counts)"; }
    echo "click on BLUE's row: its lines are gone, the red ones stay ($counts)"
    xdotool click 1
    poll 10 both_shown || { cp "$shot" "$outdir/x11-$scenario-shown.png"; fail "a second click did not show it again ($counts)"; }
    echo "second click: both layers drawn again ($counts)"
    close_viewer close
}

# The picture of the README: the window as a user meets it, frame included.
screenshot() {
    local out=${SCREENSHOT_OUT:-$outdir/screenshot.png}
    local size=${SCREENSHOT_SIZE:-560x420}
    printf '\xEF\xBB\xBF[Form]\nF1_X=0\nF1_Y=0\nF1_W=%d\nF1_H=%d\nF1_P2H=40\n\n' "${size%x*}" "${size#*x}" >"$ini"
    if [[ -n ${SCREENSHOT_DXF:-} ]]; then
        start_viewer "$SCREENSHOT_DXF"
        wait_opened shot "$(basename "$SCREENSHOT_DXF")"
        sleep 1
        if [[ -n ${SCREENSHOT_CLICK:-} ]]; then
            local click=($SCREENSHOT_CLICK)
            measure || fail "the window is gone"
            xdotool mousemove $((cx + click[0])) $((cy + click[1])) click 1
            # The pointer leaves the window, so no readout follows it.
            xdotool mousemove 0 0
            sleep 1
        fi
        "$probe" grab "$out" "$fx" "$fy" "$fw" "$fh" || fail "could not grab the window"
        close_viewer close
        echo "screenshot: $out"
        return
    fi
    start_viewer
    wait_settled shot 40 "0 0 560 420" || fail "the window did not come up as expected"
    "$probe" grab "$out" "$fx" "$fy" "$fw" "$fh" || fail "could not grab the window"
    close_viewer close
    echo "screenshot: $out"
}

source "$(dirname "${BASH_SOURCE[0]}")/gestures.bash"

case $scenario in
    screenshot) screenshot ;;
    first_start) first_start ;;
    frame_restored) frame_restored ;;
    open_argument) open_argument ;;
    open_fifo) open_fifo ;;
    open_drop) open_drop ;;
    layer_toggle) layer_toggle ;;
    late_wm) late_wm ;;
    *)
        [[ " $gesture_scenarios " == *" $scenario "* ]] || usage
        "$scenario"
        ;;
esac
