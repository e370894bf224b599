#!/usr/bin/env bash
# Runs a Windows program under Wine in a Wine prefix of its own, made here and removed when the
# program ends, and returns the program's exit status. Nothing is written to $HOME. The display
# is the caller's (with-xvfb.sh).
#
#   with-wine.sh PROGRAM.exe [ARGUMENTS...]
#   with-wine.sh --prepare DIR    makes a prefix in DIR, for SDVIGUSHA_WINE_TEMPLATE
#
# SDVIGUSHA_WINE_TEMPLATE: a prefix made by --prepare, copied (a fraction of a second) instead
# of making one afresh (about 8 s). WINE_DPI: the screen's dpi for the program (96 unless set).
# WINE_DLL_OVERRIDES: more of Wine's DLL overrides for the program, as WINEDLLOVERRIDES spells
# them (winmm=n,b: a winmm.dll found before System32's is loaded, as Windows would).
set -euo pipefail

# Wine's own settings, and a home of the prefix's own for Wine and fontconfig.
use_prefix() {
    export WINEPREFIX="$1/prefix"
    export HOME="$1/home" XDG_CACHE_HOME="$1/home/.cache" XDG_CONFIG_HOME="$1/home/.config" \
        XDG_DATA_HOME="$1/home/.local/share"
    export WINEARCH=win64 WINEDEBUG=-all
    # No Mono or Gecko to install, and no menu entries or icons written for the desktop.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    if [[ -n "${WINE_DLL_OVERRIDES:-}" ]]; then
        WINEDLLOVERRIDES+=";$WINE_DLL_OVERRIDES"
    fi
    mkdir -p "$HOME"
}

# A fresh prefix, set up for tests without a window manager.
prepare() {
    local log="$1/prepare.log"
    use_prefix "$1"
    if ! wine wineboot --init >"$log" 2>&1 || ! wineserver -w; then
        echo "with-wine.sh: the Wine prefix could not be made:" >&2
        cat "$log" >&2
        return 1
    fi
    # Debian's Wine does not find the fonts of fonts-wine by itself; they go where Windows
    # keeps its fonts, while no Wine process runs.
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # Without a window manager Wine's managed windows wait for one every time a window hides
    # or closes: Wine manages its windows itself instead.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$log" 2>&1
    # X11 alone: a Wine that also has a Wayland driver (10 and later) would try that one where
    # the X display cannot be opened, and say more than the program does.
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >>"$log" 2>&1
    wineserver -w
}

if [[ "${1:-}" == "--prepare" ]]; then
    # Made aside and moved in place whole, so that a test never copies half a prefix.
    target=$(realpath -m "$2")
    rm -rf "$target" "$target.partial"
    mkdir -p "$target.partial"
    if ! prepare "$target.partial"; then
        rm -rf "$target.partial"
        echo "0 passed, 1 failed"
        exit 1
    fi
    mv "$target.partial" "$target"
    echo "1 passed, 0 failed"
    exit 0
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/sdvigusha-wine.XXXXXX")
cleanup() {
    # Whatever Wine left running in the prefix goes with it.
    if [[ -n "${WINEPREFIX:-}" && -d "${WINEPREFIX:-}" ]]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
# Stopped from outside (a test's time-out), the prefix still goes.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

if [[ -n "${SDVIGUSHA_WINE_TEMPLATE:-}" && -d "$SDVIGUSHA_WINE_TEMPLATE/prefix" ]]; then
    cp -a "$SDVIGUSHA_WINE_TEMPLATE/prefix" "$dir/prefix"
    use_prefix "$dir"
else
    prepare "$dir"
fi
if [[ -n "${WINE_DPI:-}" ]]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$WINE_DPI" /f \
        >/dev/null 2>&1
fi

# In the background, so that a signal reaches this script while the program runs.
wine "$@" &
program=$!
status=0
wait "$program" || status=$?
exit "$status"
