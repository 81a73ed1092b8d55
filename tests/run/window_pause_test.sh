#!/bin/sh
# Pause and resume in the window, heard through SDL's disk audio driver: the
# sound fades out and in around the pause (no click at either edge) and goes
# on exactly where it stopped (no jump): the samples on either side are the
# card's own, as a headless run gives them, with only the fades between.
set -u
retrace=$1
dir=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export ASAN_OPTIONS
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$dir/display")
export DISPLAY

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/heard.raw" "$retrace" 2>"$dir/stderr" & pid=$!
win=$(timeout 30 xdotool search --sync --onlyvisible --name "^retrace\$" | head -n 1)
[ -n "$win" ] || { echo "no window appeared"; kill $pid; exit 1; }
sleep 2
xdotool key --window "$win" p
sleep 1.5
xdotool key --window "$win" p
sleep 1.5
kill -INT $pid
wait $pid || { echo "the run failed:"; cat "$dir/stderr"; exit 1; }
"$retrace" --frames 700 --wav "$dir/card.wav" || exit 1

python3 - "$dir/heard.raw" "$dir/card.wav" <<'PY'
import struct, sys
heard = open(sys.argv[1], "rb").read()
heard = struct.unpack("<%dh" % (len(heard) // 2), heard)[0::2]
card = open(sys.argv[2], "rb").read()[44:]
card_bytes = struct.pack("<%dh" % (len(card) // 4), *struct.unpack("<%dh" % (len(card) // 2), card)[0::2])
rate = 49716

# Silences longer than half a second after the start: the pause.
gaps, start = [], None
for i, v in enumerate(heard):
    if v == 0 and start is None:
        start = i
    elif v != 0 and start is not None:
        if i - start > rate // 2 and start > 0:
            gaps.append((start, i))
        start = None
if len(gaps) != 1:
    sys.exit("expected one pause in what was heard, found %d" % len(gaps))
a, b = gaps[0]
edge = max(abs(v) for v in heard[a - 4:a] + heard[b:b + 4])
fail = False
if edge > 64:
    print("a click at the pause: %d next to the silence" % edge)
    fail = True

def where(i):
    """Where the 100 samples heard from i are in the card's own output."""
    at = card_bytes.find(struct.pack("<100h", *heard[i:i + 100]))
    return at // 2 if at >= 0 and at % 2 == 0 else None

# Just outside the two fades (5 ms, 249 samples, each).
before, after = where(a - 400), where(b + 300)
if before is None or after is None:
    print("the sound around the pause is not the card's own (%s, %s)" % (before, after))
    sys.exit(1)
# What the card played between the two places, less what was heard
# (without the silence): the samples the two fades took down to zero.
lost = (after - before) - ((b + 300) - (a - 400) - (b - a))
if not 0 <= lost <= 2 * 250:
    print("the sound jumped by %d samples across the pause" % lost)
    fail = True
if not fail:
    print("pause: faded out and in (edge %d), went on where it stopped (%d samples under the fades)" % (edge, lost))
sys.exit(1 if fail else 0)
PY
