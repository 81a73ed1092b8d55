#!/bin/sh
# The window front end under a virtual X server. The intro starts and its
# window appears; keys other than the space bar leave it running; a press of
# the space bar through the X server ends the run, and retrace exits with the
# program's code 0. A second run is ended by SIGINT (Ctrl-C), the same way.
set -u
retrace=$1
SDL_AUDIODRIVER=dummy
# In a sanitizer build the X and D-Bus client libraries' own allocations at
# exit would count as leaks of ours.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export SDL_AUDIODRIVER ASAN_OPTIONS
exec timeout 100 xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  retrace=$1
  wait_window() {
    win=$(timeout 30 xdotool search --sync --onlyvisible --name "^retrace\$" | head -n 1)
    [ -n "$win" ] || { echo "no window appeared"; return 1; }
  }
  running() { kill -0 "$1" 2>/dev/null; }

  "$retrace" & pid=$!
  wait_window || { kill $pid; exit 1; }
  xdotool windowfocus --sync "$win"
  xdotool key a Left Escape Return
  sleep 1
  running $pid || { wait $pid; echo "other keys ended the run (exit $?)"; exit 1; }
  xdotool key space
  wait $pid; code=$?
  [ $code -eq 0 ] || { echo "after the space bar retrace exited with $code"; exit 1; }

  "$retrace" --scale=smooth & pid=$!
  wait_window || { kill $pid; exit 1; }
  sleep 1
  kill -INT $pid
  wait $pid; code=$?
  [ $code -eq 0 ] || { echo "after SIGINT retrace exited with $code"; exit 1; }
  echo "both runs ended with exit code 0"
' sh "$retrace"
