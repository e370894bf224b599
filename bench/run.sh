#!/usr/bin/env bash
# Builds the benchmarks and runs them: on Qt's offscreen platform, then on a private Xvfb.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake --build "$root/build" --target benchmarks >/dev/null
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=offscreen "$root/build/bench/shuffle_bench"
QT_QPA_PLATFORM=xcb "$root/tests/support/with-xvfb.sh" "$root/build/bench/shuffle_bench"
