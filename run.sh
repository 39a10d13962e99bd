#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer.
set -euo pipefail
# A drawing named relative to where run.sh was called from.
if [[ $# -gt 0 && "$1" != /* ]]; then set -- "$PWD/$1" "${@:2}"; fi
cd "$(dirname "$0")"
scripts/setup.sh --target viewer
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run.sh: no display found (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session" >&2
  exit 1
fi
if [[ -n "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]] \
   && ! xwininfo -root >/dev/null 2>&1; then
  echo "run.sh: cannot reach the X display '$DISPLAY'" >&2
  exit 1
fi
exec build/viewer "$@"
