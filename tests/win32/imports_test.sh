#!/usr/bin/env bash
# The Windows program is one file: every DLL it imports is one of Windows' own.
#   imports_test.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1
program=$2
# Windows' own libraries, and the API sets through which newer C runtimes reach them.
system='^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|ole32|oleaut32|uxtheme|winmm|shcore|dwmapi|imm32|version|msvcrt|ucrtbase|ntdll|api-ms-win-[a-z0-9-]+)\.dll$'
passed=0
failed=0
mapfile -t dlls < <("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p')
if ((${#dlls[@]} == 0)); then
    echo "no imports read from $program" >&2
    failed=$((failed + 1))
fi
for dll in "${dlls[@]}"; do
    if [[ "${dll,,}" =~ $system ]]; then
        passed=$((passed + 1))
    else
        echo "$program imports $dll, which Windows does not provide" >&2
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
((failed == 0))
