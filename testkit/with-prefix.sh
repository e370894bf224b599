#!/usr/bin/env bash
# Runs a command of this system (a test that starts Windows programs with `wine` itself) in a
# Wine prefix of its own, copied from a template made by `with-wine.sh --prepare`, or made
# here when there is none, and removed when the command ends with everything Wine left running
# in it. Nothing is written to $HOME. The display is the caller's (with-xvfb.sh).
#
#   with-prefix.sh TEMPLATE COMMAND [ARGUMENTS...]      (TEMPLATE may be "": made here)
#
# WINE_DPI: the screen's dpi for the programs (96 unless set).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
template=$1
shift

dir=$(mktemp -d "${TMPDIR:-/tmp}/sdvigusha-wine.XXXXXX")
# shellcheck disable=SC2317  # called by the trap below
cleanup() {
    if [[ -n "${WINEPREFIX:-}" && -d "${WINEPREFIX:-}" ]]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
# Stopped from outside (an interrupt, a time-out), it still cleans up.
trap 'exit 143' TERM HUP
trap 'exit 130' INT

if [[ -z "$template" || ! -d "$template/prefix" ]]; then
    template="$dir/template"
    if ! "$here/with-wine.sh" --prepare "$template" >/dev/null; then
        echo "with-prefix.sh: no Wine prefix could be made" >&2
        exit 1
    fi
fi
cp -a "$template/prefix" "$dir/prefix"

# As with-wine.sh sets them: the prefix, a home of its own for Wine and fontconfig, no Mono
# or Gecko, no menu entries or icons written for the desktop.
export WINEPREFIX="$dir/prefix" WINEARCH=win64 WINEDEBUG=-all
export HOME="$dir/home" XDG_CACHE_HOME="$dir/home/.cache" XDG_CONFIG_HOME="$dir/home/.config" \
    XDG_DATA_HOME="$dir/home/.local/share"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"
# A server that stays up between the programs the command starts, as on a desktop where
# Wine already runs: each start then takes a fraction of a second.
wineserver -p
if [[ -n "${WINE_DPI:-}" ]]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$WINE_DPI" /f \
        >/dev/null 2>&1
fi

status=0
"$@" || status=$?
exit "$status"
