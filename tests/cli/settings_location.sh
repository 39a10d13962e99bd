#!/usr/bin/env bash
# The settings file lands beside the executable however the program was
# started: by a full path, by a relative path with a directory, or found
# through PATH (where the working directory must stay untouched).
set -euo pipefail
viewer="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/bin" "$work/elsewhere"
cp "$viewer" "$work/app/bin/viewer"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"

# The program writes its settings right after reading them at start-up; it is
# then stopped from outside, which skips the write at close.
start() { timeout -s TERM 3 "$@" >/dev/null 2>&1 || true; }

fail() { echo "FAIL: $*"; ls -laR "$work"; exit 1; }

(cd "$work/elsewhere" && PATH="$work/app/bin:$PATH" start viewer)
[[ -f "$work/app/bin/viewer.ini" ]] || fail "found through PATH: no settings beside the executable"
[[ ! -e "$work/elsewhere/viewer.ini" ]] || fail "found through PATH: settings written into the working directory"
rm "$work/app/bin/viewer.ini"

(cd "$work/app" && start ./bin/viewer)
[[ -f "$work/app/bin/viewer.ini" ]] || fail "relative path: no settings beside the executable"
[[ "$(od -An -tx1 "$work/app/bin/viewer.ini" | tr -d ' \n')" == "efbbbf" ]] || fail "first start: file should hold only the byte-order mark"
rm "$work/app/bin/viewer.ini"

start "$work/app/bin/viewer"
[[ -f "$work/app/bin/viewer.ini" ]] || fail "full path: no settings beside the executable"
echo "settings location: ok"
