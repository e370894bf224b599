#!/usr/bin/env bash
# The layers point one way: only toolkit/ includes Qt's headers. board/, ui/ and main.cpp see
# the platform through toolkit/toolkit.h (ui/ also through the code generated from its
# Designer file).
set -euo pipefail
root=$1
if grep -nE '^\s*#\s*include\s*<Q' "$root"/main.cpp "$root"/board/* "$root"/ui/*.h "$root"/ui/*.cpp; then
    echo "a Qt header is included outside toolkit/" >&2
    echo "0 passed, 1 failed"
    exit 1
fi
if grep -nE '^\s*#\s*include\s*"ui/' "$root"/board/* "$root"/toolkit/*; then
    echo "a lower layer includes ui/" >&2
    echo "0 passed, 1 failed"
    exit 1
fi
echo "1 passed, 0 failed"
