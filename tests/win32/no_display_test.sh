#!/usr/bin/env bash
# Started where there is no display (under Wine: no X server), the program says so in one
# line on stderr and ends with status 1.
#   no_display_test.sh WITH_WINE PROGRAM.exe
set -uo pipefail
with_wine=$1
program=$2
# shellcheck source=../../testkit/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/check.sh"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

# said_no_display STATUS: status 1, and one line on stderr saying there is no display.
said_no_display() {
    (($1 == 1)) && [[ $(grep -c . "$errors") -eq 1 ]] &&
        grep -q '^sdvigusha: no display to open a window on$' "$errors"
}

for display in "" ":9999"; do
    if [[ -z "$display" ]]; then
        env -u DISPLAY "$with_wine" "$program" 2>"$errors" >/dev/null
    else
        DISPLAY=$display "$with_wine" "$program" 2>"$errors" >/dev/null
    fi
    status=$?
    # Windows ends its text lines with CR LF.
    sed -i 's/\r$//' "$errors"
    if ! said_no_display "$status"; then
        echo "DISPLAY='$display': status $status, stderr:" >&2
        cat "$errors" >&2
    fi
    check "DISPLAY='$display': status 1 and one line saying there is no display" \
        said_no_display "$status"
done
checks_done
