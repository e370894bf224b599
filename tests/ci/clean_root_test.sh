#!/usr/bin/env bash
# scripts/clean-root.sh's arguments: what it refuses, before it makes or starts anything, and the
# plan that it, and .ci/run for CI, make of what they are given (--dry-run). The tools that
# would start a run are stand-ins that fail loudly, so a case wrongly let through starts nothing.
# The rest runs in a mount namespace, as root or in a user namespace, with a small disk and a
# large one of its own; where neither can be had, without the small one.
#   clean_root_test.sh
# shellcheck disable=SC2016 # the commands given to bash -c expand there
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../../testkit/check.sh
source "$root/testkit/check.sh"
work=$(mktemp -d)
trap 'umount "$work/small" "$work/large" 2>/dev/null; rm -rf "$work"' EXIT

mkdir "$work/fakes"
for tool in setpriv unshare debootstrap apt-get mktemp; do
    printf '#!/bin/sh\necho "STARTED: %s $*" >&2\nexit 99\n' "$tool" >"$work/fakes/$tool"
done
chmod +x "$work/fakes"/*
# clean_root SCRIPT ARG...: runs it on the stand-ins; its output in $work/out, status in $status.
clean_root() {
    local script=$1
    shift
    "${as_user[@]}" env PATH="$work/fakes:$PATH" bash "$root/$script" "$@" >"$work/out" 2>&1
    status=$?
}

if [[ -z ${CLEAN_ROOT_TEST_INSIDE:-} ]]; then
    # As a user who is not root, before any namespace makes this one root in it, and from a
    # copy that user may read.
    as_user=() readable=$root
    if (($(id -u) == 0)); then
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        readable=$work/copy
        mkdir -p "$readable/scripts"
        cp "$root/scripts/clean-root.sh" "$readable/scripts/"
        chmod -R a+rX "$work"
    fi
    root=$readable clean_root scripts/clean-root.sh --release 12
    CLEAN_ROOT_TEST_NEEDS_ROOT="$status $(grep -c -F "needs root (debootstrap, mount and chroot)" "$work/out")"
    export CLEAN_ROOT_TEST_NEEDS_ROOT
    rm -rf "$work"
    if (($(id -u) == 0)) && unshare --mount true 2>/dev/null; then
        CLEAN_ROOT_TEST_INSIDE=1 exec unshare --mount --propagation private bash "$0"
    elif unshare --user --map-root-user --mount true 2>/dev/null; then
        CLEAN_ROOT_TEST_INSIDE=1 exec unshare --user --map-root-user --mount bash "$0"
    fi
    CLEAN_ROOT_TEST_INSIDE=0
    mkdir "$work"
fi
as_user=()
check "a user who is not root is refused, with status 1 ($CLEAN_ROOT_TEST_NEEDS_ROOT)" \
    test "$CLEAN_ROOT_TEST_NEEDS_ROOT" = "1 1"
if ((CLEAN_ROOT_TEST_INSIDE)); then
    mkdir "$work/small" "$work/large"
    mount -t tmpfs -o size=16m small "$work/small"
    # A tmpfs takes memory only for what is written to it.
    mount -t tmpfs -o size=200g large "$work/large"
    place=$work/large/roots
else
    echo "no mount namespace here: the cases of a small disk are left out"
    place=/var/tmp
fi

# ---- Refused, with a line saying why; nothing started ----

mkdir -p "$work/full" "$work/empty"
touch "$work/full/file" "$work/plain"
ln -s / "$work/top"
up=$(realpath --relative-to="$work" /)
mapfile -t own < <(taskset -pc $$ | sed 's/.*: *//' | tr ',' '\n' |
    awk -F- '{ for (i = $1; i <= ($2 == "" ? $1 : $2); i++) print i }')
# refused STATUS SAYS ARGUMENT...: refused with STATUS, saying SAYS (a regex), starting nothing.
refused() {
    local expected=$1 says=$2
    shift 2
    clean_root scripts/clean-root.sh "$@"
    check "refused: $* (status $status)" test "$status" = "$expected"
    check "... saying \"$says\"" grep -q -E -e "$says" "$work/out"
    check "... starting nothing" bash -c '! grep -q STARTED "$1"' _ "$work/out"
}
refused 2 "^usage: clean-root.sh" --frobnicate
refused 2 "^usage: clean-root.sh" 13
refused 2 "--release needs a value" --release
refused 2 "no release 11: 13 \(trixie\) or 12 \(bookworm\)" --release 11
refused 2 "no release sid" --release 13,sid
refused 2 "--cores x: a list such as 0,1 or 0-3" --cores x
refused 2 "--cores 0,,1: a list" --cores 0,,1
refused 2 "--cores 3-1: no core named" --cores 3-1
refused 2 "--cores 4096: no core 4096 here" --cores 4096
refused 2 "--busy -1: a number of processes" --busy -1
refused 2 "--busy two: a number of processes" --busy two
refused 2 "--runs 0: one or more" --runs 0
refused 2 "--steps: no step build: play, web or test" --steps play,build
refused 2 "--parallel: two releases need two cores or more" --parallel --cores "${own[0]}"
refused 2 "--keep needs a value" --keep
refused 2 "--keep /: the roots are never made in /" --keep /
refused 2 "--keep //: the roots are never made in /" --keep //
refused 2 "--keep $work/$up: the roots are never made in /" --keep "$work/$up"
refused 2 "--keep $work/top: the roots are never made in /" --keep "$work/top"
refused 2 "--keep $work/full: not empty" --keep "$work/full"
refused 2 "--keep $work/plain: not a folder" --keep "$work/plain"
if ((CLEAN_ROOT_TEST_INSIDE)); then
    refused 1 "needs about [0-9]+ GB free in $work/small/roots; [0-9]+ MB are" --keep "$work/small/roots"
    refused 1 "needs about [0-9]+ GB free in $work/small; [0-9]+ MB are" --dry-run --keep "$work/small"
