#!/usr/bin/env bash
# Runs of scripts/clean-root.sh that end early. Ended at each of its steps by SIGKILL (as CI's
# time limit ends it), SIGTERM, or Ctrl+C (SIGINT to its process group), no process of its run
# may be left, nothing of it may be mounted here, and but for SIGKILL its folder must be gone.
# Each such case is a run of Debian 12 made to reach the step, with two busy processes:
#   debootstrap  debootstrap making the base
#   upgrade      apt bringing the base up to date
#   build        play.sh configuring and building the game, beside the step's X server
#   game         the game running on it
#   web          web.sh's server serving the site, after the play step, of which nothing runs on
#   test         the test command running, beside the busy processes
# And a run whose disk fills (a tmpfs made smaller under it) in debootstrap or in apt says so
# in one line, with the space left, and fails: cases DISK:debootstrap and DISK:upgrade.
# Too slow for CTest (about 20 minutes for all): run it as root after changing clean-root.sh,
# with all cases or some:
#   sudo bash tests/ci/clean_root_runs.sh [CASE ...]     (KILL:game TERM:test DISK:upgrade ...)
# shellcheck disable=SC2016 # the commands given to bash -c expand there
set -uo pipefail
shopt -s nullglob
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../../testkit/check.sh
source "$root/testkit/check.sh"
if (($(id -u) != 0)); then
    echo "clean_root_runs.sh: needs root, as clean-root.sh does" >&2
    exit 1
