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
# The icon at every size of the theme, each in its own size's folder and no other; the
# scalable one renders.
hicolor=$prefix/share/icons/hicolor
for size in 16 22 24 32 48 64 128 256 512; do
    file "$hicolor/${size}x$size/apps/$id.png" | grep -q "PNG image data, $size x $size"
done
test "$(find "$hicolor" -name "$id.png" | wc -l)" = 9
rsvg-convert -w 48 -h 48 "$hicolor/scalable/apps/$id.svg" -o "$prefix/icon-48.png"
file "$prefix/icon-48.png" | grep -q "PNG image data, 48 x 48"
# The 32 pixels one is the original drawing, the one the program shows.
cmp <(convert "$hicolor/32x32/apps/$id.png" -depth 8 rgba:-) \
    <(convert "$(dirname "${BASH_SOURCE[0]}")/../../ui/sdvigusha.xpm" -depth 8 rgba:-)
man -l "$prefix/share/man/man6/sdvigusha.6.gz" 2>&1 | grep -q 'sdvigusha - the fifteen puzzle'
grep -q '^License: Expat$' "$prefix/share/doc/sdvigusha/copyright"
test "$(zcat "$prefix/share/doc/sdvigusha/changelog.gz" | dpkg-parsechangelog -l - -S Source)" \
    = sdvigusha
echo "1 passed, 0 failed"
