#!/usr/bin/env bash
# Installs the build into a temporary prefix and validates what a desktop needs of it: the
# desktop entry, the AppStream metainfo, the icons, the man page and the licence.
set -euo pipefail
trap 'echo "FAIL at line $LINENO: $BASH_COMMAND"; echo "0 passed, 1 failed"' ERR
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
id=org.sdvigusha.Sdvigusha

test -x "$prefix/bin/sdvigusha"
# Only the Debian package puts the game in games/.
test ! -e "$prefix/games"
desktop-file-validate "$prefix/share/applications/$id.desktop"
grep -qx 'Name\[ru\]=Сдвигуша' "$prefix/share/applications/$id.desktop"
grep -qx 'Exec=sdvigusha' "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"
file "$prefix/share/icons/hicolor/32x32/apps/$id.png" | grep -q 'PNG image data, 32 x 32'
# The scalable icon renders, at the sizes menus and docks use.
for size in 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$prefix/share/icons/hicolor/scalable/apps/$id.svg" \
        -o "$prefix/icon-$size.png"
    file "$prefix/icon-$size.png" | grep -q "PNG image data, $size x $size"
done
man -l "$prefix/share/man/man6/sdvigusha.6.gz" 2>&1 | grep -q 'sdvigusha - the fifteen puzzle'
grep -q '^License: Expat$' "$prefix/share/doc/sdvigusha/copyright"
test "$(zcat "$prefix/share/doc/sdvigusha/changelog.gz" | dpkg-parsechangelog -l - -S Source)" \
    = sdvigusha
echo "1 passed, 0 failed"
