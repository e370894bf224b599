#!/usr/bin/env bash
# What Windows reads from the program's file before it runs it: the manifest (Common Controls 6,
# per-monitor dpi awareness), the version, the icon.
#   resources_test.sh WINDRES PROGRAM.exe VERSION
set -euo pipefail
windres=$1
program=$2
version=$3
resources=$(mktemp)
trap 'rm -f "$resources"' EXIT
"$windres" -i "$program" -O rc -o "$resources"
passed=0
failed=0
check() {
    local what=$1 pattern=$2
    if grep -qF -- "$pattern" "$resources"; then
        passed=$((passed + 1))
    else
        echo "$program: no $what ($pattern)" >&2
        failed=$((failed + 1))
    fi
}
check "manifest" "RT_MANIFEST"
check "Common Controls 6 in the manifest" 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""'
check "per-monitor dpi awareness in the manifest" "PerMonitorV2"
check "icon" "RT_GROUP_ICON"
# Its pictures: one a size, 16 to 256 pixels, eight in all.
check "eighth picture of the icon" "8 3 /* RT_ICON */"
check "file version" "VALUE \"FileVersion\", \"$version\""
check "product version" "VALUE \"ProductVersion\", \"$version\""
# Сдвигуша, as windres writes UTF-16 text.
check "product name" 'VALUE "ProductName", L"\x0421\x0434\x0432\x0438\x0433\x0443\x0448\x0430"'
echo "$passed passed, $failed failed"
((failed == 0))
