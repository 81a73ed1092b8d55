#!/bin/sh
# Every C and C++ file of ours as .clang-format lays it out: lists the files
# that differ and fails, or says nothing. With --fix, formats them instead.
set -eu
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "check_format: clang-format is not installed (apt-get install clang-format)" >&2; exit 2; }
files=$(git ls-files 'src/*.cpp' 'src/*.h' 'src/*.c' 'tests/*.cpp' 'tests/*.h' 'tests/*.c' \
                     'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h')
if [ "${1:-}" = --fix ]; then
    # shellcheck disable=SC2086
    "$format" -i $files
    exit 0
fi
bad=0
for f in $files; do
    if ! "$format" --dry-run -Werror "$f" >/dev/null 2>&1; then
        echo "check_format: $f is not in the house style (tools/check_format.sh --fix)" >&2
        bad=1
    fi
done
exit $bad
