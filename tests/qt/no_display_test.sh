#!/usr/bin/env bash
# Started where no display can be opened, the program says so in one line on stderr, naming
# itself and what it could not open, and ends with status 1: no abort, no core dump.
#
#   no_display_test.sh PROGRAM
set -uo pipefail
program=$(realpath "$1")
# shellcheck source=../../testkit/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Allowed to dump core, so that an abort would leave its core here to be found.
ulimit -c unlimited 2>/dev/null || true

# An X display number nobody serves: no socket, no lock, no port.
number=77
while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] ||
    (echo >"/dev/tcp/127.0.0.1/$((6000 + number))") 2>/dev/null; do
    number=$((number + 1))
done
x=":$number"
# A runtime folder of our own, so that no Wayland socket is in it.
runtime="$work/runtime"
mkdir -m 700 "$runtime"

# name | environment (beyond PATH and HOME) | what the line must name
cases=(
    "no display at all|XDG_RUNTIME_DIR=$runtime|DISPLAY"
    "an X display nobody serves|XDG_RUNTIME_DIR=$runtime DISPLAY=$x|$x"
    "a missing Wayland socket|XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=wayland-77|wayland-77"
    "both missing|XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=wayland-77 DISPLAY=$x|$x"
    "X asked for by name|XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb DISPLAY=$x|$x"
    "Wayland asked for by name|XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-77|wayland-77"
    "Wayland without a runtime folder|WAYLAND_DISPLAY=wayland-77|wayland-77"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name environment expected <<<"$case"
    dir="$work/run"
    rm -rf "$dir" && mkdir "$dir"
    # shellcheck disable=SC2086 # the environment is a list of assignments
    (cd "$dir" && env -i PATH="$PATH" HOME="$work" $environment timeout 30 "$program" \
        >"$work/out" 2>"$work/err")
    status=$?
    lines=$(wc -l <"$work/err")
    line=$(head -n 1 "$work/err")
    problem=
    if [[ $status -ne 1 ]]; then
        problem="status $status, not 1"
    elif [[ $lines -ne 1 ]]; then
        problem="$lines lines on stderr, not one"
    elif [[ $line != "$(basename "$program"): "* ]]; then
        problem="the line does not start with the program's name"
    elif [[ $line != *"$expected"* ]]; then
        problem="the line does not name $expected"
    elif [[ -n $(find "$dir" -name 'core*' -print -quit) ]]; then
        problem="it left a core dump"
    elif [[ -s "$work/out" ]]; then
        problem="it wrote to stdout"
    fi
    if [[ -z $problem ]]; then
        echo "ok: $name: $line"
    else
        echo "$name: $problem; stderr was:"
        sed 's/^/    /' "$work/err"
    fi
    check "$name" test -z "$problem"
done
checks_done