fi
check "a refused --keep folder keeps what it holds" test -f "$work/full/file"
check "no root is made in /" test ! -e /13 -a ! -e /12

# ---- Taken: the plan that --dry-run prints, making nothing ----

# ranges CORE...: the cores, in order, as the scripts write them (0-3,8).
ranges() {
    local out='' first=$1 last=$1 core
    shift
    for core in "$@" ''; do
        if [[ -n $core ]] && ((core == last + 1)); then
            last=$core
            continue
        fi
        out+=,$first
        ((last == first)) || out+=-$last
        first=$core last=$core
    done
    echo "${out#,}"
}
all=$(ranges "${own[@]}")
two=$(ranges "${own[@]:0:2}")
play13="Debian 13 (trixie): play.sh, web.sh, bash scripts/test.sh; on cores"
play12="Debian 12 (bookworm): play.sh, web.sh, bash scripts/test.sh; on cores"
# planned SCRIPT 'ARGUMENTS' NEVER LINE...: the plan for the arguments (words of a shell line)
# holds each LINE, and not NEVER.
planned() {
    local script=$1 arguments=$2 never=$3 line list
    shift 3
    eval "list=($arguments)"
    [[ " ${list[*]} " == *" --keep "* ]] || list+=(--keep "$place")
    clean_root "$script" --dry-run "${list[@]}"
    check "planned: $script $arguments (status $status)" test "$status" = 0
    for line in "$@"; do
        check "... \"$line\"" grep -q -F -e "$line" "$work/out"
    done
    [[ -z $never ]] ||
        check "... and not \"$never\"" bash -c '! grep -q -F -e "$1" "$2"' _ "$never" "$work/out"
    check "... starting nothing" bash -c '! grep -q STARTED "$1"' _ "$work/out"
}
cr=scripts/clean-root.sh
planned $cr '' "at once" "Debian 13, then Debian 12:" "$play13 $all" "$play12 $all"
planned $cr '--release 12' "Debian 13" "$play12 $all"
planned $cr '--release bookworm' "Debian 13" "$play12 $all"
planned $cr '--release 12,13' "at once" "Debian 12, then Debian 13:"
planned $cr '--release trixie,13' "Debian 12" "$play13 $all"
check "... once" test "$(grep -c -F "Debian 13 (trixie)" "$work/out")" = 1
planned $cr "--cores ${own[0]},${own[1]} --busy 2" "at once" "$play13 $two" \
    "2 processes spinning at nice 10 on cores $two"
planned $cr '--runs 3' "spinning" "bash scripts/test.sh (3 runs); on"
planned $cr "--test-args '12:--only null,linux'" "" "$play13" \
    "Debian 12 (bookworm): play.sh, web.sh, bash scripts/test.sh --only null,linux; on"
planned $cr "--test-args 'bookworm:-x' --test-args 13:-y" "" \
    "Debian 13 (trixie): play.sh, web.sh, bash scripts/test.sh -y; on" \
    "Debian 12 (bookworm): play.sh, web.sh, bash scripts/test.sh -x; on"
planned $cr "--test-args -x" "" "Debian 13 (trixie): play.sh, web.sh, bash scripts/test.sh -x; on" \
    "Debian 12 (bookworm): play.sh, web.sh, bash scripts/test.sh -x; on"
planned $cr '--steps test,play' "web.sh" "Debian 13 (trixie): play.sh, bash scripts/test.sh; on"
planned $cr '--release 12 --steps web' "test.sh" "Debian 12 (bookworm): web.sh; on"
planned $cr "--parallel --cores ${own[0]},${own[1]}" "then Debian" "Debian 13 and 12 at once:" \
    "Debian 13 (trixie): play.sh, web.sh, bash scripts/test.sh; on cores ${own[0]}" \
    "Debian 12 (bookworm): play.sh, web.sh, bash scripts/test.sh; on cores ${own[1]}"
planned $cr "--release 12 --parallel" "at once" "$play12 $all"
planned $cr "--release 13 --keep '$work/new'" "" "in $work/new:"
planned $cr "--release 13 --keep '$work/empty'" "" "in $work/empty:"
check "a dry run makes no --keep folder" test ! -e "$work/new"

# .ci/run: both releases whole, at once, on 8 cores or more; on fewer, 13 whole, part of 12.
planned .ci/run "--cores ${own[0]},${own[1]} --busy 2" "at once" "Debian 13, then Debian 12:" \
    "$play13 $two" "Debian 12 (bookworm): play.sh, web.sh, bash scripts/test.sh --only " \
    "2 processes spinning at nice 10 on cores $two"
if ((${#own[@]} >= 8)); then
    planned .ci/run "--cores $(ranges "${own[@]:0:8}")" "--only" "Debian 13 and 12 at once:" \
        "$play13 $(ranges "${own[@]:0:4}")" "$play12 $(ranges "${own[@]:4:4}")"
    planned .ci/run "--cores $(ranges "${own[@]:0:7}")" "at once" "Debian 13, then Debian 12:" \
        "Debian 12 (bookworm): play.sh, web.sh, bash scripts/test.sh --only "
else
    echo "fewer than 8 cores here: .ci/run's plan for 8 is left out"
fi

checks_done
