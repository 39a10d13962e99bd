#!/usr/bin/env bash
# The settings file lands beside the executable however the program was
# started: by a full path, by a relative path with a directory, or found
# through PATH (where the working directory must stay untouched), also from a
# directory whose name is not valid UTF-8. Installed where its directory
# cannot be written, it keeps them in the user's configuration directory,
# unless a file beside it says otherwise (a portable install).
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

# The path's bytes as the system gave them: 0xFF is not UTF-8.
odd="$work/odd"$'\xff'"dir"
mkdir "$odd"
cp "$viewer" "$odd/viewer"
start "$odd/viewer"
[[ -f "$odd/viewer.ini" ]] || fail "directory name not valid UTF-8: no settings beside the executable"

# Installed: the program's directory takes no file for this user. Root may
# write anywhere, so these starts run as nobody.
as_user() {
  if ((EUID == 0)); then setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; else "$@"; fi
}
chmod 755 "$work"
mkdir -p "$work/inst/bin" "$work/inst/home" "$work/inst/run"
cp "$viewer" "$work/inst/bin/viewer"
if ((EUID == 0)); then chown nobody:nogroup "$work/inst/home" "$work/inst/run"; fi
chmod 700 "$work/inst/run"
chmod 555 "$work/inst/bin"
inst() {
  (cd "$work/inst" && HOME="$work/inst/home" XDG_RUNTIME_DIR="$work/inst/run" as_user \
    timeout -s TERM 3 env "$@" "$work/inst/bin/viewer" >/dev/null 2>&1 || true)
}
bom_only() { [[ "$(od -An -tx1 "$1" | tr -d ' \n')" == "efbbbf" ]]; }

inst XDG_CONFIG_HOME="$work/inst/home/cfg"
[[ -f "$work/inst/home/cfg/viewer.ini" ]] || fail "installed: no settings in \$XDG_CONFIG_HOME"
bom_only "$work/inst/home/cfg/viewer.ini" || fail "installed: settings in \$XDG_CONFIG_HOME not as a first start writes them"
[[ ! -e "$work/inst/bin/viewer.ini" ]] || fail "installed: settings written beside the executable"

inst -u XDG_CONFIG_HOME
[[ -f "$work/inst/home/.config/viewer.ini" ]] || fail "installed: no settings in ~/.config without \$XDG_CONFIG_HOME"

# Portable: a file beside the executable wins, and is rewritten where it is.
chmod 755 "$work/inst/bin"
printf '; by hand\n[Form]\nF1_W=400\n' >"$work/inst/bin/viewer.ini"
if ((EUID == 0)); then chown nobody:nogroup "$work/inst/bin/viewer.ini"; fi
chmod 555 "$work/inst/bin"
rm -rf "$work/inst/home/cfg"
inst XDG_CONFIG_HOME="$work/inst/home/cfg"
[[ "$(cat "$work/inst/bin/viewer.ini")" == $'\xEF\xBB\xBF[Form]\nF1_W=400' ]] \
  || fail "portable: the file beside the executable was not rewritten in place"
[[ ! -e "$work/inst/home/cfg/viewer.ini" ]] || fail "portable: settings written to the configuration directory"
chmod 755 "$work/inst/bin"
echo "settings location: ok"
