#!/usr/bin/env bash
# Installs what is missing, builds the game with warnings as errors and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SDVIGUSHA_CMAKE_ARGS="-DSDVIGUSHA_WERROR=ON ${SDVIGUSHA_CMAKE_ARGS:-}" \
    bash "$root/scripts/setup.sh" --test
cd "$root/build"
ctest --output-on-failure --timeout 600 -j "$(nproc)"
