#!/bin/sh
# Whole-process timing of a headless run: 10,000 frames without sound, as
# `retrace --frames 10000 --no-sound`. 10,000 frames are 142.68 s of intro
# (359,200 dots a frame at 25.175 MHz); the goal is 100 times faster than
# that, 1.43 s or less.
#
#   sh bench/run_bench.sh [path/to/retrace] [runs] [frames]
set -eu
retrace=${1:-./retrace}
runs=${2:-5}
frames=${3:-10000}

if command -v hyperfine >/dev/null 2>&1; then
  exec hyperfine --warmup 1 --runs "$runs" "$retrace --frames $frames --no-sound"
fi

"$retrace" --frames "$frames" --no-sound  # warm-up
times=""
i=0
while [ "$i" -lt "$runs" ]; do
  start=$(date +%s%N)
  "$retrace" --frames "$frames" --no-sound
  end=$(date +%s%N)
  times="$times $(( (end - start) / 1000000 ))"
  i=$((i + 1))
done
echo "$times" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk -v frames="$frames" '
  { t[NR] = $1 }
  END {
    intro = frames * 359200 / 25175000
    median = t[int((NR + 1) / 2)]
    printf "retrace --frames %d --no-sound: %d runs, best %.3f s, median %.3f s, worst %.3f s\n",
           frames, NR, t[1] / 1000, median / 1000, t[NR] / 1000
    printf "%.1f s of intro: %.0fx faster than real time (median)\n", intro, intro * 1000 / median
  }'
