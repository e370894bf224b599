#!/usr/bin/env bash
# The game as a screen reader sees it: on a private Xvfb, under a D-Bus session of its own
# with the accessibility bus, read through AT-SPI alone:
#   run.sh EXECUTABLE SOURCE_DIR
set -euo pipefail
executable=$1
source_dir=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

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

Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 3>"$dir/display" \
    >/dev/null 2>"$dir/xvfb.log" &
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
export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config
mkdir -p "$XDG_CONFIG_HOME"
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    export XDG_RUNTIME_DIR=$dir/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
# The names read are Russian; with no LANG, Python writes them in UTF-8 all the same.
export PYTHONIOENCODING=utf-8

# The session bus starts the accessibility bus, and that its registry, when first asked.
dbus-run-session -- /usr/bin/python3 -B "$here/atspi_suite.py" --game "$executable" \
    --source "$source_dir"
