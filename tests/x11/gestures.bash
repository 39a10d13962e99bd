# Every gesture and key as a user gives them: real X input (xdotool) to the
# viewer's window, judged from screenshots against the view that the
# navigation steps so far predict, with the status labels compared to the
# texts they must show. Sourced by run_x11.sh, whose harness it uses.
#
#   wheel         notches down and up, and several in quick succession
#   keys          Page Up/Down, Home, End, Insert, arrows with and without Shift
#   right_drags   the four right-drag directions with their texts and rubber
#                 band, a right click and a thin box that counts as one
#   middle_drag   the live preview, a wheel notch ignored meanwhile, the pan
#   left_click    the message box with the clicked point
#   keys_refused  keys over the bottom panel, the status bar and the right
#                 panel do nothing; on the limiting edges they act
#   edit_focus    after typing into the edit box, a click on the drawing
#                 panel gives the keys back to the window
#
# Every step waits for what it predicts (10 s at most) and never for a fixed
# time: X input reaches the program when it reaches it.

readonly DONE_TEXT="描画完了：00:00:00"

# The expected state: navigation steps since start-up and the two labels.
ops=
label1=
label2=

gesture_scenario_start() {
    command -v xdotool >/dev/null || fail "xdotool not found (Debian package: xdotool)"
    # A fixed locale: the decimal point of the readout and the time format of
    # the redraw text follow it.
    export LC_ALL=C.UTF-8
    unset LANGUAGE
    printf '\xEF\xBB\xBF[Form]\nF1_X=0\nF1_Y=0\nF1_W=560\nF1_H=420\nF1_P2H=40\n\n' >"$ini"
    start_viewer
    wait_settled start 40 "0 0 560 420" || fail "the window did not come up as expected"
    measure || fail "the window vanished"
    # Panel1 and the edges of the controls around it, in client pixels.
    pw=$((cw - 79))
    ph=$((ch - 18 - 40 - 2))
    p2top=$((ch - 18 - 40))
    ops=fit
    label1=
    label2=$DONE_TEXT
}

# step STEP...: the view now follows these navigation steps too.
step() { ops+=" $*"; }

# at PX PY: the pointer to a point given in Panel1's pixels.
# XTest input is handled by the server in order: the next click or key comes
# after the move without waiting for it.
at() { xdotool mousemove $((cx + $1)) $((cy + $2)); }

# pixel_of WX WY: Panel1's pixel showing a world point in the current view.
pixel_of() { "$probe" pixel "$cw" "$ch" 40 "$ops" "$1" "$2"; }

# expect TAG [PROBE OPTIONS...]: waits until the screen shows the predicted
# view and labels; extra options (rubber band, readout) apply to this check.
expect() {
    local tag=$1 deadline=$((SECONDS + 10)) out
    shift
    local args=(view - "$cx" "$cy" "$cw" "$ch" 40 --ops "$ops" --label1 "$label1")
    if [[ " $* " != *" --readout "* ]]; then
        args+=(--label2 "$label2")
    fi
    args+=("$@")
    while :; do
        kill -0 "$viewer_pid" 2>/dev/null || { show_viewer_log; fail "$tag: the viewer is gone"; }
        out=$("$probe" "${args[@]}" 2>&1) && { echo "$tag: ok"; return 0; }
        ((SECONDS < deadline)) || break
        sleep 0.2
    done
    out=$("$probe" "${args[@]}" --save "$outdir/x11-$scenario-$tag" 2>&1) && { echo "$tag: ok"; return 0; }
    echo "$tag: the window does not show what was predicted after 10 s" >&2
    echo "  steps: $ops" >&2
    sed 's/^/  /' <<<"$out" >&2
    echo "  screenshot: $outdir/x11-$scenario-$tag.png" >&2
    show_viewer_log
    fail "$tag"
}

# Panel1's pixel at the given fractions of its width and height.
fx() { echo $((pw * $1 / 100)); }
fy() { echo $((ph * $1 / 100)); }

wheel() {
    gesture_scenario_start
    local x y
    x=$(fx 40) y=$(fy 40)
    at "$x" "$y"
    # Button 5 is a notch towards the user: zoom out about the pointer.
    xdotool click 5
    step "wheel:0.5@$x,$y"; label1="[ホイール縮小]"
    expect notch_down
    xdotool click 4
    step "wheel:2@$x,$y"; label1="[ホイール拡大]"
    expect notch_up

    # Three notches in quick succession over the cross: each zooms by 2.
    read -r x y < <(pixel_of 55 55)
    at "$x" "$y"
    xdotool click --repeat 3 --delay 15 4
    step "wheel:2@$x,$y" "wheel:2@$x,$y" "wheel:2@$x,$y"; label1="[ホイール拡大]"
    expect three_notches_up
    x=$((x + 40)) y=$((y - 30))
    at "$x" "$y"
    xdotool click --repeat 2 --delay 15 5
    step "wheel:0.5@$x,$y" "wheel:0.5@$x,$y"; label1="[ホイール縮小]"
    expect two_notches_down
    close_viewer close
}

