#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite headless.
# With --deep, then also the sanitizers, the fuzzers, the event storm and the
# fault cases (scripts/deep.sh).
set -euo pipefail
cd "$(dirname "$0")"
deep=0
case "${1:-}" in
  --deep) deep=1 ;;
  "") ;;
  *) echo "usage: $0 [--deep]" >&2; exit 2 ;;
esac
VIEWER_WERROR=ON scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# Qt wants a private runtime directory; a fresh machine's root session has none.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$(mktemp -d)"
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
ctest --test-dir build --output-on-failure -j"$(nproc)"
((deep)) || exit 0
scripts/deep.sh
