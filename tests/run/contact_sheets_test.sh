#!/bin/sh
# tools/make_contact_sheets.sh over the first frames of a run: the sheets it
# draws must show the intro, not black frames. A frame of the intro has the
# logo, the coloured text lines and the rainbow lines; the sheet's own
# background and labels are grey. So a sheet whose frames are black has no
# saturated pixel at all, and one with real frames has many.
set -u
build=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

sh "$(dirname "$0")/../../tools/make_contact_sheets.sh" --out "$dir" --frames 4000 "$build" 2>"$dir/stderr" ||
    { echo "make_contact_sheets failed:"; cat "$dir/stderr"; exit 1; }
status=0
for sheet in pages stops fades; do
    file=$dir/contact-$sheet.png
    [ -f "$file" ] || { echo "no contact-$sheet.png:"; cat "$dir/stderr"; status=1; continue; }
    # The share of pixels with an HSL saturation above 25 %.
    coloured=$(convert "$file" -colorspace HSL -channel G -separate +channel -threshold 25% -format '%[fx:mean]' info:)
    if awk -v c="$coloured" 'BEGIN { exit !(c >= 0.03) }'; then
        echo "contact-$sheet.png: $coloured of its pixels in colour"
    else
        echo "contact-$sheet.png shows no picture: only $coloured of its pixels in colour"
        status=1
    fi
done
exit $status