keys() {
    gesture_scenario_start
    local x y
    # Near the square's top-left corner, which stays in view zoomed in.
    read -r x y < <(pixel_of 10 90)
    at "$x" "$y"
    xdotool key Next
    step "wheel:2@$x,$y"
    expect page_down
    xdotool key Prior
    step "wheel:0.5@$x,$y"
    expect page_up
    xdotool key Left
    step left
    expect left
    xdotool key shift+Right
    step right/5
    expect shift_right
    xdotool key Up
    step up
    expect up
    xdotool key shift+Down
    step down/5
    expect shift_down
    xdotool key Down shift+Left
    step down left/5
    expect down_shift_left
    xdotool key Right shift+Up
    step right up/5
    expect right_shift_up
    xdotool key Home
    step fit
    expect home
    xdotool key Next
    step "wheel:2@$x,$y"
    expect page_down_again
    xdotool key End
    step centre
    expect end
    xdotool key Left
    step left
    expect left_of_centre
    xdotool key Insert
    step centre
    expect insert
    # No key writes a mode text: Label1 is still as the start left it.
    close_viewer close
}

# right_drag NAME X0 Y0 XM YM X1 Y1 FIRST_TEXT TEXT: a right drag from the
# first point over the middle one to the last; FIRST_TEXT is what Label1
# shows at the first move, TEXT at the second.
right_drag() {
    local name=$1 x0=$2 y0=$3 xm=$4 ym=$5 x1=$6 y1=$7 first=$8 text=$9
    at "$x0" "$y0"
    xdotool mousedown 3
    at "$xm" "$ym"
    label1=$first
    expect "$name-first_move" --band "$x0,$y0,$xm,$ym" --readout "$xm,$ym"
    at "$x1" "$y1"
    label1=$text
    expect "$name-second_move" --band "$x0,$y0,$x1,$y1" --readout "$x1,$y1"
    xdotool mouseup 3
}

right_drags() {
    gesture_scenario_start
    right_drag zoom_in "$(fx 30)" "$(fy 30)" "$(fx 40)" "$(fy 40)" "$(fx 60)" "$(fy 65)" \
        "[画面移動]" "[画面拡大]"
    step "zoom:$(fx 30),$(fy 30),$(fx 60),$(fy 65)"
    expect zoom_in
    right_drag zoom_out "$(fx 60)" "$(fy 60)" "$(fx 50)" "$(fy 50)" "$(fx 40)" "$(fy 35)" \
        "[画面拡大]" "[画面縮小]"
    step "zoomout:$(fx 60),$(fy 60),$(fx 40),$(fy 35)"
    expect zoom_out
    right_drag paper "$(fx 70)" "$(fy 30)" "$(fx 60)" "$(fy 40)" "$(fx 50)" "$(fy 60)" \
        "[画面縮小]" "[用紙範囲表示]"
    step paper
    expect paper
    right_drag fit "$(fx 30)" "$(fy 70)" "$(fx 40)" "$(fy 60)" "$(fx 60)" "$(fy 40)" \
        "[用紙範囲表示]" "[全体表示]"
    step fit
    expect fit

    # A right click centres on the clicked point at the same scale.
    at "$(fx 45)" "$(fy 55)"
    xdotool click 3
    step "move:$(fx 45),$(fy 55)"; label1="[画面移動]"
    expect click
    # A box only 5 pixels wide is a click at its start. Its first move names
    # the last box of the drag before, which the click did not change.
    right_drag thin_box "$(fx 50)" "$(fy 40)" "$(($(fx 50) + 3))" "$(($(fy 40) + 3))" \
        "$(($(fx 50) + 5))" "$(($(fy 40) + 60))" "[全体表示]" "[画面移動]"
    step "move:$(fx 50),$(fy 40)"
    expect thin_box
    close_viewer close
}

middle_drag() {
    gesture_scenario_start
    local ax ay bx by x y
    ax=$(fx 30) ay=$(fy 50) bx=$(fx 35) by=$(fy 45)
    at "$ax" "$ay"
    xdotool mousedown 2
    # The first move starts the pan where it happens; nothing moves yet.
    at "$bx" "$by"
    expect first_move --readout "$bx,$by"
    x=$(fx 60) y=$(fy 30)
    at "$x" "$y"
    label1="[ドラッグ移動]"
    expect preview --shift "$((x - bx)),$((y - by))" --readout "$x,$y"
    # A wheel notch during the drag changes nothing, not even the mode text.
    xdotool click 4
    x=$(fx 62) y=$(fy 33)
    at "$x" "$y"
    expect preview_after_wheel --shift "$((x - bx)),$((y - by))" --readout "$x,$y"
    xdotool mouseup 2
    step "pan:$bx,$by,$x,$y"
    expect released
    close_viewer close
}

