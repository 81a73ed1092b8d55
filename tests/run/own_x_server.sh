# Sourced by the window tests (after $dir is made): an X server of our own,
# on a display number it picks itself. Leaves its process id in $xvfb and
# DISPLAY set and exported.
exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$dir/display")
export DISPLAY
