#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own on a private X server: a silent
# install puts the program, its shortcut and its Apps & features entry in place, the program
# starts from the shortcut, and a silent uninstall leaves nothing behind. Then what the
# portable zip holds.
#
#   installer_test.sh BUILD_DIR
#   installer_test.sh INSTALLER ZIP EXE
#
# EXPECTED_TITLE is the main window's title; EXPECTED_VERSION the version the entry shows
# (by default read from the installer's name). Wine exits 0 even when it cannot start a
# program, so every verdict here comes from files, keys and windows.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ -z "${INSTALLER_TEST_ON_XVFB:-}" ]]; then
    INSTALLER_TEST_ON_XVFB=1 exec "$here/../../testkit/with-xvfb.sh" "$here/$(basename "$0")" "$@"
fi

if (($# == 1)); then
    installers=("$1"/sdvigusha-*-win64-setup.exe)
    zips=("$1"/sdvigusha-*-win64.zip)
    installer=${installers[0]} zip=${zips[0]} exe=$1/sdvigusha.exe
elif (($# == 3)); then
    installer=$1 zip=$2 exe=$3
else
    echo "usage: $0 BUILD_DIR | INSTALLER ZIP EXE" >&2
    exit 2
fi
for file in "$installer" "$zip" "$exe"; do
    if [[ ! -f "$file" ]]; then
        echo "missing: $file" >&2
        exit 1
    fi
done
title=${EXPECTED_TITLE:-Сдвигуша by Drovnik}
version=${EXPECTED_VERSION:-$(basename "$installer" | sed -n 's/^sdvigusha-\(.*\)-win64-setup\.exe$/\1/p')}
name=Сдвигуша
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sdvigusha'
folder='C:\Program Files\Sdvigusha'
shortcut="C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\$name.lnk"

# Everything Wine writes goes to this folder: the prefix, and a home in place of $HOME.
tmp=$(mktemp -d)
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
export XDG_CACHE_HOME=$tmp/home/.cache WINEPREFIX=$tmp/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8
cleanup() {
    # The prefix's own server: it ends only what ran in this prefix.
    if [[ -d "$WINEPREFIX" ]]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$HOME"

# shellcheck source=../../testkit/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/check.sh"
unix() { winepath -u "$1" 2>/dev/null; }
# A key's values as NAME=VALUE lines, from reg's export (reg query spells Cyrillic as "?").
values() {
    wine reg export "$1" "$tmp/key.reg" /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$tmp/key.reg" | tr -d '\r' | sed -n 's/^"\([^"]*\)"=/\1=/p'
}
# Both hives, one line per value prefixed by its key, sorted; without the hardware enumeration
# that Wine redoes on every start, nor the processors' clock rate, which it measures anew (Wine 10).
# shellcheck disable=SC1003 # (backslashes of a regex, no quote escaped)
hardware='^\[HKEY_LOCAL_MACHINE\\System\\(CurrentControlSet|ControlSet[0-9]+)\\(Control\\Class|Enum)\\'
clock='^\[HKEY_LOCAL_MACHINE\\Hardware\\Description\\System\\CentralProcessor\\[0-9]+\]	"~MHz"='
registry() {
    local hive
    for hive in HKLM HKCU; do
        wine reg export "$hive" "$tmp/hive.reg" /y >/dev/null 2>&1
        iconv -f UTF-16 -t UTF-8 "$tmp/hive.reg" | tr -d '\r' |
            awk '/^\[/ { key = $0; print key; next } NF { print key "\t" $0 }'
    done | grep -v -E "$hardware" | grep -v -E "$clock" | LC_ALL=C sort
}
files() { (cd "$WINEPREFIX" && find drive_c | LC_ALL=C sort); }

# A prefix as the other Windows suites use: Wine draws the frames itself (no window manager
# here to wait for) and has its own fonts.
if ! { wine wineboot --init && wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
    wineserver -w; } >"$tmp/wineboot.log" 2>&1; then
    echo "FAIL: the Wine prefix could not be set up:"
    cat "$tmp/wineboot.log"
    exit 1
fi
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
registry >"$tmp/before.reg"
wineserver -w
files >"$tmp/before.files"

# --- Silent install.
wine "$installer" /S >"$tmp/install.log" 2>&1 || true
dir=$(unix "$folder")
check "the program is installed as the built one" cmp -s "$exe" "$dir/sdvigusha.exe"
check "the licence is installed" grep -q "Permission is hereby granted" "$dir/LICENSE.txt"
check "an uninstaller is installed" test -f "$dir/uninstall.exe"
link=$(unix "$shortcut")
check "the Start-menu shortcut $name.lnk exists" test -f "$link"
# A shell link keeps its target's path as plain text too.
check "the shortcut points at the installed program" \
    grep -qaF "$folder\\sdvigusha.exe" "$link"

entry=$(values "$key")
expect_value() { grep -qxF "$1=$2" <<<"$entry"; }
esc() { printf '%s' "${1//\\/\\\\}"; } # reg's export doubles every backslash
check "DisplayName" expect_value DisplayName "\"$name\""
check "DisplayIcon" expect_value DisplayIcon "\"$(esc "$folder\\sdvigusha.exe"),0\""
check "DisplayVersion $version" expect_value DisplayVersion "\"$version\""
check "Publisher" expect_value Publisher '"Drovnik"'
check "InstallLocation" expect_value InstallLocation "\"$(esc "$folder")\""
check "UninstallString" expect_value UninstallString "\"\\\"$(esc "$folder\\uninstall.exe")\\\"\""
check "QuietUninstallString" \
    expect_value QuietUninstallString "\"\\\"$(esc "$folder\\uninstall.exe")\\\" /S\""
check "NoModify" expect_value NoModify dword:00000001
check "NoRepair" expect_value NoRepair dword:00000001
# In KiB: at least the program, and not more than the program and a megabyte.
size_kib=$((16#$(sed -n 's/^EstimatedSize=dword://p' <<<"$entry" | grep . || echo 0)))
exe_kib=$((($(stat -c %s "$exe") + 1023) / 1024))
check "EstimatedSize ($size_kib KiB) fits the program ($exe_kib KiB)" \
    test "$size_kib" -ge "$exe_kib" -a "$size_kib" -le $((exe_kib + 1024))

# --- The installed program, started from its shortcut, shows its window and closes on request.
wine start "$shortcut" >"$tmp/start.log" 2>&1 || true
window=
for _ in $(seq 600); do
    for candidate in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        [[ "$(xdotool getwindowname "$candidate")" == "$title" ]] && window=$candidate
    done
    [[ -n "$window" ]] && break
    sleep 0.05
done
check "a window titled \"$title\" appears" test -n "$window"
pid=
if [[ -n "$window" ]]; then
    pid=$(xdotool getwindowpid "$window" 2>/dev/null || true)
    check "the window is the installed program's" \
        grep -qF "$folder\\sdvigusha.exe" <(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)
fi
ended() {
    local state
    state=$(awk '/^State:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true)
    [[ -z "$state" || "$state" == Z ]]
}
# A close request (WM_CLOSE to its windows), as from the close box; then, should it still run,
# an end to it, so that the uninstall finds no file in use. taskkill sees only this prefix's
# processes, all of them started here.
wine taskkill /IM sdvigusha.exe >/dev/null 2>&1 || true
if [[ -n "$pid" ]]; then
    for _ in $(seq 200); do
        ended "$pid" && break
        sleep 0.05
    done
    check "the program ends on a close request" ended "$pid"
fi
wine taskkill /F /IM sdvigusha.exe >/dev/null 2>&1 || true

# --- Silent uninstall, as Apps & features would run it: the command the entry gives.
quiet=$(sed -n 's/^QuietUninstallString="\(.*\)"$/\1/p' <<<"$entry" | sed 's/\\\(.\)/\1/g')
uninstaller=$(sed -n 's/^"\([^"]*\)".*/\1/p' <<<"$quiet")
rest=${quiet#\"}
rest=${rest#"$uninstaller"}
read -r -a arguments <<<"${rest#\"}"
wine "$uninstaller" "${arguments[@]}" >"$tmp/uninstall.log" 2>&1 || true
# The uninstaller hands over to a copy of itself in %TEMP% and returns: wait for the copy.
check "the uninstaller ends" timeout 120 wineserver -w
check "the program's folder is gone" test ! -e "$dir"
check "the shortcut is gone" test ! -e "$link"
files >"$tmp/after.files"
# What NSIS leaves itself: that copy, which it marks for deletion at the next start. %TEMP% is
# the user's Temp folder under Wine 8, AppData\Local\Temp under Wine 10, as on Windows.
new=$(LC_ALL=C comm -3 "$tmp/before.files" "$tmp/after.files")
temp='drive_c/users/[^/]+/(AppData/Local/)?Temp'
leftover=$(grep -v -E "^	$temp/~nsu[0-9A-Z]*\.tmp(/Un\.exe)?\$" <<<"$new" || true)
check "no other file or folder is left:${leftover:+$'\n'$leftover}" test -z "$leftover"
copy=$(sed -E -n "s|^	($temp/~nsu[0-9A-Z]*\.tmp)/Un\.exe\$|\1|p" <<<"$new")
if [[ -n "$copy" ]]; then
    check "the uninstaller's copy in %TEMP% is marked for deletion at the next start" \
        grep -qF "$(basename "$copy")\\\\Un.exe" "$WINEPREFIX/system.reg"
fi
registry >"$tmp/after.reg"
changed=$(LC_ALL=C comm -3 "$tmp/before.reg" "$tmp/after.reg" |
    grep -v -F 'Session Manager]	"PendingFileRenameOperations"' || true)
check "no key or value is left or lost:${changed:+$'\n'$changed}" test -z "$changed"
check "the uninstall entry is gone" test -z "$(values "$key")"
timeout 120 wineserver -w || true
if [[ -n "$copy" ]]; then
    check "the next start deletes the uninstaller's copy" test ! -e "$WINEPREFIX/$copy/Un.exe"
fi

# --- The portable zip: one folder with the program and the licence, nothing else.
mkdir "$tmp/zip"
(cd "$tmp/zip" && cmake -E tar xf "$zip")
stem=$(basename "$zip" .zip)
listing=$(cd "$tmp/zip" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
check "the zip holds $stem/ with the program and the licence (has: $listing)" \
    test "$listing" == "./$stem ./$stem/LICENSE.txt ./$stem/sdvigusha.exe "
check "the zipped program is the built one" cmp -s "$exe" "$tmp/zip/$stem/sdvigusha.exe"
check "the zipped licence is the MIT licence" \
    grep -q "Permission is hereby granted" "$tmp/zip/$stem/LICENSE.txt"
check "the licence has Windows line ends" \
    test -z "$(grep -v $'\r$' "$tmp/zip/$stem/LICENSE.txt" || true)"

checks_done
