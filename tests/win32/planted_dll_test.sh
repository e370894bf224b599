#!/usr/bin/env bash
# A winmm.dll left beside the game (in Downloads, say) is not loaded: the game takes winmm from
# System32 alone. Each program starts from a folder of its own with the planted copy beside it
# (planted_winmm.cpp), which leaves a mark in that folder when it is loaded. A program that
# imports winmm, as the game once did, loads it: so the test can tell.
#
# Left to itself Wine takes its builtin winmm whatever file lies where; told to take a native
# one first (winmm=n,b), it takes the first it finds, in the program's folder before System32,
# as Windows does.
#
#   planted_dll_test.sh WITH_WINE PLANTED.dll IMPORTER.exe PROGRAM.exe
#
# On an X server (with-xvfb.sh): the game gets as far as its window, past the point where it
# loads winmm. EXPECTED_TITLE is the game's window title.
set -uo pipefail
with_wine=$1
planted=$2
importer=$3
program=$4
title=${EXPECTED_TITLE:-Сдвигуша by Drovnik}
# shellcheck source=../../testkit/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/check.sh"
export WINE_DLL_OVERRIDES="winmm=n,b"

tmp=$(mktemp -d)
runner=
cleanup() {
    # with-wine.sh, stopped, ends what ran in its prefix.
    if [[ -n "$runner" ]]; then
        kill "$runner" 2>/dev/null
        wait "$runner" 2>/dev/null
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

ended() {
    local state
    state=$(awk '/^State:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
    [[ -z "$state" || "$state" == Z ]]
}
window_shown() {
    local candidate
    for candidate in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        [[ "$(xdotool getwindowname "$candidate" 2>/dev/null)" == "$title" ]] && return 0
    done
    return 1
}

# The program, what it is, and whether the copy beside it is loaded.
cases=(
    "$importer|a program that imports winmm|loaded"
    "$program|the game|not loaded"
)
number=0
for case in "${cases[@]}"; do
    IFS='|' read -r exe what expected <<<"$case"
    number=$((number + 1))
    folder=$tmp/$number
    mark=$folder/planted-dll-ran
    mkdir "$folder"
    cp "$exe" "$folder/"
    cp "$planted" "$folder/winmm.dll"
    "$with_wine" "$folder/$(basename "$exe")" >"$tmp/$number.log" 2>&1 &
    runner=$!
    # Until the mark, the game's window or the program's end; the time-out is ctest's.
    shown=false
    while [[ ! -e "$mark" ]] && ! ended "$runner"; do
        if window_shown; then
            shown=true
            break
        fi
        sleep 0.1
    done
    kill "$runner" 2>/dev/null
    wait "$runner" 2>/dev/null
    runner=
    problem=
    if [[ "$expected" == loaded && ! -e "$mark" ]]; then
        problem="the winmm.dll beside $what was not loaded"
    elif [[ "$expected" == "not loaded" && -e "$mark" ]]; then
        problem="the winmm.dll beside $what was loaded"
    elif [[ "$expected" == "not loaded" ]] && ! $shown; then
        problem="$what ended before it showed its window"
    fi
    if [[ -n "$problem" ]]; then
        echo "$problem; its output:" >&2
        cat "$tmp/$number.log" >&2
    fi
    check "the winmm.dll beside $what $expected" test -z "$problem"
done
checks_done
