#!/bin/sh
# Redraws the contact sheets in docs/: frames of a headless run at 4:3, each
# labelled with its frame number, to judge the fonts, the pages and the
# scroll text's script by eye.
#   docs/contact-pages.png     every page of the text writer, just swept in
#   docs/contact-stops.png     every stop of the scroller
#   docs/contact-fades.png     every change of the scroller's colours
#   docs/contact-reversal.png  both turns of the scroller's direction
#
#   tools/make_contact_sheets.sh [--out DIR] [--frames N] [BUILD_DIR]
#     --out DIR    write the sheets into DIR instead of docs/
#     --frames N   end the run after frame N and draw only the sheets that
#                  have frames by then (a quick look, or a test)
#     BUILD_DIR    where contact_frames was built (default: build)
# Needs a built contact_frames (tools/dev build) and ImageMagick's convert
# and montage, and the DejaVu fonts. The frames are chosen by tools/contact_frames.cpp.
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/docs
frames=
while [ $# -gt 0 ]; do
    case $1 in
        --out) [ $# -ge 2 ] || { echo "make_contact_sheets: --out needs a folder" >&2; exit 2; }
               out=$2; shift 2 ;;
        --frames) [ $# -ge 2 ] || { echo "make_contact_sheets: --frames needs a number" >&2; exit 2; }
                  frames=$2; shift 2 ;;
        -h|--help) sed -n '2,/^set -eu/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "usage: make_contact_sheets.sh [--out DIR] [--frames N] [BUILD_DIR]" >&2; exit 2 ;;
        *) break ;;
    esac
done
[ $# -le 1 ] || { echo "usage: make_contact_sheets.sh [--out DIR] [--frames N] [BUILD_DIR]" >&2; exit 2; }
build=${1:-$top/build}
[ -d "$out" ] || { echo "make_contact_sheets: no folder $out" >&2; exit 2; }
for tool in convert montage; do
    command -v $tool > /dev/null || { echo "make_contact_sheets: needs ImageMagick ($tool)" >&2; exit 2; }
done
[ -x "$build/contact_frames" ] || { echo "make_contact_sheets: no $build/contact_frames (tools/dev build)" >&2; exit 2; }

# The labels' font, from fonts-dejavu-core.
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$font" ] || { echo "make_contact_sheets: needs $font (fonts-dejavu-core)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/retrace-contact.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
no_dates="-strip -define png:exclude-chunks=date,time"

"$build/contact_frames" ${frames:+--frames "$frames"} "$work/frames"

for sheet in pages stops fades reversal; do
    mkdir -p "$work/$sheet"
    set --
    while read -r name frame label; do
        [ "$name" = "$sheet" ] || continue
        file=$(printf 'frame-%06d.png' "$frame")
        # 320 x 400 to 4:3: every pixel five times across and three times
        # down (as the video recorder does), then a box filter down to
        # 640 x 480.
        convert "$work/frames/$file" -filter point -resize 500%x300% -filter Box -resize 640x480! \
            "$work/$sheet/$file"
        set -- "$@" -label "$label (frame $frame)" "$work/$sheet/$file"
    done < "$work/frames/frames.txt"
    if [ $# -eq 0 ]; then
        [ -n "$frames" ] || { echo "make_contact_sheets: no frames for $sheet" >&2; exit 1; }
        echo "make_contact_sheets: no frames for $sheet in the first $frames" >&2
        continue
    fi
    columns=2
    [ "$sheet" = reversal ] && columns=5
    [ "$sheet" = fades ] && columns=3
    # shellcheck disable=SC2086
    montage "$@" -tile "${columns}x" -geometry +6+6 -background '#202020' -fill '#e0e0e0' \
        -font "$font" -pointsize 16 -colors 256 $no_dates "PNG8:$out/contact-$sheet.png"
    echo "wrote $out/contact-$sheet.png" >&2
done
