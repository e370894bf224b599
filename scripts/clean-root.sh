#!/usr/bin/env bash
# Runs the README's commands as a new user would, in roots of Debian 13 and Debian 12 made fresh
# for the run: debootstrap's minimal base, that release's own sources at the host's mirror, and
# of the host only what a new machine of its network has (apt's proxy settings, the authorities
# added to its certificate store, resolv.conf, the proxy variables); no LANG. For each release,
# in a copy of its base it starts the game with play.sh on a private X server and waits for its
# window; in another it serves the site with web.sh and loads every file of its page; in a third
# it runs the test command. The whole run lives in PID and mount namespaces of its own that end
# with this script, so nothing it started outlives it, however it ends.
#
#   bash scripts/clean-root.sh [--release LIST] [--parallel] [--cores LIST] [--busy N]
#       [--runs N] [--test-args [RELEASE:]ARGS] [--steps LIST] [--keep DIR] [--dry-run]
#
# --release LIST  13 (or trixie), 12 (or bookworm), or both in the order given (default 13,12)
# --parallel      the releases at once, each on its own half of the cores
# --cores LIST    the whole run on those cores alone (taskset -c LIST), with N processes
#                 (--busy, default 0) spinning at nice 10 on the same cores throughout
# --runs N        the test command N times in a row in its root, each from a new clone
# --test-args A   arguments for scripts/test.sh; "12:A" (or "bookworm:A") for one release alone
# --steps LIST    which of play, web and test to run (default all three)
# --keep DIR      makes the roots in DIR, which must be new or empty, and leaves them there
#                 (default: a temporary folder under /var/tmp, removed at the end)
# --dry-run       checks the arguments and the free space, prints the plan and stops
# It needs root (debootstrap, mount, chroot) and installs debootstrap, Xvfb, xdotool and curl on
# the host where they are missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
self=$root/scripts/clean-root.sh

usage() {
    echo "usage: clean-root.sh [--release 13|12[,...]] [--parallel] [--cores LIST] [--busy N]" >&2
    echo "           [--runs N] [--test-args [RELEASE:]ARGS] [--steps play,web,test]" >&2
    echo "           [--keep DIR] [--dry-run]" >&2
    exit 2
}
refuse() {
    echo "clean-root.sh: $*" >&2
    exit 2
}

# codename NAME: the codename of release NAME (13, 12, or a codename).
codename() {
    case "$1" in
        13 | trixie) echo trixie ;;
        12 | bookworm) echo bookworm ;;
        *) return 1 ;;
    esac
}
declare -A number=([trixie]=13 [bookworm]=12)

