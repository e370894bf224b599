#!/usr/bin/env bash
# The C++ follows .clang-format: every source and header as clang-format would write it.
#   format_test.sh SOURCE_DIR
set -uo pipefail
root=$1
# shellcheck source=../../testkit/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/check.sh"
report=$(mktemp)
trap 'rm -f "$report"' EXIT

# FILE as clang-format writes it; otherwise the start of what it would change.
formatted() {
    clang-format --style=file --dry-run -Werror "$1" 2>"$report" && return
    head -n 20 "$report"
    return 1
}

mapfile -t files < <(find "$root" \( -path "$root/build*" -o -path "$root/.git" \
    -o -name node_modules \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print | sort)
check "C++ files found under $root" test "${#files[@]}" -gt 0
for file in "${files[@]}"; do
    check "${file#"$root"/} is as clang-format writes it" formatted "$file"
done
checks_done
