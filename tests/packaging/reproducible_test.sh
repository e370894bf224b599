#!/usr/bin/env bash
# Builds every artefact we ship twice, from two clean clones of the committed HEAD, as two
# different people would: at paths of different lengths, at different times, under another
# umask, locale, time zone and (when run as root) user, with the sources' file times changed.
# Both build with the README's commands, nothing set in their environment. Each artefact must
# come out the same, byte for byte; where one differs, diffoscope's report of it is printed and
# the test fails.
#
#   reproducible_test.sh [SOURCE]     SOURCE: a git work tree, by default the one holding this
#
# KEEP_WORK=1 keeps the two clones and their logs for a closer look.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source=$(cd "${1:-$here/../..}" && pwd)
# shellcheck source=../../testkit/check.sh
source "$here/../../testkit/check.sh"
commit=$(git -C "$source" rev-parse HEAD)
version=$(git -C "$source" show "$commit:CMakeLists.txt" |
    sed -n 's/^project(sdvigusha VERSION \([0-9.]*\) .*/\1/p')

# What is compared, relative to a clone: files, or folders compared file by file.
artefacts=(
    build/sdvigusha
    "build/sdvigusha_${version}_amd64.deb"
    build/SHA256SUMS
    build-win/sdvigusha.exe
    "build-win/sdvigusha-$version-win64-setup.exe"
    "build-win/sdvigusha-$version-win64.zip"
    build-win/SHA256SUMS
    build-web/site
)

work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
[[ -n ${KEEP_WORK:-} ]] || trap 'rm -rf "$work"' EXIT
# The second builder may be another user, who must reach its own folder.
chmod 755 "$work"

if [[ -n $(git -C "$source" status --porcelain --untracked-files=no) ]]; then
    echo "note: $source has uncommitted changes; this tests its HEAD, $commit"
fi

# The two builders. The second has a longer path, sources dated otherwise, a umask that lets
# the group write, Russian messages (or at least their variables, where the locale is not
# generated), a time zone far from UTC and, when this runs as root, the user nobody.
first=$work/a/s
second=$work/the-second-build-somewhere-else/sdvigusha-clone
russian=ru_RU.UTF-8
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\?8'; then
    echo "note: locale $russian is not generated; its variables are set all the same"
fi
as_other=()
if [[ $(id -u) -eq 0 ]] && id nobody >/dev/null 2>&1; then
    as_other=(setpriv "--reuid=$(id -u nobody)" "--regid=$(id -g nobody)" --clear-groups)
else
    echo "note: not root, so both builds run as $(id -un)"
fi

clone() { # clone FOLDER UMASK
    mkdir -p "$(dirname "$1")"
    # Copies, not hard links: the second clone changes owner, which must not reach the source.
    (umask "$2" && git clone -q --no-hardlinks "$source" "$1" &&
        git -C "$1" -c advice.detachedHead=false checkout -q --detach "$commit")
}
clone "$first" 022
clone "$second" 002
find "$second" -path "$second/.git" -prune -o -exec touch -h -d '2001-09-09 01:46:40 UTC' {} +
mkdir "$work/home-a" "$work/home-b"
if ((${#as_other[@]})); then
    chown -R nobody: "$second" "$work/home-b"
fi

# run CLONE FOLDER COMMAND...: a command of the builder of CLONE, in FOLDER of it, in a clean
# environment of the builder's own; its output goes to the builder's log.
run() {
    local clone=$1 folder=$1/$2
    shift 2
    if [[ $clone == "$first" ]]; then
        (umask 022 && cd "$folder" && env -i PATH="$PATH" HOME="$work/home-a" USER=builder \
            LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC "$@") >>"$clone.log" 2>&1
    else
        (umask 002 && cd "$folder" && "${as_other[@]}" env -i PATH="$PATH" HOME="$work/home-b" \
            USER=nobody LANG=$russian LC_ALL=$russian TZ=Asia/Vladivostok "$@") >>"$clone.log" 2>&1
    fi
}
# The README's commands, without the tests' own programs.
build_linux() {
    run "$1" . env SDVIGUSHA_CMAKE_ARGS=-DBUILD_TESTING=OFF bash scripts/setup.sh &&
        run "$1" build cpack -G DEB
}
build_windows() {
    run "$1" . env SDVIGUSHA_CMAKE_ARGS=-DBUILD_TESTING=OFF bash scripts/windows.sh
}
build_web() {
    run "$1" . env SDVIGUSHA_CMAKE_ARGS=-DBUILD_TESTING=OFF bash scripts/setup.sh --web
}
# Two builds at a time, yet the two builders make each artefact a whole step apart: one the
# Linux program while the other makes the Windows one, and so on round.
together() {
    local status=0 pids=() pid step what where
    for step in "$@"; do
        read -r what where <<<"$step"
        "build_$what" "$where" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || status=1
    done
    if ((status)); then
        for log in "$first.log" "$second.log"; do
            echo "---- $log (last lines)"
            tail -n 40 "$log"
        done
        echo "FAIL: a build failed"
        echo "0 passed, 1 failed"
        exit 1
    fi
}
started=$SECONDS
together "linux $first" "windows $second"
together "windows $first" "web $second"
together "web $first" "linux $second"
echo "built twice in $((SECONDS - started)) s"

# same_in_both ARTEFACT: made by both builds, byte for byte the same; otherwise what is wrong,
# with diffoscope's report of a difference.
same_in_both() {
    local a=$first/$1 b=$second/$1
    if [[ ! -e $a || ! -e $b ]]; then
        echo "$1 was not made by both builds"
        return 1
    fi
    if { [[ -f $a ]] && cmp -s "$a" "$b"; } || { [[ -d $a ]] && diff -r -q "$a" "$b" >/dev/null; }; then
        echo "ok: $1"
        return 0
    fi
    echo "$1 differs between the builds; diffoscope's report:"
    diffoscope --no-progress --max-text-report-size 150000 --text - "$a" "$b" || true
    return 1
}
for artefact in "${artefacts[@]}"; do
    check "$artefact the same from both builds" same_in_both "$artefact"
done

# The one time that every stamp takes is the commit's, as no SOURCE_DATE_EPOCH was set.
deb=$first/build/sdvigusha_${version}_amd64.deb
if [[ -f $deb ]]; then
    expected=$(git -C "$source" log -1 --format=%ct "$commit")
    times=$(dpkg-deb --fsys-tarfile "$deb" | tar -t -v --full-time --utc | awk '{print $4 "T" $5}' |
        sort -u | paste -s -d ' ')
    stamp=$(date -u -d "@$expected" +%Y-%m-%dT%H:%M:%S)
    [[ $times == "$stamp" ]] || echo "the package's files are dated $times"
    check "the package's files dated from the commit ($stamp)" test "$times" = "$stamp"
fi
checks_done