# cores_of LIST: the cores of a list such as 0-3,8, one a line, in order, each once.
cores_of() {
    local part
    [[ $1 =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]] || return 1
    for part in ${1//,/ }; do
        if [[ $part == *-* ]]; then
            seq "${part%-*}" "${part#*-}"
        else
            echo "$part"
        fi
    done | sort -n -u
}
# list_of CORE...: the cores, in order, as a list such as 0-3,8.
list_of() {
    local list='' first=$1 last=$1 core
    shift
    for core in "$@" ''; do
        if [[ -n $core ]] && ((core == last + 1)); then
            last=$core
            continue
        fi
        list+=,$first
        ((last == first)) || list+=-$last
        first=$core last=$core
    done
    echo "${list#,}"
}

# ---- The arguments ----

arguments=("$@")
releases=() parallel=false cores='' busy=0 runs=1 keep='' dry_run=false
steps=(play web test)
declare -A test_args=([trixie]='' [bookworm]='')
while (($#)); do
    case "$1" in
        --release | --cores | --busy | --runs | --test-args | --steps | --keep)
            (($# >= 2)) || refuse "$1 needs a value"
            ;;&
        --release)
            releases=()
            IFS=, read -r -a names <<<"$2"
            ((${#names[@]})) || refuse "--release: no release named"
            for name in "${names[@]}"; do
                release=$(codename "$name") || refuse "no release $name: 13 (trixie) or 12 (bookworm)"
                [[ " ${releases[*]} " == *" $release "* ]] || releases+=("$release")
            done
            ;;
        --parallel) parallel=true ;;
        --cores)
            cores_of "$2" >/dev/null || refuse "--cores $2: a list such as 0,1 or 0-3"
            cores=$2
            ;;
        --busy)
            [[ $2 =~ ^[0-9]+$ ]] || refuse "--busy $2: a number of processes"
            busy=$2
            ;;
        --runs)
            [[ $2 =~ ^[1-9][0-9]*$ ]] || refuse "--runs $2: one or more"
            runs=$2
            ;;
        --test-args)
            if [[ $2 =~ ^(13|12|trixie|bookworm):(.*)$ ]]; then
                test_args[$(codename "${BASH_REMATCH[1]}")]=${BASH_REMATCH[2]}
            else
                test_args[trixie]=$2 test_args[bookworm]=$2
            fi
            ;;
        --steps)
            IFS=, read -r -a names <<<"$2"
            for name in "${names[@]}"; do
                [[ $name == play || $name == web || $name == test ]] ||
                    refuse "--steps: no step $name: play, web or test"
            done
            steps=()
            for name in play web test; do
                [[ " ${names[*]} " != *" $name "* ]] || steps+=("$name")
            done
            ((${#steps[@]})) || refuse "--steps: no step named"
            ;;
        --keep) keep=$2 ;;
        --dry-run) dry_run=true ;;
        *) usage ;;
    esac
    case "$1" in
        --parallel | --dry-run) shift ;;
        *) shift 2 ;;
    esac
