#!/bin/sh
# Redraws the two pictures that are checked in from our own builds:
#   docs/retrace.png  the README's screenshot: frame 1450 of a headless run,
#                     the 320 x 400 picture at 4:3 (800 x 600)
#   dist/retrace.png  the icon: the logo picture on black, 256 x 256
#
#   tools/make_pictures.sh [--check] [BUILD_DIR]     (default: build)
# --check draws them aside and only compares: exit 1 if a checked-in picture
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
if $check; then out=$work/drawn; mkdir -p "$out/docs" "$out/dist"; else out=$top; fi

# The frames do not depend on the sound card, so the quicker silent run is used.
"$build/retrace" --no-sound --frames "$frame" --png "$work/frames" > /dev/null
# 320 x 400 to 4:3: every pixel five times across and three times down (as
# the video recorder does), then halved with a box filter.
# shellcheck disable=SC2086
convert "$work/frames/frame-$(printf %06d "$frame").png" -filter point -resize 500%x300% \
    -filter Box -resize 50% $no_dates "$out/docs/retrace.png"

# The logo's letters, trimmed of their transparent border, centred on black.
# shellcheck disable=SC2086
convert "$top/assets/logo.tga" -trim +repage -background black -gravity center \
    -resize 240x240 -extent 256x256 $no_dates "$out/dist/retrace.png"
if $check; then
    stale=
    for p in docs/retrace.png dist/retrace.png; do
        cmp -s "$out/$p" "$top/$p" || stale="$stale $p"
    done
    if [ -n "$stale" ]; then
        echo "make_pictures: not what the program draws today:$stale (run tools/make_pictures.sh and commit them)" >&2
        exit 1
    fi
    echo "docs/retrace.png and dist/retrace.png are up to date" >&2
else
    echo "wrote docs/retrace.png and dist/retrace.png" >&2
fi
