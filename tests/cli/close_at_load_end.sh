#!/usr/bin/env bash
# Closing the window while a file is read, its read ending in an error: the
# reading thread is ending just then, and the program must not end before it
# has. Qt's data for that thread (the fonts its texts were measured with)
# must be released while the application object exists. The viewer starts
# several times on a drawing full of texts that ends early; the preloaded
# fault library (tests/fault/fault_shim.cpp) closes every window at the
# first report of the reading thread, and plays that thread's very end late,
# ending the process with status 86 if the application object is gone by
# then. Every run must exit by itself with status 0.
#
#   close_at_load_end.sh VIEWER_BIN SHIM_LIB [RUNS]
set -euo pipefail
(($# >= 2)) || { echo "usage: $0 VIEWER_BIN SHIM_LIB [RUNS]" >&2; exit 2; }
viewer=$1
shim=$2
runs=${3:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
mkdir "$work/app"
cp "$viewer" "$work/app/viewer"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config HOME=$work
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

# Texts in many styles, each naming a font of its own, so the reading thread
# holds many fonts (and Qt much data for it); no end of section nor EOF
# marker: "truncated".
drawing=$work/texts.dxf
{
    printf '0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n'
    for s in $(seq 1 300); do
        printf '0\nSTYLE\n2\nS%d\n3\nfamily%d.ttf\n' "$s" "$s"
    done
    printf '0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n'
    for i in $(seq 1 600); do
        printf '0\nTEXT\n8\n0\n7\nS%d\n10\n%d\n20\n%d\n40\n2.5\n1\nText number %d\n' \
            $((i % 300 + 1)) "$i" "$i" "$i"
    done
} >"$drawing"

crashes=0
for ((i = 1; i <= runs; ++i)); do
    status=0
    LD_PRELOAD=$shim FAULT_CLOSE_ON_REPORT=1 FAULT_LATE_THREAD_END=1 timeout -s KILL 10 "$work/app/viewer" "$drawing" \
        >"$work/out" 2>&1 || status=$?
    if ((status != 0)); then
        crashes=$((crashes + 1))
        echo "run $i: exit status $status" >&2
        tail -n 5 "$work/out" >&2
    fi
done
if ((crashes > 0)); then
    echo "FAIL: $crashes of $runs runs did not end cleanly" >&2
    exit 1
fi
echo "ok: $runs runs closed as the read ended"
