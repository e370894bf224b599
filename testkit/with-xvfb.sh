#!/usr/bin/env bash
# Runs a command on a private Xvfb display, started here and stopped when the command ends.
# Extra server arguments may come in XVFB_ARGS.
set -euo pipefail
dir=$(mktemp -d)
xvfb=
cleanup() {
    if [[ -n "$xvfb" ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
# shellcheck disable=SC2086
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp ${XVFB_ARGS:-} \
    3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
    [[ -s "$dir/display" ]] && break
    sleep 0.05
done
if [[ ! -s "$dir/display" ]]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n 1 "$dir/display")"
"$@"
