#!/usr/bin/env bash
# Builds the Debian package from the build and runs lintian on it, pedantic checks included:
# any tag it reports, down to the pedantic ones, fails the test.
set -euo pipefail
build=$1
if ! command -v lintian >/dev/null; then
    echo "lintian is not installed (bash scripts/setup.sh --test installs it)" >&2
    echo "0 passed, 1 failed"
    exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! log=$(cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" 2>&1); then
    echo "$log"
    echo "0 passed, 1 failed"
    exit 1
fi
deb=$(ls "$out"/sdvigusha_*.deb)
# As root, lintian warns unless told that it may run so.
if ! report=$(lintian --allow-root --pedantic --display-info --fail-on error,warning,info,pedantic \
    "$deb" 2>&1) || [[ -n $report ]]; then
    echo "$report"
    echo "0 passed, 1 failed"
    exit 1
fi
echo "1 passed, 0 failed"
