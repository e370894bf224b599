#!/usr/bin/env bash
# Installs the build into a temporary prefix and validates what a desktop needs of it: the
# desktop entry, the AppStream metainfo, the icons and the man page.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
id=org.sdvigusha.Sdvigusha

test -x "$prefix/bin/sdvigusha"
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
man -l "$prefix/share/man/man6/sdvigusha.6" 2>&1 | grep -q 'sdvigusha - the fifteen puzzle'
echo "1 passed, 0 failed"
