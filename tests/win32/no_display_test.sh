#!/usr/bin/env bash
# Started where there is no display (under Wine: no X server), the program says so in one
# line on stderr and ends with status 1.
#   no_display_test.sh WITH_WINE PROGRAM.exe
set -uo pipefail
with_wine=$1
program=$2
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
passed=0
failed=0
for display in "" ":9999"; do
    if [[ -z "$display" ]]; then
        env -u DISPLAY "$with_wine" "$program" 2>"$errors" >/dev/null
    else
        DISPLAY=$display "$with_wine" "$program" 2>"$errors" >/dev/null
    fi
    status=$?
    # Windows ends its text lines with CR LF.
    sed -i 's/\r$//' "$errors"
    lines=$(grep -c . "$errors")
    if [[ $status -eq 1 && $lines -eq 1 ]] && grep -q '^sdvigusha: no display to open a window on$' "$errors"; then
        passed=$((passed + 1))
    else
        echo "DISPLAY='$display': status $status, stderr:" >&2
        cat "$errors" >&2
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
((failed == 0))
