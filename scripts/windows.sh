#!/usr/bin/env bash
# Builds the Windows program on Debian: cross-compiles it with MinGW-w64 in ./build-win, one
# self-contained sdvigusha.exe, with its installer (NSIS) and portable zip. With --test, also
# runs its tests under Wine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh" --windows "$@"
for made in "$root"/build-win/sdvigusha.exe "$root"/build-win/sdvigusha-*-win64* \
    "$root"/build-win/SHA256SUMS; do
    echo "Built $made"
done
if [[ "${1:-}" == "--test" ]]; then
    cd "$root/build-win"
    ctest --output-on-failure -j "$(nproc)"
fi
