#!/bin/bash
# The bash completion offers what the programs take: every option of
# `retrace --help` (and no other), every option of `retrace-dos --help`,
# the scaling names of --scale, "-" for --wav and folders for --png.
#   completion_test.sh RETRACE RETRACE_DOS COMPLETION BASH_COMPLETION
set -euo pipefail
retrace=$1
retrace_dos=$2
completion=$3
framework=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/retrace-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0

# What the completion offers for the command line LINE (completing its last
# word), one word a line, sorted.
offered() {
    (cd "$work" && bash -c '
        source "$1" && source "$2"
        read -ra COMP_WORDS <<< "$3"
        [[ $3 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$3
        COMP_POINT=${#COMP_LINE}
        $(complete -p "${COMP_WORDS[0]}" | sed -n "s/.*-F \([^ ]*\).*/\1/p") "${COMP_WORDS[0]}" \
            "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$framework" "$completion" "$1") | sed '/^$/d' | sort -u
}
expect() {
    local line=$1 want
    want=$(printf '%s\n' "${@:2}" | sort -u)
    local got
    got=$(offered "$line")
    if [ "$got" != "$want" ]; then
        echo "FAIL: for '$line' the completion offers [$(echo $got)], not [$(echo $want)]"
        fail=1
    fi
}
options_of() { "$1" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]*//' | grep -vx -- '--\?' | sort -u; }

mkdir "$work/frames" && touch "$work/a.wav" "$work/b.mp4" "$work/c.txt"
# shellcheck disable=SC2046
expect "retrace -" $(options_of "$retrace" | grep -v '^-h$')
# shellcheck disable=SC2046
expect "retrace-dos -" $(options_of "$retrace_dos" | grep -v '^-h$')
# shellcheck disable=SC2046
expect "retrace --scale " $("$retrace" --help | grep -oE -- '--scale=[a-z|]+' | cut -d= -f2 | tr '|' ' ')
expect "retrace --wav " - a.wav frames
expect "retrace --record " b.mp4 frames
expect "retrace --png " frames
expect "retrace /ni -" ""
[ $fail -eq 0 ] && echo "PASS: retrace and retrace-dos complete their options and values"
exit $fail
