#!/usr/bin/env bash
# The settings file under faults: a full disk at every step of the saves at
# start-up and at close, a kill at every one of those steps, and kills from
# outside at random moments of start-up and close. After each, the file must
# be the old one or a new one, complete, and no temporary may be left behind
# (one left by a kill must be gone after the next start).
#
#   run_faults.sh VIEWER_BIN
#
# The faults are played by libfault_shim.so (tests/fault/fault_shim.cpp),
# preloaded into the viewer: copied from beside VIEWER_BIN or from
# $FAULT_SHIM, else compiled here; the viewer runs from a copy too, in a
# world-traversable temporary directory, so that the cases played as nobody
# reach everything they need wherever the build tree lies. Runs on Qt's offscreen platform. Exit 0
# when nothing was found; otherwise every finding is printed and the exit
# status is 1 (2 for a harness problem). FAULT_QUICK=1 makes fewer random
# kills; FAULT_RANDOM_KILLS=N and FAULT_SEED=N set them outright.
set -euo pipefail

usage() { echo "usage: $0 VIEWER_BIN" >&2; exit 2; }
(($# == 1)) || usage
[[ -x $1 ]] || { echo "run_faults: viewer not found at $1" >&2; exit 2; }
viewer_bin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

harness_fail() { echo "run_faults: $*" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/viewer-faults.XXXXXX")
bg_pid=
cleanup() {
    [[ -n $bg_pid ]] && kill -KILL "$bg_pid" 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

# The library is copied into the work directory: the last cases run the
# viewer as nobody, who may not reach the build tree (a checkout in a 0700
# directory, /root).
built_shim=${FAULT_SHIM:-$(dirname "$viewer_bin")/libfault_shim.so}
shim=$work/libfault_shim.so
if [[ -f $built_shim ]]; then
    cp "$built_shim" "$shim"
else
    # shellcheck disable=SC2046
    c++ -std=c++17 -O1 -shared -fPIC -o "$shim" "$here/fault_shim.cpp" \
        $(pkg-config --cflags --libs Qt6Widgets) -ldl \
        || harness_fail "could not build the fault library (needs c++ and qt6-base-dev)"
fi
chmod 755 "$shim"

export QT_QPA_PLATFORM=offscreen
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config HOME=$work/home
app=$work/app
mkdir "$app"
cp "$viewer_bin" "$app/viewer"
ini=$app/viewer.ini

# The three states the file may be in: as the user left it, as the start-up
# rewrites it, and as the close writes it (the width "abc" is not a number,
# so the close writes the default 320 in its place).
printf '; placed by hand\n[Form]\nF1_X = 10\nF1_Y=20\nF1_W=abc\nF1_H=300\nF1_P2H=50\n[Other]\nk=v\n' \
    >"$work/old.ini"
printf '\xEF\xBB\xBF[Form]\nF1_X=10\nF1_Y=20\nF1_W=abc\nF1_H=300\nF1_P2H=50\n\n[Other]\nk=v\n\n' \
    >"$work/startup.ini"
printf '\xEF\xBB\xBF[Form]\nF1_X=10\nF1_Y=20\nF1_W=320\nF1_H=300\nF1_P2H=50\n\n[Other]\nk=v\n\n' \
    >"$work/closed.ini"

findings=0
cases=0
killed_left=0
finding() {
    findings=$((findings + 1))
    echo "FINDING: $*" >&2
}

# The file's state: old, startup, closed, or what is wrong with it.
state() {
    local s
    if [[ ! -e $ini ]]; then echo "missing"; return; fi
    for s in old startup closed; do
        cmp -s "$ini" "$work/$s.ini" && { echo "$s"; return; }
    done
    echo "neither old nor new ($(stat -c %s "$ini") bytes: $(od -An -c "$ini" | tr -s ' \n' ' ' | head -c 160))"
}

# Names in the program's directory other than the program and its file.
leftovers() {
    find "$app" -mindepth 1 -maxdepth 1 ! -name viewer ! -name viewer.ini -printf '%f ' 2>/dev/null
}

as_user=()
if ((EUID == 0)); then as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --); fi

# run_viewer [VAR=value...]: one start and close (the window closes itself as
# soon as the event loop runs), with the fault library in place.
# (The subshell keeps the shell's own "Killed" report out of the output.)
run_viewer() {
    local rc=0
    (timeout -s KILL 30 env LD_PRELOAD="$shim" FAULT_DIR="$app" FAULT_CLOSE_MS=0 "$@" "$app/viewer" \
        >>"$work/viewer.log" 2>&1; exit $?) 2>/dev/null || rc=$?
    return "$rc"
}

# Each case starts from the old file alone: what one case left behind is
# reported once, by that case.
clear_leftovers() { find "$app" -mindepth 1 -maxdepth 1 ! -name viewer ! -name viewer.ini -delete; }
reset_file() {
    clear_leftovers
    cp "$work/old.ini" "$ini"
    chmod 644 "$ini"
}

count_steps() {
    local out=$work/count rc=0
    echo 0 >"$out"
    chmod 666 "$out"
    reset_file
    run_viewer FAULT_MODE=count FAULT_COUNT_FILE="$out" || rc=$?
    # The program's own failures, not the harness's: findings (exit 1).
    if ((rc != 0)); then
        echo "FINDING: without faults the viewer ended with status $rc; log: $(tail -5 "$work/viewer.log")" >&2
        exit 1
    fi
    if [[ $(state) != closed ]]; then
        echo "FINDING: without faults the file after the close is $(state)" >&2
        exit 1
    fi
    [[ $(cat "$out") -gt 0 ]] || harness_fail "the fault library counted nothing (is it preloaded?)"
    cat "$out"
}

# After a kill left a temporary, the next start and close must remove it and
# write the file anew.
recover() {
    local what=$1 rc=0
    run_viewer || rc=$?
    ((rc == 0)) || finding "$what: the next start ended with status $rc"
    [[ -z $(leftovers) ]] || finding "$what: the next start left $(leftovers)"
    [[ $(state) == closed ]] || finding "$what: after the next start the file is $(state)"
}

check_after() {
    local what=$1 allow_left=$2 st left
    cases=$((cases + 1))
    st=$(state)
    case $st in
        old | startup | closed) ;;
        *) finding "$what: the file is $st" ;;
    esac
    left=$(leftovers)
    if [[ -n $left ]]; then
        if ((allow_left)); then
            killed_left=$((killed_left + 1))
            recover "$what"
        else
            finding "$what: left $left"
        fi
    fi
}

# --- the atomic replace: a full disk and a kill at every step ---------------

steps=$(count_steps)
echo "settings saves of one start and close: $steps file steps"

for ((k = 1; k <= steps; k++)); do
    reset_file
    rc=0
    run_viewer FAULT_MODE=enospc FAULT_AT="$k" || rc=$?
    ((rc == 0)) || finding "disk full from step $k: the viewer ended with status $rc"
    check_after "disk full from step $k" 0
done
echo "disk full at each step: $steps cases"

for ((k = 1; k <= steps; k++)); do
    reset_file
    rc=0
    run_viewer FAULT_MODE=kill FAULT_AT="$k" || rc=$?
    ((rc == 137)) || finding "kill at step $k: the viewer ended with status $rc, not by the kill"
    check_after "kill at step $k" 1
done
echo "kill at each step: $steps cases"

# --- kills from outside at random moments -----------------------------------

# How long one start and close takes here, to spread the kills over it.
reset_file
t0=$(date +%s%N)
run_viewer || harness_fail "the viewer failed without faults"
t1=$(date +%s%N)
span_us=$(((t1 - t0) / 1000 + 1))
random_kills=${FAULT_RANDOM_KILLS:-$([[ ${FAULT_QUICK:-0} == 1 ]] && echo 5 || echo 120)}
RANDOM=${FAULT_SEED:-$$}
echo "random kills: $random_kills over ${span_us} us (seed ${FAULT_SEED:-$$})"
for ((i = 1; i <= random_kills; i++)); do
    reset_file
    delay_us=$(((RANDOM * 32768 + RANDOM) % span_us))
    env LD_PRELOAD="$shim" FAULT_DIR="$app" FAULT_CLOSE_MS=0 "$app/viewer" >>"$work/viewer.log" 2>&1 &
    bg_pid=$!
    sleep "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))"
    kill -KILL "$bg_pid" 2>/dev/null || true
    wait "$bg_pid" 2>/dev/null || true
    bg_pid=
    check_after "kill after ${delay_us} us" 1
done

# --- in place: a full disk when only the file is writable --------------------

# The directory takes no new file for this user, so the file is rewritten in
# place; its room is reserved first, so a full disk must leave the old file.
# A short old file, so that both saves make it grow.
printf '[Form]\nF1_W=abc\n' >"$work/old.ini"
printf '\xEF\xBB\xBF[Form]\nF1_W=abc\n\n' >"$work/startup.ini"
printf '\xEF\xBB\xBF[Form]\nF1_W=320\nF1_X=0\nF1_Y=0\nF1_H=240\nF1_P2H=40\n\n' >"$work/closed.ini"
chmod 755 "$app"
reset_file
if ((EUID == 0)); then chown -R nobody:nogroup "$app" "$work/run"; fi
chmod 555 "$app"
saved_run=("${as_user[@]}")
run_viewer() {
    local rc=0
    (timeout -s KILL 30 "${saved_run[@]}" env LD_PRELOAD="$shim" FAULT_DIR="$app" FAULT_CLOSE_MS=0 "$@" \
        "$app/viewer" >>"$work/viewer.log" 2>&1; exit $?) 2>/dev/null || rc=$?
    return "$rc"
}
reset_file() {
    chmod u+w "$app"
    clear_leftovers
    cp "$work/old.ini" "$ini"
    chmod 644 "$ini"
    if ((EUID == 0)); then chown nobody:nogroup "$ini"; fi
    chmod 555 "$app"
}
steps=$(count_steps)
for ((k = 1; k <= steps; k++)); do
    reset_file
    rc=0
    run_viewer FAULT_MODE=enospc FAULT_AT="$k" || rc=$?
    ((rc == 0)) || finding "in place, disk full from step $k: the viewer ended with status $rc"
    check_after "in place, disk full from step $k" 0
done
echo "in place, disk full at each step: $steps cases"
chmod 755 "$app"

echo "fault cases run: $cases ($killed_left kills left a temporary, each removed by the next start)"
if ((findings)); then
    echo "run_faults: $findings finding(s), see above" >&2
    exit 1
fi
echo "run_faults: nothing found"
