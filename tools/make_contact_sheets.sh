#!/bin/sh
# Redraws the contact sheets in docs/: frames of a headless run at 4:3, each
# labelled with its frame number, to judge the fonts, the pages and the
# scroll text's script by eye.
#   docs/contact-pages.png     every page of the text writer, just swept in
#   docs/contact-stops.png     every stop of the scroller
#   docs/contact-fades.png     every change of the scroller's colours
#   docs/contact-reversal.png  both turns of the scroller's direction
#
#   tools/make_contact_sheets.sh [BUILD_DIR]     (default: build)
# Needs a built contact_frames (tools/dev build) and ImageMagick's convert
# and montage, and the DejaVu fonts. The frames are chosen by tools/contact_frames.cpp.
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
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

"$build/contact_frames" "$work/frames"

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
    [ $# -gt 0 ] || { echo "make_contact_sheets: no frames for $sheet" >&2; exit 1; }
    columns=2
    [ "$sheet" = reversal ] && columns=5
    [ "$sheet" = fades ] && columns=3
    # shellcheck disable=SC2086
    montage "$@" -tile "${columns}x" -geometry +6+6 -background '#202020' -fill '#e0e0e0' \
        -font "$font" -pointsize 16 -colors 256 $no_dates "PNG8:$top/docs/contact-$sheet.png"
    echo "wrote docs/contact-$sheet.png" >&2
done
