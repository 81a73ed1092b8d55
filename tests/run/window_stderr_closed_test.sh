#!/bin/sh
# The window started with stderr closed (retrace 2>&-), with a line to say
# at the start (no audio device): the line must not go into the X server's
# connection, which would hang the window for good. SIGTERM then ends the
# run through the program's shutdown, as on any run.
set -u
retrace=$1
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export ASAN_OPTIONS
exec timeout 100 xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  SDL_AUDIODRIVER=no-such-driver "$1" 2>&- & pid=$!
  win=$(timeout 30 xdotool search --sync --onlyvisible --name "^retrace\$" | head -n 1)
  [ -n "$win" ] || { echo "no window appeared"; kill -9 $pid; exit 1; }
  sleep 1
  kill -TERM $pid
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "the window hangs after SIGTERM"; kill -9 $pid; exit 1; fi
  wait $pid; code=$?
  [ $code -eq 0 ] || { echo "after SIGTERM retrace exited with $code"; exit 1; }
  echo "ended with exit code 0"
' sh "$retrace"
