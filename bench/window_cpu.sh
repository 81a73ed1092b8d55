#!/bin/sh
# CPU time of the window front end against its yardsticks, as whole-process
# timings (user + system CPU seconds):
#   headless   the same stretch of intro headless, with sound, to a WAV
#   dummy      the window for SECONDS with SDL_VIDEODRIVER=dummy
#   xvfb       the window for SECONDS under Xvfb, SDL's software renderer
#   default    the same with the renderer SDL picks itself (OpenGL on
#              Mesa's llvmpipe there; the window finds that it draws on the
#              CPU and scales the picture itself, as with the software one)
#   dosbox     DOSBox running RETRACE.EXE for SECONDS under the same Xvfb
#              (output=surface)
#   side       the xvfb window and DOSBox at once, over the same SECONDS
#              under the same Xvfb, and the window's share of DOSBox's CPU:
#              both meet the same load from the rest of the machine, which
#              moves the columns above by a third from one run to the next
# Every run has SDL_AUDIODRIVER=dummy. The X server's own CPU time is shown
# beside the runs under Xvfb (for side, the two clients' together).
#
#   sh bench/window_cpu.sh [BUILD_DIR] [SECONDS] [RUNS] [retrace options...]
#   WINDOW_CPU_SIDE_ONLY=1 sh bench/window_cpu.sh ...   only the side column
set -eu
build=${1:-build}
seconds=${2:-60}
runs=${3:-3}
[ $# -ge 3 ] && shift 3 || shift $#
retrace=$build/retrace
exe=$build/dos/RETRACE.EXE
[ -x "$retrace" ] || { echo "window_cpu: no $retrace" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/window-cpu.XXXXXX")
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT INT TERM
SDL_AUDIODRIVER=dummy
unset SDL_RENDER_DRIVER
export SDL_AUDIODRIVER

# 70.086 frames a second: the frames the window shows in SECONDS.
frames=$(awk -v s="$seconds" 'BEGIN { printf "%d", s * 25175000 / 359200 }')

# CPU seconds of a pid (and its waited-for children) from /proc.
cpu_of() {
  awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15 + $16 + $17) / hz }' "/proc/$1/stat"
}

# Runs a command; prints its CPU seconds (user + system).
cpu() {
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" >"$work/out" 2>"$work/err" || true
  awk 'END { printf "%.2f", $1 + $2 }' "$work/time"
}

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(cat "$work/display")

cat > "$work/dosbox.conf" <<CONF
[sdl]
output=surface
autolock=false
[dosbox]
machine=svga_s3
[render]
aspect=true
scaler=normal2x
[cpu]
core=normal
cputype=386
cycles=fixed 12000
[sblaster]
sbtype=none
oplmode=opl2
[speaker]
pcspeaker=false
[autoexec]
mount c "$work/c"
c:
RETRACE
exit
CONF
mkdir "$work/c"
[ -f "$exe" ] && cp "$exe" "$work/c/RETRACE.EXE"

# Runs under Xvfb: the command's CPU and the X server's over the same time.
under_x() {
  x0=$(cpu_of "$xvfb")
  c=$(DISPLAY=$display cpu "$@")
  x1=$(cpu_of "$xvfb")
  printf '%s (X server %.2f)' "$c" "$(echo "$x1 $x0" | awk '{ print $1 - $2 }')"
}

# The window and DOSBox side by side: "WINDOW DOSBOX (X server X) RATIO".
side_by_side() {
  if [ ! -f "$work/c/RETRACE.EXE" ] || ! command -v dosbox >/dev/null; then
    printf '(no dosbox or RETRACE.EXE)'
    return
  fi
  x0=$(cpu_of "$xvfb")
  DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software /usr/bin/time -f '%U %S' -o "$work/side-w" \
    timeout -s INT "$seconds" "$retrace" "$@" >/dev/null 2>&1 &
  w=$!
  DISPLAY=$display /usr/bin/time -f '%U %S' -o "$work/side-b" \
    timeout -s TERM "$seconds" dosbox -conf "$work/dosbox.conf" >/dev/null 2>&1 &
  b=$!
  wait "$w" "$b" || true
  x1=$(cpu_of "$xvfb")
  awk -v x="$(echo "$x1 $x0" | awk '{ print $1 - $2 }')" '
    FNR == 1 { file++ } { t[file] = $1 + $2 }
    END { printf "%.2f %.2f (X server %.2f) %.3f", t[1], t[2], x, (t[2] > 0.1 ? t[1] / t[2] : 0) }' \
    "$work/side-w" "$work/side-b"
}

echo "$seconds s of intro ($frames frames), $runs runs each; CPU seconds"
i=0
while [ "$i" -lt "$runs" ]; do
  i=$((i + 1))
  if [ -n "${WINDOW_CPU_SIDE_ONLY:-}" ]; then
    echo "run $i: side $(side_by_side "$@")"
    continue
  fi
  h=$(cpu "$retrace" --frames "$frames" --wav "$work/h.wav" "$@")
  d=$(SDL_VIDEODRIVER=dummy cpu timeout -s INT "$seconds" "$retrace" "$@")
  x=$(SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software under_x timeout -s INT "$seconds" "$retrace" "$@")
  g=$(SDL_VIDEODRIVER=x11 under_x timeout -s INT "$seconds" "$retrace" "$@")
  if [ -f "$work/c/RETRACE.EXE" ] && command -v dosbox >/dev/null; then
    b=$(under_x timeout -s TERM "$seconds" dosbox -conf "$work/dosbox.conf")
    # DOSBox now and then gives up at once ("Can't init SDL"): once more, and
    # its reason if that fails too.
    case $b in 0.0[0-9]*)
      sleep 1
      b=$(under_x timeout -s TERM "$seconds" dosbox -conf "$work/dosbox.conf")
      case $b in 0.0[0-9]*) b="$b (DOSBox failed: $(grep -m 1 -i error "$work/out" "$work/err" | cut -d: -f2-))" ;; esac
      ;;
    esac
  else
    b="(no dosbox or RETRACE.EXE)"
  fi
  s=$(side_by_side "$@")
  echo "run $i: headless $h  dummy $d  xvfb $x  default $g  dosbox $b  side $s"
done
