#!/usr/bin/env bash
# The Windows program is one file, and every DLL it imports is one of Windows' known DLLs,
# which Windows maps from System32 whatever lies beside the program. Any other DLL, imported,
# would be looked for in the program's folder first: a file of its name left there (in
# Downloads, say) would run inside the game. The program loads those itself, from System32.
#   imports_test.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1
program=$2
# The known DLLs every Windows 10 lists under
# HKLM\System\CurrentControlSet\Control\Session Manager\KnownDLLs (the WOW64 ones left out);
# ntdll, which is in every process before anything is loaded; and the api-ms-win-* API sets,
# which the loader resolves through the system's own table, with no search.
known='^(advapi32|clbcatq|combase|comdlg32|coml2|difxapi|gdi32|imagehlp|imm32|kernel32|msctf|msvcrt|normaliz|nsi|ole32|oleaut32|psapi|rpcrt4|sechost|setupapi|shcore|shell32|shlwapi|user32|wldap32|ws2_32|ntdll|api-ms-win-[a-z0-9-]+)\.dll$'
# shellcheck source=../../testkit/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/check.sh"
known_dll() { [[ "${1,,}" =~ $known ]]; }

mapfile -t dlls < <("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p')
check "imports read from $program" test "${#dlls[@]}" -gt 0
for dll in "${dlls[@]}"; do
    check "$dll, which $program imports, is one of Windows' known DLLs" known_dll "$dll"
done
checks_done
