#!/bin/sh
# Pause and resume in the window, heard through SDL's disk audio driver: the
# output falls to silence at the pause and the sound fades in after it (no
# click at either edge), and it goes on exactly where it stopped (no jump):
# the samples on either side are the card's own, as a headless run gives
# them, with nothing of the card's skipped or repeated between.
set -u
retrace=$1
dir=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export ASAN_OPTIONS
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

. "$(dirname "$0")/own_x_server.sh"

# One try: a run paused and resumed, and what was heard judged.
attempt() {
rm -f "$dir/heard.raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/heard.raw" "$retrace" 2>"$dir/stderr" & pid=$!
wait_for_window $pid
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

# Places outside the fall to silence before the pause (at most about 800
# samples) and the 5 ms fade-in after it, as near to them as the card's own
# sound is found there.
near_before = [k for k in (1000, 1300, 1600, 2000, 2500, 3000) if where(a - k) is not None]
near_after = [k for k in (300, 450, 600, 1000, 1500) if where(b + k) is not None]
if not near_before or not near_after:
    print("the sound around the pause is not the card's own")
    sys.exit(1)
kb, ka = near_before[0], near_after[0]
before, after = where(a - kb), where(b + ka)
card = struct.unpack("<%dh" % (len(card_bytes) // 2), card_bytes)
# The last sample heard as the card made it before the pause, and the first
# one heard as the card made it after (the fade-in ends there).
last = a - kb
while heard[last + 1] == card[before + (last + 1 - (a - kb))]:
    last += 1
first = b + ka
while heard[first - 1] == card[after - (b + ka - (first - 1))]:
    first -= 1
fade = first - b  # the fade-in, heard from the end of the silence
# The card's samples between the two, less the fade's: none of its sound
# was skipped or played twice (a few fade-in samples round to zero).
lost = (after - (b + ka - first)) - (before + (last - (a - kb))) - 1 - fade
if not 0 <= lost <= 25:
    print("the sound jumped by %d samples across the pause" % lost)
    fail = True
if not fail:
    print("pause: no click (edge %d), went on where it stopped (%d samples under the fade-in)" % (edge, lost))
sys.exit(1 if fail else 0)
PY
}

# SDL's disk driver keeps its own loose time, and on a loaded machine its
# thread can starve, dropping or repeating sound far from the pause; a try
# so disturbed is made again. A click or jump of the pause itself shows in
# every try.
for try in 1 2 3; do
  attempt && exit 0
  echo "(try $try of 3 failed)"
done
exit 1
