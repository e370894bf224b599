#!/usr/bin/env bash
# The game as a screen reader sees it: under a D-Bus session of its own with the accessibility
# bus, read through AT-SPI alone, on the display with-xvfb.sh gives:
#   with-xvfb.sh run.sh EXECUTABLE SOURCE_DIR
set -euo pipefail
executable=$1
source_dir=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# On the private X server with-xvfb.sh starts; the rest is this test's own.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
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
