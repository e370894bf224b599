#!/usr/bin/env bash
# Runs a command as a client of a private, headless Weston compositor, started here and
# stopped when the command ends.
set -euo pipefail
runtime=$(mktemp -d)
chmod 700 "$runtime"
weston=
cleanup() {
    if [[ -n "$weston" ]]; then
        kill "$weston" 2>/dev/null || true
        wait "$weston" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime
socket=wayland-test
weston --backend=headless-backend.so --socket="$socket" --shell=desktop-shell.so \
    --idle-time=0 --no-config >"$runtime/weston.log" 2>&1 &
weston=$!
for _ in $(seq 200); do
    [[ -S "$runtime/$socket" ]] && break
    sleep 0.05
done
if [[ ! -S "$runtime/$socket" ]]; then
    echo "Weston did not start:" >&2
    cat "$runtime/weston.log" >&2
    exit 1
fi
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"
