#!/bin/sh
# The X server goes away in the middle of a window run: retrace ends the
# intro through its shutdown, says so in one line, saves its capture and
# exits with the host's failure code 1 (not Xlib's own exit with its pages of
# complaint, and not a hang).
set -u
retrace=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
SDL_AUDIODRIVER=dummy
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export SDL_AUDIODRIVER ASAN_OPTIONS
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

. "$(dirname "$0")/own_x_server.sh"

(cd "$dir" && exec "$retrace" --dro capture.dro 2>"$dir/stderr") & pid=$!
wait_for_window $pid
sleep 1
kill $xvfb
wait $xvfb 2>/dev/null
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then
  echo "retrace still runs 10 s after its display went away"; kill -9 $pid; exit 1
fi
wait $pid; code=$?
fail=0
[ $code -eq 1 ] || { echo "exit code $code, not 1"; fail=1; }
[ "$(wc -l <"$dir/stderr")" -eq 1 ] || { echo "stderr is not one line:"; cat "$dir/stderr"; fail=1; }
grep -q "display was lost" "$dir/stderr" || { echo "stderr does not say the display was lost"; fail=1; }
[ "$(head -c 8 "$dir/capture.dro" 2>/dev/null)" = "DBRAWOPL" ] || { echo "no capture was saved"; fail=1; }
[ $fail -eq 0 ] && echo "the run ended through its shutdown with its capture saved"
exit $fail
