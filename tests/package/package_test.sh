#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from the install rules,
# holding what a desktop needs, depending on Debian's package names, and
# starting once unpacked.
#
#   package_test.sh build    BUILD_DIR DEB_DIR   builds the package into DEB_DIR
#   package_test.sh contents DEB_DIR             files, modes, control fields, desktop entry
#   package_test.sh starts   DEB_DIR             the unpacked program comes up
#   package_test.sh lintian  DEB_DIR             no error or warning from lintian
#   package_test.sh thumbnails DEB_DIR DRAWING...  the thumbnailer's command previews each drawing
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

the_deb() {
    local debs=("$1"/dxf-viewer_*.deb)
    [[ -f ${debs[0]} ]] || fail "no package in $1 (the package.build test makes it)"
    ((${#debs[@]} == 1)) || fail "more than one package in $1: ${debs[*]}"
    echo "${debs[0]}"
}

build() {
    local build_dir=$1 deb_dir=$2
    rm -rf "$deb_dir"
    mkdir -p "$deb_dir"
    cpack --config "$build_dir/CPackConfig.cmake" -B "$deb_dir/cpack" >"$deb_dir/cpack.log" 2>&1 \
        || { cat "$deb_dir/cpack.log" >&2; fail "cpack could not build the package"; }
    mv "$deb_dir"/cpack/*.deb "$deb_dir"/
    rm -rf "$deb_dir/cpack"
    echo "built $(the_deb "$deb_dir")"
}

contents() {
    local deb work listing
    deb=$(the_deb "$1")
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN

    # Every file with its mode and owner; directories are dpkg's business.
    listing=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort)
    local expected
    expected=$(sort <<'LIST'
-rwxr-xr-x root/root ./usr/bin/viewer
-rw-r--r-- root/root ./usr/share/applications/dxf-viewer.desktop
-rw-r--r-- root/root ./usr/share/thumbnailers/dxf-viewer.thumbnailer
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/dxf-viewer.svg
-rw-r--r-- root/root ./usr/share/doc/dxf-viewer/README.md
-rw-r--r-- root/root ./usr/share/doc/dxf-viewer/copyright
-rw-r--r-- root/root ./usr/share/doc/dxf-viewer/changelog.gz
-rw-r--r-- root/root ./usr/share/man/man1/viewer.1.gz
LIST
)
    if [[ $listing != "$expected" ]]; then
        diff <(echo "$expected") <(echo "$listing") >&2 || true
        fail "package files differ from the expected list (< expected, > packaged)"
    fi

    [[ $(dpkg-deb -f "$deb" Package) == dxf-viewer ]] || fail "package name"
    [[ $(dpkg-deb -f "$deb" Section) == graphics ]] || fail "section"
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    # Debian's names for the libraries the program links, not file names.
    for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
        [[ ", $depends," == *", $lib ("* ]] || fail "Depends lacks $lib with a version: $depends"
    done
    local name
    for name in $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/ //g'); do
        dpkg-query -W -f='${Package}\n' "$name" >/dev/null 2>&1 \
            || fail "Depends names $name, which is no package this Debian system knows"
    done

    dpkg-deb -x "$deb" "$work/root"
    local desktop=$work/root/usr/share/applications/dxf-viewer.desktop
    grep -qx 'Exec=viewer %f' "$desktop" || fail "desktop entry does not start viewer with the file"
    grep -qx 'Icon=dxf-viewer' "$desktop" || fail "desktop entry does not name the packaged icon"
    grep -qx 'Type=Application' "$desktop" || fail "desktop entry is no application"
    local mime
    mime=$(sed -n 's/^MimeType=//p' "$desktop")
    for type in image/vnd.dxf application/dxf image/x-dxf image/vnd.dwg application/acad image/x-dwg; do
        [[ ";$mime" == *";$type;"* ]] || fail "desktop entry lacks the MIME type $type: $mime"
    done
    # The thumbnailer previews what the program opens.
    local thumb=$work/root/usr/share/thumbnailers/dxf-viewer.thumbnailer
    [[ $(sed -n 's/^MimeType=//p' "$thumb") == "$mime" ]] \
        || fail "the thumbnailer's MIME types differ from the desktop entry's"
    grep -q '<svg' "$work/root/usr/share/icons/hicolor/scalable/apps/dxf-viewer.svg" \
        || fail "the icon is no SVG"
    gzip -t "$work/root/usr/share/man/man1/viewer.1.gz" "$work/root/usr/share/doc/dxf-viewer/changelog.gz" \
        || fail "a compressed document is broken"
    zcat "$work/root/usr/share/doc/dxf-viewer/changelog.gz" | head -n 1 \
        | grep -Eq '^dxf-viewer \([0-9][^)]*\) unstable; urgency=' || fail "changelog does not start with an entry"
    echo "package contents: ok"
}

starts() {
    local deb work pid ini i
    deb=$(the_deb "$1")
    work=$(mktemp -d)
    pid=
    trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' RETURN
    dpkg-deb -x "$deb" "$work/root"
    ini=$work/root/usr/bin/viewer.ini
    mkdir -m 700 "$work/runtime"

    # The unpacked program, with the system's libraries only; the settings
    # it writes at start-up show that it got through its start.
    (cd "$work" && exec env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
        XDG_CONFIG_HOME="$work/config" "$work/root/usr/bin/viewer") >"$work/log" 2>&1 &
    pid=$!
    for ((i = 0; i < 100; i++)); do
        [[ -f $ini ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [[ ! -f $ini ]]; then
        sed 's/^/  viewer: /' "$work/log" >&2
        kill -0 "$pid" 2>/dev/null && fail "the installed program wrote no settings within 10 s"
        fail "the installed program ended before it came up"
    fi
    kill -0 "$pid" 2>/dev/null || { sed 's/^/  viewer: /' "$work/log" >&2; fail "the installed program ended after start-up"; }
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    echo "installed program starts: ok"
}

# The command a file manager runs, taken from the packaged thumbnailer entry
# with its %i, %o and %s filled in as a file manager fills them: a PNG of the
# asked size for each drawing, without a display.
thumbnails() {
    local deb work exec drawing out i=0
    deb=$(the_deb "$1")
    shift
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    dpkg-deb -x "$deb" "$work/root"
    exec=$(sed -n 's/^Exec=//p' "$work/root/usr/share/thumbnailers/dxf-viewer.thumbnailer")
    [[ $exec == "viewer "* ]] || fail "the thumbnailer does not run viewer: $exec"
    mkdir -m 700 "$work/runtime"
    for drawing in "$@"; do
        out=$work/thumb$((i++)).png
        local -a argv=()
        read -r -a argv <<<"$exec"
        argv[0]=$work/root/usr/bin/viewer
        local k
        for k in "${!argv[@]}"; do
            argv[k]=${argv[k]//%s/128}
            argv[k]=${argv[k]//%o/$out}
            argv[k]=${argv[k]//%i/$drawing}
        done
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LD_LIBRARY_PATH \
            XDG_RUNTIME_DIR="$work/runtime" "${argv[@]}" >"$work/log" 2>&1 \
            || { sed 's/^/  viewer: /' "$work/log" >&2; fail "the thumbnailer failed on $drawing"; }
        file "$out" | grep -q 'PNG image data, 128 x 128' \
            || fail "the thumbnail of $drawing is no 128 x 128 PNG: $(file "$out")"
    done
    echo "thumbnails: ok"
}

# lintian refuses to be trusted as root; it reads the package as nobody.
lint() {
    local deb work out
    deb=$(the_deb "$1")
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    cp "$deb" "$work/"
    chown -R nobody:nogroup "$work"
    local as_user=()
    (($(id -u) == 0)) && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    out=$(cd "$work" && HOME=$work TMPDIR=$work "${as_user[@]}" lintian --info --pedantic "$work/$(basename "$deb")" 2>&1) || true
    echo "$out"
    if grep -Eq '^[EW]: ' <<<"$out"; then
        fail "lintian reports errors or warnings"
    fi
    echo "lintian: no errors or warnings"
}

case ${1:-} in
    build) (($# == 3)) && build "$2" "$3" ;;
    contents) (($# == 2)) && contents "$2" ;;
    starts) (($# == 2)) && starts "$2" ;;
    lintian) (($# == 2)) && lint "$2" ;;
    thumbnails) (($# >= 3)) && thumbnails "${@:2}" ;;
    *) echo "usage: $0 build BUILD_DIR DEB_DIR | contents|starts|lintian DEB_DIR | thumbnails DEB_DIR DRAWING..." >&2; exit 2 ;;
esac
