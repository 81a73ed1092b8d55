#!/usr/bin/env bash
# A fuzz campaign against the music kit, and the coverage its corpus reaches.
#   tools/fuzz_kit.sh [SECONDS [WORKERS]]   (default 600 s, 4 workers)
# Builds music_kit_fuzzer (libFuzzer, ASan + UBSan, clang) in build-fuzz/,
# runs it in fork mode on build-fuzz/kit-corpus (seeded with the seed
# modules), then replays the corpus through a build with source-based
# coverage and prints the kit's line, region and branch coverage.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
workers=${2:-4}
build=${RETRACE_FUZZ_BUILD_DIR:-$top/build-fuzz}
corpus=$build/kit-corpus

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRETRACE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target music_kit_fuzzer music_kit_fuzz_smoke
mkdir -p "$corpus" "$build/kit-seeds"
"$build/music_kit_fuzz_smoke" --write-seeds "$build/kit-seeds"

echo "fuzzing for $seconds s with $workers workers..." >&2
"$build/music_kit_fuzzer" -fork="$workers" -max_len=40000 -max_total_time="$seconds" \
  -print_final_stats=1 "$corpus" "$build/kit-seeds" 2>"$build/kit-fuzz.log" || {
  tail -30 "$build/kit-fuzz.log" >&2
  echo "the fuzzer stopped on a fault; the input is in $(pwd)" >&2
  exit 1
}
grep -E '^#[0-9]+' "$build/kit-fuzz.log" | tail -1 | sed 's/^/last report: /'
grep -E 'stat::number_of_executed_units' "$build/kit-fuzz.log" | tail -1 || true

# The corpus once more, through a coverage build of the same sources (no
# sanitizers: their checks would count as branches never taken).
kit=("$top"/src/program/music/kit/{detect,hsc_player,opl,song}.cpp)
clang++ -std=c++20 -O1 -I"$top/src" -fsanitize=fuzzer -fprofile-instr-generate -fcoverage-mapping \
  "$top/tests/music/fuzz/kit_fuzzer.cc" "${kit[@]}" -o "$build/music_kit_coverage"
LLVM_PROFILE_FILE="$build/kit.profraw" "$build/music_kit_coverage" -runs=0 "$corpus" "$build/kit-seeds" \
  2>/dev/null
llvm-profdata merge -sparse "$build/kit.profraw" -o "$build/kit.profdata"
llvm-cov report "$build/music_kit_coverage" -instr-profile="$build/kit.profdata" "${kit[@]}"