# The viewer's message box: the visible window titled Form1 that is not the
# viewer's own window.
message_box=
message_box_up() {
    local id
    message_box=
    for id in $(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null); do
        ((id != win)) && message_box=$id
    done
    [[ -n $message_box ]]
}
message_box_gone() { ! message_box_up; }
message_box_says() {
    local info x y w
    info=$(xwininfo -id "$message_box" 2>/dev/null) || return 1
    x=$(awk -F: '/Absolute upper-left X/ { print $2 + 0 }' <<<"$info")
    y=$(awk -F: '/Absolute upper-left Y/ { print $2 + 0 }' <<<"$info")
    w=$(awk -F: '/^ *Width:/ { print $2 + 0 }' <<<"$info")
    "$probe" message "$x" "$y" "$w" "$1" >"$work/message.out" 2>&1
}

left_click() {
    gesture_scenario_start
    local x y
    x=$(fx 30) y=$(fy 40)
    at "$x" "$y"
    xdotool click 1
    poll 10 message_box_up || fail "no message box 10 s after a left click"
    if ! poll 10 message_box_says "MouseDown: $x,$y"; then
        "$probe" grab "$outdir/x11-$scenario-message.png"
        sed 's/^/  /' "$work/message.out" >&2
        fail "the message box does not say \"MouseDown: $x,$y\" (screenshot x11-$scenario-message.png)"
    fi
    cat "$work/message.out"
    xdotool key Return
    poll 10 message_box_gone || fail "the message box did not close on Return"
    # The view is as it was; the pointer's readout is from the move before.
    expect after_message_box --readout "$x,$y"
    xdotool key Right
    step right
    expect right_after_message_box
    close_viewer close
}

keys_refused() {
    gesture_scenario_start
    local x y
    read -r x y < <(pixel_of 10 90)
    at "$x" "$y"
    xdotool key Next
    step "wheel:2@$x,$y"
    expect page_down

    # A middle drag holds the pointer's moves for Panel1 wherever the pointer
    # goes, so each move's readout shows when the keys before it have been
    # handled, with the pointer where it was when they were pressed.
    # The drag starts near the panel's bottom right corner, so that the
    # preview still shows the figure while the pointer is off the panel.
    local bx by
    bx=$((pw - 50)) by=$((ph - 30))
    at $((bx - 5)) $((by - 5))
    xdotool mousedown 2
    at "$bx" "$by"
    expect drag_started --readout "$bx,$by"
    label1="[ドラッグ移動]"
    local where
    for where in "bottom_panel $((pw - 60)) $((ph + 2 + 10))" "edit_box $((pw - 80)) $((ph + 2 + 32))" \
                 "status_bar $((pw - 100)) $((ph + 2 + 40 + 9))" "right_panel $((pw + 30)) $((ph - 40))" \
                 "below_the_edge $((pw - 50)) $((ph + 3))" "right_of_the_edge $((pw + 1)) $((ph - 60))"; do
        read -r name x y <<<"$where"
        at "$x" "$y"
        expect "over_$name" --shift "$((x - bx)),$((y - by))" --readout "$x,$y"
        xdotool key Home End Insert Prior Next Left Right Up Down shift+Left
    done
    # Back to the first place off the panel: the keys above have been handled
    # once this move shows.
    x=$((pw - 60)) y=$((ph + 2 + 10))
    at "$x" "$y"
    expect keys_handled --shift "$((x - bx)),$((y - by))" --readout "$x,$y"
    xdotool mouseup 2
    step "pan:$bx,$by,$x,$y"
    expect none_acted

    # Exactly on the top edge of the bottom panel and on the left edge of the
    # right panel, keys act.
    x=$(fx 40) y=$((ph + 2))
    at "$x" "$y"
    xdotool key Prior
    step "wheel:0.5@$x,$y"
    expect on_bottom_panel_edge
    x=$pw y=$(fy 30)
    at "$x" "$y"
    xdotool key Next
    step "wheel:2@$x,$y"
    expect on_right_panel_edge
    close_viewer close
}

edit_focus() {
    gesture_scenario_start
    local x y
    # Into the edit box, and type there.
    xdotool mousemove $((cx + pw / 2)) $((cy + ph + 2 + 40 - 8))
    xdotool click 1
    xdotool type --delay 20 "abc"
    # A right click on the drawing panel takes the keyboard back.
    x=$(fx 45) y=$(fy 55)
    at "$x" "$y"
    xdotool click 3
    step "move:$x,$y"; label1="[画面移動]"
    expect panel_clicked
    xdotool key Left
    step left
    expect left
    read -r x y < <(pixel_of 0 50)
    at "$x" "$y"
    xdotool key Next
    step "wheel:2@$x,$y"
    expect page_down
    xdotool key Home
    step fit
    expect home
    close_viewer close
}