fi
cases=("$@")
if ((${#cases[@]} == 0)); then
    for signal in KILL TERM INT; do
        for step in debootstrap upgrade build game web test; do
            cases+=("$signal:$step")
        done
    done
    cases+=(DISK:debootstrap DISK:upgrade)
fi
work=$(mktemp -d)
trap 'umount "$work/disk" 2>/dev/null; rm -rf "$work"' EXIT

# Each run's processes carry this in their environment, or have their root in its folder.
mark=SDVIGUSHA_RUNS_TEST=$$.$RANDOM
found=''
# alive PID...: those of the processes that are running (not zombies), one a line.
alive() {
    local pid state
    for pid in "$@"; do
        state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null) || continue
        [[ ${state:0:1} == Z ]] || echo "$pid"
    done
}
# marked: the processes that carry the mark.
marked() {
    mapfile -t pids < <(grep -l -z -x -F "$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3)
    alive "${pids[@]}"
}
# rooted FOLDER: the processes whose root is in FOLDER.
rooted() {
    mapfile -t pids < <(find /proc -mindepth 2 -maxdepth 2 -name root -lname "$1*" 2>/dev/null |
        cut -d/ -f3)
    alive "${pids[@]}"
}
# run_processes FOLDER: the processes of the run with its roots in FOLDER, with their commands.
run_processes() {
    local pid
    for pid in $({ marked && rooted "$1/"; } | sort -u); do
        echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | cut -c 1-100)"
    done
}
# running WHERE PATTERN: whether a command matching PATTERN runs, marked (WHERE "host") or in
# the run's root WHERE (FOLDER/12/base, .../play, ...).
running() {
    local pid
    if [[ $1 == host ]]; then
        mapfile -t pids < <(marked)
    else
        mapfile -t pids < <(rooted "$1")
    fi
    for pid in "${pids[@]}"; do
        if tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q -E -e "$2"; then
            found=$pid
            return 0
        fi
    done
    return 1
}
# mounted_ro PID PATH: whether PATH is mounted read-only where process PID sees it.
mounted_ro() {
    awk -v path="$2" '$5 == path { split($6, options, ","); ro = options[1] == "ro" } END { exit !ro }' \
        "/proc/$1/mountinfo"
}
# What play.sh sees of the machine from its root, as it builds the game: its own X socket
# alone, a /dev of a few devices, /sys and /proc/sys read-only.
seen_from_play() {
    local play sockets devices
    running "$folder/12/play" "^bash scripts/play.sh" || true
    play=$found
    sockets=("/proc/$play/root/tmp/.X11-unix"/*)
    devices=("/proc/$play/root/dev"/*)
    check "$case: play.sh sees one X socket, its own (${sockets[*]##*/})" test "${#sockets[@]}" = 1
    check "$case: ... a /dev of a few devices (${devices[*]##*/})" test "${devices[*]##*/}" = \
        "fd full null ptmx pts random shm stderr stdin stdout tty urandom zero"
    check "$case: ... /sys read-only" mounted_ro "$play" /sys
    check "$case: ... /proc/sys read-only" mounted_ro "$play" /proc/sys
    check "$case: ... the proxy variables, no LANG, nothing else of this environment" \
        test "$(tr '\0' '\n' <"/proc/$play/environ" | grep -v -E '^(OLDPWD|PWD|SHLVL|_)=' | sort | tr '\n' ' ')" = \
        "DISPLAY=:$(head -n 1 "$folder/12/display") HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb no_proxy=sdvigusha.invalid "
    check "$case: ... and was there all the while" test -d "/proc/$play"
}
# The host's apt settings as the runs see them: proxy lines, and a switch no root may take.
cat >"$work/apt.conf" <<'EOF2'
Acquire::http::Proxy::deb.debian.org "DIRECT";
Acquire::https::Proxy "http://proxy.invalid:3128/";
Acquire::ftp::Proxy "ftp://proxy.invalid/";
Acquire::Check-Valid-Until "false";
EOF2
# copied BASE: the base has of the host only what a new machine of its network would.
copied() {
    local base=$1 file unowned=() authorities=()
    check "$case: the release's own sources, at the host's mirror" \
        test "$(cat "$base"/etc/apt/sources.list "$base"/etc/apt/sources.list.d/* 2>/dev/null |
            grep -E '^(URIs|Suites):' | tr '\n' ' ')" = \
        "URIs: http://deb.debian.org/debian Suites: bookworm bookworm-updates URIs: http://deb.debian.org/debian-security Suites: bookworm-security "
    check "$case: the host's apt proxies, in a file of their own" test "$(cat "$base/etc/apt/apt.conf.d/80proxy")" = \
        "$(printf '%s\n' 'Acquire::http::Proxy::deb.debian.org "DIRECT";' \
            'Acquire::https::Proxy "http://proxy.invalid:3128/";' 'Acquire::ftp::Proxy "ftp://proxy.invalid/";')"
    for file in "$base"/etc/apt/apt.conf.d/*; do
        [[ $file == */80proxy ]] || chroot "$base" dpkg-query -S "${file#"$base"}" >/dev/null 2>&1 ||
            unowned+=("${file##*/}")
    done
    check "$case: no other apt setting but the release's own (${unowned[*]})" test "${#unowned[@]}" = 0
    check "$case: no switch of apt's checks" bash -c '! grep -r -q -i "Check-Valid-Until" "$1"/etc/apt' _ "$base"
    for file in /usr/local/share/ca-certificates/*; do
        [[ ! -f $file ]] || authorities+=("${file##*/}")
    done
    local kept=("$base/usr/local/share/ca-certificates"/*)
    check "$case: the authorities added here (${authorities[*]}), and no bundle of this host's" \
        test "${kept[*]##*/}" = "${authorities[*]}"
    check "$case: ... nor any certificate of its own" test ! -e "$base/etc/ssl/certs/ca-certificates.crt"
    check "$case: the host's resolv.conf" cmp -s /etc/resolv.conf "$base/etc/resolv.conf"
}
play_step_gone() { ! running "$folder/12/play" . && ! running host "^Xvfb"; }
spinners() {
    local pid count=0
    for pid in $(marked); do
        [[ $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") != "bash -c while :; do :; done " ]] ||
            count=$((count + 1))
    done
    ((count == 2))
}
# reached STEP FOLDER: whether the run is where the case ends it.
reached() {
    local in=$2/12
    case "$1" in
        debootstrap) running host "debootstrap" && [[ -d $in/base/var/cache/apt ]] ;;
        upgrade) running "$in/base" "^apt-get upgrade" ;;
        build) running host "^Xvfb" && [[ -d $in/play/root/sdvigusha/build ]] &&
            running "$in/play" "^bash scripts/play.sh" ;;
        game) running host "^Xvfb" && running "$in/play" "sdvigusha/build/sdvigusha" ;;
        web) running "$in/web" "^node .*scripts/serve.mjs" ;;
        test) spinners && running "$in/test" "^bash scripts/test.sh" ;;
    esac
}
# start_run ARGUMENT...: starts clean-root.sh on Debian 12 in a process group of its own, as a
# terminal's command is, and waits to be told its folder: $script, $folder, its output in $log.
start_run() {
    set -m
    env "$mark" no_proxy=sdvigusha.invalid APT_CONFIG="$work/apt.conf" \
        bash "$root/scripts/clean-root.sh" --release 12 "$@" >"$log" 2>&1 &
    script=$!
    set +m
    folder=''
    for _ in $(seq 100); do
        folder=$(sed -n 's/^clean-root.sh: the roots in \([^,]*\).*$/\1/p' "$log")
        [[ -z $folder ]] || break
        sleep 0.1
    done
    check "$case: the run says where its roots are" test -n "$folder"
}
# reach STEP: waits, generously, for the run to reach STEP.
reach() {
    local started=$SECONDS
    until reached "$1" "$folder" || ! kill -0 "$script" 2>/dev/null || ((SECONDS - started > 900)); do
        sleep 0.05
    done
    check "$case: reached, after $((SECONDS - started)) s" reached "$1" "$folder"
    reached "$1" "$folder" || tail -n 20 "$log"
}
# ended STATUS: the run ended with STATUS, and left no process nor mount.
ended() {
    local started=$SECONDS status left pids
    while kill -0 "$script" 2>/dev/null && ((SECONDS - started < 300)); do sleep 0.1; done
    check "$case: the script ended, in $((SECONDS - started)) s" bash -c '! kill -0 "$1" 2>/dev/null' _ "$script"
    wait "$script" 2>/dev/null
    status=$?
    check "$case: its status $status" test "$status" = "$1"
    # The kernel ends a namespace's processes at once; a few seconds for their exits.
    started=$SECONDS
    while [[ -n $(run_processes "$folder") ]] && ((SECONDS - started < 10)); do sleep 0.2; done
    left=$(run_processes "$folder")
    check "$case: no process of the run left${left:+: $left}" test -z "$left"
    if [[ -n $left ]]; then
        mapfile -t pids < <(cut -d' ' -f1 <<<"$left")
        kill -KILL "${pids[@]}" 2>/dev/null
    fi
    check "$case: nothing of it mounted here" \
        test -z "$(findmnt -rn -o TARGET | grep -F -e "$folder/")"
    check "$case: no X socket folder mounted here" \
        test "$(findmnt -rn -o TARGET | grep -c -F /tmp/.X11-unix)" = "$x11"
}

