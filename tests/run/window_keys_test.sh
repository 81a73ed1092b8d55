#!/bin/sh
# The window's own keys under a virtual X server: P pauses, F12 saves the
# frame on screen, the period steps one frame, F12 again, P resumes, minus
# turns the sound down. The title says paused and names the screenshot
# just saved, then the volume; the two screenshots are named in one line
# each, numbered, one frame apart, and byte for byte the frames a headless
# run writes but for a pHYs chunk that has viewers show them at 4:3 (the
# mode's pixels 5/3 as wide as tall: 3 pixels a unit across, 5 down).
set -u
retrace=$1
dir=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
SDL_AUDIODRIVER=dummy
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export SDL_AUDIODRIVER ASAN_OPTIONS
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

. "$(dirname "$0")/own_x_server.sh"

mkdir "$dir/shots"
(cd "$dir/shots" && exec "$retrace" 2>"$dir/stderr") & pid=$!
wait_for_window $pid
sleep 1.5
for key in p F12 period F12; do
  xdotool key --window "$win" $key
  sleep 0.5
done
title=$(xdotool getwindowname "$win")
xdotool key --window "$win" p
sleep 0.5
xdotool key --window "$win" minus
sleep 0.3
volume_title=$(xdotool getwindowname "$win")
kill -INT $pid
wait $pid || { echo "the run failed:"; cat "$dir/stderr"; exit 1; }

fail=0
case "$title" in *paused*"screenshot saved as $dir/shots/retrace-0002.png") ;;
  *) echo "the title while paused, after F12, is '$title'"; fail=1 ;; esac
case "$volume_title" in *"volume 90%"*) ;; *) echo "the title after minus is '$volume_title'"; fail=1 ;; esac
[ "$(wc -l <"$dir/stderr")" -eq 2 ] || { echo "not one line per screenshot:"; cat "$dir/stderr"; fail=1; }
first=$(sed -n 's/^retrace: screenshot of frame \([0-9]*\) saved as .*retrace-0001\.png$/\1/p' "$dir/stderr")
second=$(sed -n 's/^retrace: screenshot of frame \([0-9]*\) saved as .*retrace-0002\.png$/\1/p' "$dir/stderr")
if [ -z "$first" ] || [ -z "$second" ]; then
  echo "the lines do not name retrace-0001.png and retrace-0002.png:"; cat "$dir/stderr"; exit 1
fi
[ "$second" -eq $((first + 1)) ] || { echo "the step went from frame $first to $second"; fail=1; }
"$retrace" --frames "$second" --png "$dir/ref" 2>/dev/null || exit 1
for n in "$first" "$second"; do
  shot=$dir/shots/retrace-000$((n - first + 1)).png
  ref=$dir/ref/$(printf 'frame-%06d.png' "$n")
  python3 - "$shot" "$shot.plain" <<'PY' || { echo "$shot has no pHYs chunk of 3 by 5"; fail=1; }
import struct, sys
data, pos, out, phys = open(sys.argv[1], "rb").read(), 8, b"", None
out = data[:8]
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    chunk = data[pos:pos + 12 + length]
    if kind == b"pHYs":
        phys = struct.unpack(">IIB", chunk[8:17])
    else:
        out += chunk
    pos += 12 + length
open(sys.argv[2], "wb").write(out)
sys.exit(0 if phys == (3, 5, 0) else 1)
PY
  cmp -s "$shot.plain" "$ref" || { echo "$shot is not frame $n as --png writes it"; fail=1; }
done
[ $fail -eq 0 ] && echo "paused at frame $first, stepped to $second; both screenshots are those frames"
exit $fail
