#!/bin/sh
# What the window shows under a virtual X server, drawn by retrace's own
# scaler (SDL's software renderer asked for: the window then scales the
# picture itself, drawing only what changed). Paused, the window is read
# back from the X server and must be, pixel for pixel, the frame the F12
# screenshot saved: with --scale=integer in 960 x 720 the picture is the
# frame at 640 x 400 (each pixel twice across) in the middle, black around.
# The frame on screen was drawn from many frames' changes, so a change the
# scaler missed shows here.
set -u
retrace=$1
dir=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
SDL_AUDIODRIVER=dummy
SDL_RENDER_DRIVER=software
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export SDL_AUDIODRIVER SDL_RENDER_DRIVER ASAN_OPTIONS
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

. "$(dirname "$0")/own_x_server.sh"

(cd "$dir" && exec "$retrace" --scale=integer 2>"$dir/stderr") & pid=$!
wait_for_window $pid
# Past the fade-in: the logo, the text and the scroller are on screen.
sleep 4
xdotool key --window "$win" p
sleep 0.5
xdotool key --window "$win" F12
sleep 0.5
import -window "$win" "$dir/window.png"
kill -INT $pid
wait $pid || { echo "the run failed:"; cat "$dir/stderr"; exit 1; }

[ -f "$dir/retrace-0001.png" ] || { echo "no screenshot:"; cat "$dir/stderr"; exit 1; }
size=$(identify -format '%wx%h' "$dir/window.png")
[ "$size" = 960x720 ] || { echo "the window is $size, not 960x720"; exit 1; }
# The frame as the window should show it, and the window's picture.
convert "$dir/retrace-0001.png" -sample 640x400! -background black -gravity center -extent 960x720 \
  -type TrueColor "$dir/expected.png"
differ=$(compare -metric AE "$dir/window.png" "$dir/expected.png" "$dir/diff.png" 2>&1)
if [ "$differ" != 0 ]; then
  echo "$differ pixels of the window differ from the frame on screen"
  exit 1
fi
lit=$(convert "$dir/window.png" -threshold 10% -format '%[fx:mean]' info:)
echo "the window shows the screenshot's frame, pixel for pixel (lit share $lit)"
