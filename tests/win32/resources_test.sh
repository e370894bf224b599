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
# shellcheck source=../../testkit/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/check.sh"
has() {  # what the resources must hold, word for word
    grep -qF -- "$1" "$resources"
}
check "manifest" has "RT_MANIFEST"
check "Common Controls 6 in the manifest" has 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""'
check "per-monitor dpi awareness in the manifest" has "PerMonitorV2"
check "icon" has "RT_GROUP_ICON"
# Its pictures: one a size, 16 to 256 pixels, eight in all.
check "eighth picture of the icon" has "8 3 /* RT_ICON */"
check "file version" has "VALUE \"FileVersion\", \"$version\""
check "product version" has "VALUE \"ProductVersion\", \"$version\""
# Сдвигуша, as windres writes UTF-16 text.
check "product name" has 'VALUE "ProductName", L"\x0421\x0434\x0432\x0438\x0433\x0443\x0448\x0430"'
checks_done