for case in "${cases[@]}"; do
    kind=${case%%:*} step=${case#*:}
    case "$step" in
        debootstrap | upgrade | build | game) steps=play ;;
        web) steps=play,web ;;
        test) steps='test' ;;
        *)
            echo "no step $step" >&2
            exit 2
            ;;
    esac
    log=$work/$kind-$step.log
    echo "--- $case"
    x11=$(findmnt -rn -o TARGET | grep -c -F /tmp/.X11-unix)
    if [[ $kind == DISK ]]; then
        # Large enough for the check at the start, then made too small to go on.
        mkdir -p "$work/disk"
        mount -t tmpfs -o size=40g disk "$work/disk"
        start_run --steps play --keep "$work/disk/roots"
        reach "$step"
        used=$(df -P -BM "$work/disk" | awk 'NR == 2 { print $3 + 0 }')
        mount -o remount,size=$((used + 8))m "$work/disk"
        ended 1
        check "$case: the disk is full, it says" \
            grep -q -E "^clean-root.sh: the disk is full: [0-9]+ MB free in $folder\$" "$log"
        check "$case: ... once the step failed" grep -q -E "^FAIL: Debian 12: " "$log"
        [[ $step != upgrade ]] || copied "$folder/12/base"
        umount "$work/disk"
        continue
    fi
    start_run --busy 2 --steps "$steps"
    reach "$step"
    [[ $step != build ]] || seen_from_play
    if [[ $step == web ]]; then
        check "$case: nothing of the play step runs on" play_step_gone
    fi
    if [[ $kind == INT ]]; then
        kill -INT -- "-$script" 2>/dev/null
    else
        kill "-$kind" "$script" 2>/dev/null
    fi
    case "$kind" in
        KILL) ended 137 ;;
        TERM) ended 143 ;;
        INT) ended 130 ;;
    esac
    if [[ $kind == KILL ]]; then
        [[ -z $folder || ! -d $folder ]] || rm -rf --one-file-system "$folder"
    else
        check "$case: its folder removed" test ! -e "$folder"
    fi
done
checks_done
