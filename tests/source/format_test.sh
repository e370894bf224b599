#!/usr/bin/env bash
# The C++ follows .clang-format: every source and header as clang-format would write it.
#   format_test.sh SOURCE_DIR
set -uo pipefail
root=$1
mapfile -t files < <(find "$root" \( -path "$root/build*" -o -path "$root/.git" \
    -o -name node_modules \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print | sort)
if ((${#files[@]} == 0)); then
    echo "FAIL: no C++ file found under $root"
    echo "0 passed, 1 failed"
    exit 1
fi
passed=0
failed=0
for file in "${files[@]}"; do
    if clang-format --style=file --dry-run -Werror "$file" 2>"${TMPDIR:-/tmp}/format_test.$$"; then
        passed=$((passed + 1))
    else
        echo "FAIL: ${file#"$root"/} is not as clang-format writes it:"
        head -n 20 "${TMPDIR:-/tmp}/format_test.$$"
        failed=$((failed + 1))
    fi
done
rm -f "${TMPDIR:-/tmp}/format_test.$$"
echo "$passed passed, $failed failed"
((failed == 0))
