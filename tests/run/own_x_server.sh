# Sourced by the window tests (after $dir is made): an X server of our own,
# on a display number it picks itself. Leaves its process id in $xvfb and
# DISPLAY set and exported; ends the test when the server does not start.
# $xvfb_args (optional) go to the server, its messages to $xvfb_log
# (default: none kept).
exec 3>"$dir/display"
# shellcheck disable=SC2086 # the arguments are words
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp ${xvfb_args:-} >"${xvfb_log:-/dev/null}" 2>&1 & xvfb=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "Xvfb did not start"; kill $xvfb 2>/dev/null; exit 1; }
DISPLAY=:$(cat "$dir/display")
export DISPLAY

# wait_for_window PID: waits for retrace's window (run as PID) to appear and
# leaves its id in $win; if none appears, stops PID and the X server and ends
# the test.
wait_for_window() {
  win=$(timeout 30 xdotool search --sync --onlyvisible --name "^retrace\$" | head -n 1)
  [ -n "$win" ] && return 0
  echo "no window appeared"
  kill "$1" $xvfb 2>/dev/null
  exit 1
}
