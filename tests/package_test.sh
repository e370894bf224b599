#!/usr/bin/env bash
# Builds the Debian package from the build and inspects it: its computed dependencies and the
# files it puts in place.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
deb=$(ls "$out"/sdvigusha_*.deb)
info=$(dpkg-deb -I "$deb")
grep -q '^ Package: sdvigusha$' <<<"$info"
grep -q '^ Section: games$' <<<"$info"
# Computed by dpkg-shlibdeps, not written by hand.
grep -q '^ Depends: .*libqt6widgets6' <<<"$info"
grep -q '^ Depends: .*libc6' <<<"$info"
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/sdvigusha \
    ./usr/share/applications/org.sdvigusha.Sdvigusha.desktop \
    ./usr/share/metainfo/org.sdvigusha.Sdvigusha.metainfo.xml \
    ./usr/share/icons/hicolor/32x32/apps/org.sdvigusha.Sdvigusha.png \
    ./usr/share/icons/hicolor/scalable/apps/org.sdvigusha.Sdvigusha.svg \
    ./usr/share/man/man6/sdvigusha.6; do
    grep -qx "$path" <<<"$files"
done
# Nothing of the tests or the benchmarks.
! grep -q 'test\|bench' <<<"$files"
echo "1 passed, 0 failed"
