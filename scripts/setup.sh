#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs whatever is missing, then configures
# and builds into build/. Quick when everything is already there.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  g++ make cmake pkg-config
  qt6-base-dev                       # Qt 6 Widgets (and print support)
  qt6-svg-dev                        # SVG export
  qt6-image-formats-plugins          # raster images in TIFF (PNG, JPEG and BMP come with Qt)
  librsvg2-bin poppler-utils         # export tests: SVG and PDF rasterised to compare with the PNG
  libgtest-dev libbenchmark-dev      # test suite and benchmarks
  libdxflib-dev                      # the reader tests' oracle and the benchmarks' reference
  python3-ezdxf                      # DXF test drawings and the benchmark's large drawing
  fonts-ipafont-gothic               # glyphs for the Japanese status texts
  fonts-dejavu-core                  # the plain sans texts are drawn and measured in (text tests assume it)
  python3-matplotlib                 # ezdxf's drawing add-on: the second opinion on our pictures
  dpkg-dev file                      # the Debian package: dependencies from the linked libraries
  lintian                            # the Debian package: checked as Debian checks its own
  xvfb xauth openbox x11-utils wmctrl xdotool  # real-window tests: X server, window manager, window tools, X input
  clang-14 libclang-rt-14-dev llvm-14  # deep run: sanitizers, libFuzzer, symbolizer
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=()
  if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null; then SUDO=(sudo); else
      echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

BUILD="$ROOT/build"
# The suite (test.sh) asks for warnings as errors (VIEWER_WERROR=ON);
# starting the viewer (run.sh) does not. Once on, a build directory keeps it:
# switching back and forth would rebuild everything each time.
werror=()
[[ ${VIEWER_WERROR:-} == ON ]] && werror=(-DVIEWER_WERROR=ON)
if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release "${werror[@]}" >/dev/null
elif ((${#werror[@]})); then
  cmake -S "$ROOT" -B "$BUILD" "${werror[@]}" >/dev/null
fi
cmake --build "$BUILD" -j"$(nproc)" "$@"
