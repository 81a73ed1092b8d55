#!/bin/sh
# The window's own keys under a virtual X server: P pauses, F12 saves the
# frame on screen, the period steps one frame, F12 again, P resumes, minus
# turns the sound down. The title says paused, then the volume; the two
# screenshots are named in one line each, numbered, indexed like --png, one
# frame apart, and byte for byte the frames a headless run writes.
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
case "$title" in *paused*) ;; *) echo "the title while paused is '$title'"; fail=1 ;; esac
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
  cmp -s "$shot" "$ref" || { echo "$shot is not frame $n as --png writes it"; fail=1; }
done
[ $fail -eq 0 ] && echo "paused at frame $first, stepped to $second; both screenshots are those frames"
exit $fail
