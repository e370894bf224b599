#!/usr/bin/env bash
# Builds the Debian package from the build and inspects it: its control fields, its computed
# dependencies, the files it puts in place and what Debian asks of its documents.
set -euo pipefail
trap 'echo "FAIL at line $LINENO: $BASH_COMMAND"; echo "0 passed, 1 failed"' ERR
build=$1
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# A negated command does not stop the script under set -e; a function returning it does.
lacks() { ! grep -q "$@"; }

log=$(cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" 2>&1) || { echo "$log"; false; }
deb=$(ls "$out"/sdvigusha_*.deb)
info=$(dpkg-deb -I "$deb")
grep -q '^ Package: sdvigusha$' <<<"$info"
grep -q '^ Section: games$' <<<"$info"
grep -q '^ Recommends: qt6-wayland$' <<<"$info"
# Computed by dpkg-shlibdeps, not written by hand.
grep -q '^ Depends: .*libqt6widgets6' <<<"$info"
grep -q '^ Depends: .*libc6' <<<"$info"
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/games/sdvigusha \
    ./usr/share/applications/org.sdvigusha.Sdvigusha.desktop \
    ./usr/share/metainfo/org.sdvigusha.Sdvigusha.metainfo.xml \
    ./usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48}/apps/org.sdvigusha.Sdvigusha.png \
    ./usr/share/icons/hicolor/{64x64,128x128,256x256,512x512}/apps/org.sdvigusha.Sdvigusha.png \
    ./usr/share/icons/hicolor/scalable/apps/org.sdvigusha.Sdvigusha.svg \
    ./usr/share/man/man6/sdvigusha.6.gz \
    ./usr/share/doc/sdvigusha/copyright \
    ./usr/share/doc/sdvigusha/changelog.gz; do
    grep -qx "$path" <<<"$files"
done
# The game once, in /usr/games only; nothing of the tests or the benchmarks.
lacks '^\./usr/bin/' <<<"$files"
lacks 'test\|bench' <<<"$files"

dpkg-deb -x "$deb" "$out/root"
doc=$out/root/usr/share/doc/sdvigusha
# The licence in the copyright file is the one at the root of the source, word for word.
diff <(tac "$doc/copyright" | sed '/^License: Expat$/q' | tac | tail -n +2 | sed 's/^ //; s/^\.$//') \
    <(tail -n +5 "$source/LICENSE")
grep -qx 'Copyright (c) 2026 Drovnik' "$source/LICENSE"
grep -qx 'Copyright: 2026 Drovnik' "$doc/copyright"
# The changelog's newest entry is the package's version.
version=$(dpkg-deb -f "$deb" Version)
test "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version"
# Compressed at the highest level, without a name or time stamp: the same bytes from every build.
for gz in "$doc/changelog.gz" "$out/root/usr/share/man/man6/sdvigusha.6.gz"; do
    file "$gz" | grep -q 'max compression'
    file "$gz" | lacks 'was "\|last modified'
done
echo "1 passed, 0 failed"