done
((${#releases[@]})) || releases=(trixie bookworm)

# The run's cores: those named, which must be this script's own, or all of its own.
mapfile -t own < <(cores_of "$(taskset -pc $$ | sed 's/.*: *//')")
if [[ -n $cores ]]; then
    mapfile -t run_cores < <(cores_of "$cores")
    ((${#run_cores[@]})) || refuse "--cores $cores: no core named"
    for core in "${run_cores[@]}"; do
        [[ " ${own[*]} " == *" $core "* ]] ||
            refuse "--cores $cores: no core $core here ($(list_of "${own[@]}"))"
    done
else
    run_cores=("${own[@]}")
fi
# Each release's cores: all of the run's or, with --parallel, a half each, the first's first.
declare -A release_cores=()
if $parallel && ((${#releases[@]} == 2)); then
    ((${#run_cores[@]} >= 2)) || refuse "--parallel: two releases need two cores or more"
    half=$(((${#run_cores[@]} + 1) / 2))
    release_cores[${releases[0]}]=$(list_of "${run_cores[@]:0:half}")
    release_cores[${releases[1]}]=$(list_of "${run_cores[@]:half}")
else
    parallel=false
    for release in "${releases[@]}"; do
        release_cores[$release]=$(list_of "${run_cores[@]}")
    done
fi

# The disk each root takes at its largest, in MB, as measured, with a tenth more: the base,
# and the roots of play, web and test, each a copy of the base with what its step adds.
declare -A disk=(
    [trixie/base]=400 [trixie/play]=1700 [trixie/web]=3650 [trixie/test]=9000
    [bookworm/base]=400 [bookworm/play]=1550 [bookworm/web]=2450 [bookworm/test]=7700)
# disk_needed: MB for the whole run. A root not kept is removed after its step.
disk_needed() {
    local release step sum=0 most=0 largest size
    for release in "${releases[@]}"; do
        largest=0
        for step in "${steps[@]}"; do
            size=${disk[$release/$step]}
            if [[ -n $keep ]]; then
                largest=$((largest + size))
            elif ((size > largest)); then
                largest=$size
            fi
        done
        largest=$((largest + ${disk[$release/base]}))
        sum=$((sum + largest))
        ((largest < most)) || most=$largest
    done
    if [[ -n $keep ]] || $parallel; then
        echo "$sum"
    else
        echo "$most"
    fi
}
# free_mb PATH: the free space, in MB, of the file system that PATH, or its nearest existing
# parent, is on.
free_mb() {
    local place=$1
    until [[ -e $place ]]; do place=$(dirname "$place"); done
    df -P -BM "$place" | awk 'NR == 2 { print $4 + 0 }'
}

plan() {
    local release what
    if $parallel; then
        echo "Debian ${number[${releases[0]}]} and ${number[${releases[1]}]} at once:"
    elif ((${#releases[@]} == 2)); then
        echo "Debian ${number[${releases[0]}]}, then Debian ${number[${releases[1]}]}:"
    fi
    for release in "${releases[@]}"; do
        what=''
        [[ " ${steps[*]} " != *" play "* ]] || what+=", play.sh"
        [[ " ${steps[*]} " != *" web "* ]] || what+=", web.sh"
        if [[ " ${steps[*]} " == *" test "* ]]; then
            what+=", bash scripts/test.sh${test_args[$release]:+ ${test_args[$release]}}"
            ((runs == 1)) || what+=" ($runs runs)"
        fi
        echo "  Debian ${number[$release]} ($release): ${what#, }; on cores ${release_cores[$release]}"
    done
    ((busy == 0)) || echo "  $busy processes spinning at nice 10 on cores $(list_of "${run_cores[@]}")"
}

# ---- This script as it was started: its checks, then the run in namespaces of its own ----

start_run() {
    if [[ -n $keep ]]; then
        [[ ! -e $keep || -d $keep ]] || refuse "--keep $keep: not a folder"
        [[ $(realpath -m -- "$keep") != / ]] || refuse "--keep $keep: the roots are never made in /"
        [[ ! -d $keep || -z $(ls -A -- "$keep") ]] || refuse "--keep $keep: not empty"
    fi
    local place=${keep:-/var/tmp} needed free
    needed=$(disk_needed)
    free=$(free_mb "$place")
    if ((free < needed)); then
        echo "clean-root.sh: needs about $(((needed + 1023) / 1024)) GB free in $place;" \
            "$free MB are" >&2
        exit 1
    fi
    if $dry_run; then
        plan
        echo "  in ${keep:-a temporary folder under /var/tmp}: $needed MB needed, $free MB free"
        exit 0
    fi
    if [[ $(id -u) -ne 0 ]]; then
        echo "clean-root.sh: needs root (debootstrap, mount and chroot)" >&2
        exit 1
    fi

    if [[ -n $keep ]]; then
        mkdir -p "$keep"
        work=$(realpath "$keep")
    else
        work=$(mktemp -d /var/tmp/sdvigusha-roots.XXXXXX)
    fi
    unshared='' init='' init_started=''
    trap end_run EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    echo "clean-root.sh: the roots in $work$([[ -z $keep ]] || echo ", kept")"
    # The run reads a copy of this script: bash reads a script as it runs it, and this one may
    # be edited during an hour's run. setpriv ties unshare to this shell, and unshare the
    # namespace's first process to itself: whatever ends this script ends that process, and with
    # it the kernel ends the namespace.
    cp "$self" "$work/clean-root.sh"
    SDVIGUSHA_CLEAN_ROOT_RUN=$work SDVIGUSHA_CLEAN_ROOT_SOURCE=$root setpriv --pdeathsig KILL -- \
        unshare --pid --fork --kill-child --mount --propagation private --mount-proc -- \
        bash "$work/clean-root.sh" "${arguments[@]}" &
    unshared=$!
    local stat fields
    for _ in $(seq 100); do
        init=$(cat "/proc/$unshared/task/$unshared/children" 2>/dev/null || true)
        init=${init%% *}
        if [[ -n $init ]] && stat=$(cat "/proc/$init/stat" 2>/dev/null); then
            read -r -a fields <<<"${stat##*) }"
            init_started=${fields[19]}
            break
        fi
        sleep 0.05
    done
    local status=0
    wait "$unshared" || status=$?
    unshared=''
    exit "$status"
}

# The namespace's first process, once killed, waits for every other in it before it goes.
init_gone() {
    local stat fields
    stat=$(cat "/proc/$init/stat" 2>/dev/null) || return 0
    read -r -a fields <<<"${stat##*) }"
    [[ ${fields[0]} == Z || ${fields[19]} != "$init_started" ]]
}
end_run() {
    if [[ -n $unshared ]]; then
        kill -KILL "$unshared" 2>/dev/null || true
        wait "$unshared" 2>/dev/null || true
        if [[ -n $init_started ]]; then
            until init_gone; do sleep 0.1; done
        fi
    fi
    # The run's mounts were in its own namespace; findmnt guards against removing a host's
    # folder through one somehow left.
    if [[ -z $keep ]]; then
        if findmnt -rn -o TARGET | grep -q -F "$work/"; then
            echo "clean-root.sh: something is still mounted in $work; left there" >&2
        else
            rm -rf --one-file-system "$work"
        fi
    fi
}

# ---- The run, as the first process of its namespaces ----

# host_sources: "URI SUITE COMPONENTS..." for each suite of the host's apt sources.
host_sources() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $file ]] || continue
        sed -n -E 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+)[[:space:]]+(.*)$/\2 \3/p' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f $file ]] || continue
        awk 'function flush(  n, m, i, j, u, s) {
                 if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                     n = split(uris, u, " "); m = split(suites, s, " ")
                     for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print u[i], s[j], components
                 }
                 types = uris = suites = components = enabled = ""
             }
             /^[[:space:]]*#/ { next }
             /^[[:space:]]*$/ { flush(); next }
             { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "") }
             key == "types" { types = $0 } key == "uris" { uris = $0 }
             key == "suites" { suites = $0 } key == "components" { components = $0 }
             key == "enabled" { enabled = tolower($0) }
             END { flush() }' "$file"
    done
}

# in_root [--x] ROOT COMMAND: runs a shell command in ROOT as its root user, in mount and PID
# namespaces that end with it, or with whatever runs in_root. The root gets its own /proc with
# /proc/sys read-only, a read-only /sys, a /dev of its own with the few devices programs use,
# the clone's repository read-only in /mnt/origin and, with --x, the run's X sockets.
in_root() {
    local x=false
    if [[ $1 == --x ]]; then
        x=true
        shift
    fi
    # shellcheck disable=SC2016 # the inner script's own variables
    setpriv --pdeathsig KILL -- unshare --mount --pid --fork --kill-child --propagation private -- \
        bash -c '
        set -e
        dir=$1 origin=$2 x=$3
        shift 3
        mount -t proc -o nosuid,nodev,noexec proc "$dir/proc"
        mount --bind "$dir/proc/sys" "$dir/proc/sys"
        mount -o remount,bind,ro,nosuid,nodev,noexec "$dir/proc/sys"
        mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$dir/sys"
        mount -t tmpfs -o mode=755,nosuid,size=1m dev "$dir/dev"
        mknod -m 666 "$dir/dev/null" c 1 3
        mknod -m 666 "$dir/dev/zero" c 1 5
        mknod -m 666 "$dir/dev/full" c 1 7
        mknod -m 666 "$dir/dev/random" c 1 8
        mknod -m 666 "$dir/dev/urandom" c 1 9
        mknod -m 666 "$dir/dev/tty" c 5 0
        ln -s /proc/self/fd "$dir/dev/fd"
        ln -s /proc/self/fd/0 "$dir/dev/stdin"
        ln -s /proc/self/fd/1 "$dir/dev/stdout"
        ln -s /proc/self/fd/2 "$dir/dev/stderr"
        mkdir "$dir/dev/pts" "$dir/dev/shm"
        mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5,nosuid,noexec devpts \
            "$dir/dev/pts"
        ln -s pts/ptmx "$dir/dev/ptmx"
        mount -t tmpfs -o mode=1777,nosuid,nodev shm "$dir/dev/shm"
        mkdir -p "$dir/mnt/origin"
        mount --bind -o ro "$origin" "$dir/mnt/origin"
        if $x; then
            mkdir -p "$dir/tmp/.X11-unix"
            mount --bind /tmp/.X11-unix "$dir/tmp/.X11-unix"
        fi
        exec chroot "$dir" env -i "$@"' \
        in_root "$1" "$work/origin.git" "$x" "${user_env[@]}" bash -c "$2" </dev/null
}

say() { printf '\n=== %s: Debian %s: %s\n' "$(date +%T)" "$num" "$*"; }
# failed WHAT [LOG]: says what failed, with the end of its log, and whether the disk is full.
failed() {
    reported=true
    echo "FAIL: Debian $num: $1"
    [[ -z ${2:-} ]] || tail -n 30 "$2"
    disk_full "${2:-}"
}
# disk_full [LOG]: one line if the disk is full, or LOG tells of a lack of space.
disk_full() {
    local free
    free=$(free_mb "$work")
    if ((free < 100)) || { [[ -n $1 ]] && grep -q -E \
        "No space left on device|You don't have enough free space|not enough free space" "$1"; }; then
        echo "clean-root.sh: the disk is full: $free MB free in $work"
    fi
}
# timed NAME FUNCTION: runs a step, and keeps its result, in $result, and its time and the disk
# its root takes for the summary. The step runs in a subshell that stops at its first unchecked failure, and takes
# what it left running with it. Neither timed nor what calls it may stand in a condition, where
# bash would ignore the failures.
timed() {
    local name=$1 started=$SECONDS status
    set +e
    (in_step "$2")
    status=$?
    set -e
    result=passed
    ((status == 0)) || result=failed
    local folder=$dir/$name
    [[ $name != base && $name != upgrade ]] || folder=$dir/base
    printf 'Debian %s  %-8s %-7s %5d s %6s MB\n' "$num" "$name" "$result" $((SECONDS - started)) \
        "$(du -s -m --one-file-system "$folder" 2>/dev/null | cut -f1)" >>"$work/summary"
}
in_step() {
    set -eE
    reported=false level=$BASH_SUBSHELL
    trap 'stopped $LINENO "$BASH_COMMAND"' ERR
    trap kill_jobs EXIT
    "$1"
}
# stopped LINE COMMAND: a step's ERR trap, which names the command that stopped the step; not
# the failures inside command substitutions and pipelines, which the trap sees too.
stopped() {
    if ((BASH_SUBSHELL == level)) && ! $reported; then
        reported=true
        echo "FAIL: Debian $num: $name: line $1: $2"
    fi
}
kill_jobs() {
    local running
    running=$(jobs -p)
    # shellcheck disable=SC2086 # one job a word
    [[ -z $running ]] || kill -KILL $running 2>/dev/null || true
}
# relay LOG: passes its input on, and keeps it in LOG, each line with its time.
relay() {
    local line stamped
    while IFS= read -r line; do
        printf -v stamped '%(%T)T %s' -1 "$line"
        printf '%s\n' "$stamped" >>"$1"
        printf '%s\n' "$stamped"
    done
}
stop() {
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
# drop NAME: a root not kept goes once it has served.
drop() {
    [[ -n $keep || ! -d $dir/$1 ]] || rm -rf --one-file-system "${dir:?}/$1" ||
        echo "could not remove $dir/$1"
}
# How long a step waits for the game's window or the site; the whole run is bounded by CI.
deadline=1800

base_step() {
    say "a minimal Debian from $mirror"
    if ! debootstrap --variant=minbase --force-check-gpg "$release" "$dir/base" "$mirror" \
        >"$dir/debootstrap.log" 2>&1; then
        failed "debootstrap" "$dir/debootstrap.log"
        return 1
    fi
    local base=$dir/base signed='' entry
    # The release's own sources at the host's mirror, as its installer writes them.
    rm -f "$base/etc/apt/sources.list"
    [[ ! -f $base/usr/share/keyrings/debian-archive-keyring.gpg ]] ||
        signed='Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'
    printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\n%s\n\n' \
        "$mirror" "$release $release-updates" "$signed" \
        "$security" "$release-security" "$signed" >"$base/etc/apt/sources.list.d/debian.sources"
    # Of apt's settings the proxies alone, in a file of their own: the host's files may belong
    # to a package of its release, or switch apt's checks off. apt-config shows an empty
    # Proxy above each one for a single host, which is apt's default.
    apt-config dump 2>/dev/null | grep -E '^Acquire::(http|https|ftp)::Proxy(::[^ ]+)? ' |
        grep -v -E ' "";$' >"$base/etc/apt/apt.conf.d/80proxy" ||
        rm "$base/etc/apt/apt.conf.d/80proxy"
    rm -f "$base/etc/resolv.conf"
    [[ ! -e /etc/resolv.conf ]] || cp -L /etc/resolv.conf "$base/etc/resolv.conf"
    # The authorities the host's administrator added, which ca-certificates takes in when git
    # brings it: those in /usr/local, and those named in ca-certificates.conf that no package
    # brought.
    local added=/usr/local/share/ca-certificates
    mkdir -p "$base$added"
    [[ ! -d $added ]] || cp -a "$added/." "$base$added/"
    if [[ -f /etc/ca-certificates.conf ]]; then
        while IFS= read -r entry; do
            case "$entry" in '' | '#'* | '!'* | mozilla/*) continue ;; esac
            [[ -f /usr/share/ca-certificates/$entry ]] || continue
            ! dpkg-query -S "/usr/share/ca-certificates/$entry" >/dev/null 2>&1 || continue
            mkdir -p "$(dirname "$base$added/host/$entry")"
            cp -L "/usr/share/ca-certificates/$entry" "$base$added/host/$entry"
        done </etc/ca-certificates.conf
    fi
}

upgrade_step() {
    say "brought up to date"
    if ! in_root "$dir/base" 'set -e
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive apt-get upgrade -y -q' >"$dir/upgrade.log" 2>&1; then
        failed "bringing it up to date" "$dir/upgrade.log"
        return 1
    fi
}

# new_root NAME: a copy of the base, git installed as the README says, and a clone of the commit.
new_root() {
    if ! cp -a --reflink=auto "$dir/base" "$dir/$1" 2>"$dir/$1-root.log"; then
        failed "copying the base" "$dir/$1-root.log"
        return 1
    fi
    if ! in_root "$dir/$1" 'set -e
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q git
        git clone -q /mnt/origin /root/sdvigusha' >"$dir/$1-root.log" 2>&1; then
        failed "installing git and cloning in a new root" "$dir/$1-root.log"
        return 1
    fi
}

play_step() {
    say "play.sh in a new root, on a private X server"
    new_root play || return 1
    local xvfb display play window='' started=$SECONDS candidate
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb=$!
    for _ in $(seq 600); do
        [[ ! -s $dir/display ]] || break
        sleep 0.05
    done
    if [[ ! -s $dir/display ]]; then
        failed "Xvfb did not start" "$dir/xvfb.log"
        return 1
    fi
    display=:$(head -n 1 "$dir/display")
    in_root --x "$dir/play" "cd /root/sdvigusha && DISPLAY=$display exec bash scripts/play.sh" \
        >"$dir/play.log" 2>&1 &
    play=$!
    while kill -0 "$play" 2>/dev/null && [[ -z $window ]] && ((SECONDS - started < deadline)); do
        sleep 1
        # xdotool's search reads the title as the game's Xlib wrote it for a machine with no
        # locale (Latin-1), so the window is found by its Latin part and checked by its name.
        for candidate in $(DISPLAY=$display xdotool search --name 'by Drovnik$' 2>/dev/null); do
            [[ $(DISPLAY=$display xdotool getwindowname "$candidate") != "Сдвигуша by Drovnik" ]] ||
                window=$candidate
        done
    done
    if [[ -n $window ]]; then
        echo "its window is up after $((SECONDS - started)) s:" \
            "$(DISPLAY=$display xdotool getwindowname "$window")"
        DISPLAY=$display xdotool windowclose "$window" 2>/dev/null || true
    else
        failed "play.sh showed no window in $((SECONDS - started)) s" "$dir/play.log"
    fi
    stop "$play"
    stop "$xvfb"
    [[ -n $window ]]
}

web_step() {
    say "web.sh in a new root, and its page loaded"
    new_root web || return 1
    local port=$((20000 + RANDOM % 20000)) web served=false files file type ok=true
    local started=$SECONDS
    in_root "$dir/web" "cd /root/sdvigusha && exec bash scripts/web.sh --port $port" \
        >"$dir/web.log" 2>&1 &
    web=$!
    while kill -0 "$web" 2>/dev/null && ((SECONDS - started < deadline)); do
        if curl -sf -o /dev/null "http://localhost:$port/"; then
            served=true
            break
        fi
        sleep 1
    done
    if $served; then
        echo "serving after $((SECONDS - started)) s"
        # Every file the page asks for, and the types a browser insists on.
        files=$(curl -sf "http://localhost:$port/" | grep -o -E '(src|href)="[^"#:]+"' |
            cut -d'"' -f2 || true)
        for file in "" $files sdvigusha.wasm sw.js; do
            if type=$(curl -sf -o /dev/null -w '%{content_type}' "http://localhost:$port/$file"); then
                echo "/$file: $type"
            else
                failed "/$file was not served"
                ok=false
            fi
        done
        if [[ $(curl -sf -o /dev/null -w '%{content_type}' "http://localhost:$port/sdvigusha.wasm" ||
            true) != application/wasm* ]]; then
            failed "the .wasm is not served as application/wasm"
            ok=false
        fi
    else
        failed "web.sh served nothing in $((SECONDS - started)) s" "$dir/web.log"
        ok=false
    fi
    stop "$web"
    $ok
}

test_step() {
    say "the test command in a new root"
    new_root test || return 1
    local run started
    for run in $(seq "$runs"); do
        say "test run $run of $runs: bash scripts/test.sh ${test_args[$release]}"
        started=$SECONDS
        if in_root "$dir/test" "set -e
            rm -rf /root/sdvigusha
            git clone -q /mnt/origin /root/sdvigusha
            cd /root/sdvigusha
            bash scripts/test.sh ${test_args[$release]}" 2>&1 | relay "$dir/test-$run.log"; then
            echo "test run $run passed in $((SECONDS - started)) s"
        else
            reported=true
            echo "FAIL: Debian $num: test run $run, after $((SECONDS - started)) s"
            disk_full "$dir/test-$run.log"
            return 1
        fi
    done
}

# run_release RELEASE: its base, then each step; writes "passed" or "failed" in its folder.
run_release() {
    release=$1 num=${number[$1]} dir=$work/${number[$1]}
    local outcome=passed step
    mkdir -p "$dir"
    ! $parallel || taskset -pc "${release_cores[$release]}" "$BASHPID" >/dev/null
    for step in base upgrade "${steps[@]}"; do
        timed "$step" "${step}_step"
        [[ $step == base || $step == upgrade ]] || drop "$step"
        [[ $result == passed ]] || outcome=failed
        # Nothing goes on from a base that failed.
        [[ $outcome == passed || $step != base && $step != upgrade ]] || break
    done
    drop base
    echo "$outcome" >"$dir/outcome"
}

run_all() {
    work=$SDVIGUSHA_CLEAN_ROOT_RUN root=$SDVIGUSHA_CLEAN_ROOT_SOURCE
    unset SDVIGUSHA_CLEAN_ROOT_RUN SDVIGUSHA_CLEAN_ROOT_SOURCE
    [[ -z $cores ]] || taskset -pc "$cores" $$ >/dev/null
    for _ in $(seq "$busy"); do
        nice -n 10 bash -c 'while :; do :; done' &
    done

    # The host's own tools: the roots are made with debootstrap, the game's window is seen here.
    local tools=()
    command -v debootstrap >/dev/null || tools+=(debootstrap)
    command -v Xvfb >/dev/null || tools+=(xvfb)
    command -v xdotool >/dev/null || tools+=(xdotool)
    command -v curl >/dev/null || tools+=(curl)
    if ((${#tools[@]})); then
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${tools[@]}"
    fi

    # The host's Debian mirrors: its first source of a Debian suite's main component, and of a
    # security suite's.
    local suite='^(buster|bullseye|bookworm|trixie|forky|duke|sid|oldoldstable|oldstable|stable|testing|unstable)'
    mirror=$(host_sources | awk -v suite="$suite(-updates)?\$" \
        '$2 ~ suite && / main( |$)/ { sub(/\/+$/, "", $1); print $1; exit }')
    security=$(host_sources | awk -v suite="$suite-security\$" \
        '$2 ~ suite && / main( |$)/ { sub(/\/+$/, "", $1); print $1; exit }')
    mirror=${mirror:-http://deb.debian.org/debian}
    if [[ -z $security && $mirror == */debian ]]; then
        security=$mirror-security
    fi
    security=${security:-http://deb.debian.org/debian-security}

    # The commit to clone, in a repository of its own that the roots may read.
    git -c safe.directory="$root" clone -q --bare --no-hardlinks "$root" "$work/origin.git"

    # The environment of a new user: no LANG, no tool settings of this host; proxies pass.
    user_env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
        TERM=dumb)
    local variable
    for variable in http_proxy https_proxy ftp_proxy all_proxy no_proxy \
        HTTP_PROXY HTTPS_PROXY FTP_PROXY ALL_PROXY NO_PROXY; do
        [[ -z ${!variable:-} ]] || user_env+=("$variable=${!variable}")
    done

    # The run's X servers put their sockets here, where neither the host nor other runs look;
    # the play step's root alone is given it.
    [[ -d /tmp/.X11-unix ]] || mkdir -m 1777 /tmp/.X11-unix
    mount -t tmpfs -o mode=1777,nosuid,nodev,size=1m x11 /tmp/.X11-unix

    plan
    local status=0 release each=() pid
    if $parallel; then
        for release in "${releases[@]}"; do
            run_release "$release" 2>&1 | sed -u "s/^/[${number[$release]}] /" &
            each+=($!)
        done
        for pid in "${each[@]}"; do
            wait "$pid" || true
        done
    else
        for release in "${releases[@]}"; do
            run_release "$release"
        done
    fi
    for release in "${releases[@]}"; do
        [[ $(cat "$work/${number[$release]}/outcome" 2>/dev/null) == passed ]] || status=1
    done
    printf '\n=== %s: the run %s\n' "$(date +%T)" "$( ((status == 0)) && echo passed || echo failed)"
    for release in "${releases[@]}"; do
        grep "^Debian ${number[$release]} " "$work/summary" || true
    done
    return "$status"
}

if [[ -n ${SDVIGUSHA_CLEAN_ROOT_RUN:-} && $$ -eq 1 ]]; then
    run_all
else
    start_run
fi
