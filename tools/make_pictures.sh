#!/bin/sh
# Redraws the pictures that are checked in from our own builds:
#   docs/retrace.png  the README's screenshot: frame 1450 of a headless run,
#                     the 320 x 400 picture at 4:3 (800 x 600)
#   docs/making-your-own.png  frame 1000 of the test set (tests/maker/set)
#                     played with --assets, likewise
# (The icons are drawn by tools/make_icon.py.)
#
#   tools/make_pictures.sh [--check] [BUILD_DIR]     (default: build)
# --check draws it aside and only compares: exit 1 if the checked-in picture
# is not what the program draws today.
# Needs a built retrace and ImageMagick's convert. The PNGs carry no dates,
# so the same frame gives the same file.
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
check=false
if [ "${1:-}" = --check ]; then check=true; shift; fi
build=${1:-$top/build}
frame=1450
command -v convert > /dev/null || { echo "make_pictures: needs ImageMagick (convert)" >&2; exit 2; }
[ -x "$build/retrace" ] || { echo "make_pictures: no $build/retrace (tools/dev build)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/retrace-pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
no_dates="-strip -define png:exclude-chunks=date,time"
if $check; then out=$work/drawn; mkdir -p "$out/docs"; else out=$top; fi

# The frames do not depend on the sound card, so the quicker silent run is used.
"$build/retrace" --no-sound --frames "$frame" --png "$work/frames" > /dev/null
# 320 x 400 to 4:3: every pixel five times across and three times down (as
# the video recorder does), then halved with a box filter.
# shellcheck disable=SC2086
convert "$work/frames/frame-$(printf %06d "$frame").png" -filter point -resize 500%x300% \
    -filter Box -resize 50% $no_dates "$out/docs/retrace.png"
"$build/retrace" --no-sound --frames 1000 --assets "$top/tests/maker/set" --png "$work/set" > /dev/null
# shellcheck disable=SC2086
convert "$work/set/frame-001000.png" -filter point -resize 500%x300% \
    -filter Box -resize 50% $no_dates "$out/docs/making-your-own.png"

if $check; then
    stale=
    for p in docs/retrace.png docs/making-your-own.png; do
        cmp -s "$out/$p" "$top/$p" || stale="$stale $p"
    done
    if [ -n "$stale" ]; then
        echo "make_pictures: not what the program draws today:$stale (run tools/make_pictures.sh and commit them)" >&2
        exit 1
    fi
    echo "docs/retrace.png and docs/making-your-own.png are up to date" >&2
else
    echo "wrote docs/retrace.png and docs/making-your-own.png" >&2
fi
