#!/bin/sh
# retrace /ni with a display: the skip path prints its line and exits with 0
# without ever talking to the X server (no window, no SDL video, no OpenGL:
# the window is made at the intro's first frame). The X server's audit log
# names every client that connects by its process id; a run of the intro
# itself, the check on the check, shows up there.
set -u
retrace=$1
dir=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
SDL_AUDIODRIVER=dummy
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export SDL_AUDIODRIVER ASAN_OPTIONS
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
xvfb_args="-audit 4"
xvfb_log=$dir/audit

. "$(dirname "$0")/own_x_server.sh"

"$retrace" /ni >"$dir/out" 2>"$dir/err" & pid=$!
wait $pid; code=$?
[ $code -eq 0 ] || { echo "retrace /ni exited with $code:"; cat "$dir/err"; exit 1; }
grep -q "Intro skipped" "$dir/out" || { echo "retrace /ni printed:"; cat "$dir/out"; exit 1; }
[ ! -s "$dir/err" ] || { echo "retrace /ni said on stderr:"; cat "$dir/err"; exit 1; }
if grep "pid=$pid " "$dir/audit"; then
  echo "retrace /ni connected to the X server"
  exit 1
fi

"$retrace" 2>"$dir/err" & pid=$!
wait_for_window $pid
kill -INT $pid
wait $pid || { echo "the intro's run failed:"; cat "$dir/err"; exit 1; }
grep -q "pid=$pid " "$dir/audit" || { echo "the audit log shows no connection of the intro's window"; exit 1; }
echo "retrace /ni did not connect; the intro's window did"
