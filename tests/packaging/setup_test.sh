#!/usr/bin/env bash
# Runs scripts/setup.sh on a PATH of its own, with stand-ins for dpkg-query, id, sudo, apt-get and
# cmake that only log their calls: nothing is installed or built. Where it cannot install what
# is missing, it must say what and how in two lines and fail, never "sudo: command not found".
# The stand-ins' bodies are single-quoted: they expand when they run, not here.
# shellcheck disable=SC2016
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bash=$(command -v bash)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-ins read their case from the files beside their folder: missing (the packages not
# installed), uid, fails (the apt-get command that fails), and log their calls to log.
mkdir "$work/fakes"
fake() { printf '#!%s\nhere=${0%%/*}/..\n%s\n' "$bash" "$2" >"$work/fakes/$1"; }
fake dpkg-query 'for p in $(<"$here/missing"); do [[ $p == "${*: -1}" ]] && exit 1; done
printf "install ok installed"'
fake id 'echo "$(<"$here/uid")"'
# Clears the environment, as sudo does.
fake sudo 'echo "sudo $*" >>"$here/log"; exec env -i PATH="$PATH" "$@"'
fake apt-get 'echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >>"$here/log"
[[ $1 == "$(<"$here/fails")" ]] && { echo "E: failing on purpose" >&2; exit 100; }
exit 0'
fake cmake 'echo "cmake $*" >>"$here/log"'
fake emcmake 'echo "emcmake $* (NODE_PATH=${NODE_PATH:-})" >>"$here/log"'
fake npm 'echo "npm $*" >>"$here/log"'
fake node 'exit 0'
chmod +x "$work/fakes"/*

# shellcheck source=../../testkit/check.sh
source "$root/testkit/check.sh"
cases=0
# setup_case NAME UID TOOLS FAILS MISSING ARGS STATUS ERR LOG: runs setup.sh ARGS as user UID, with
# the stand-ins TOOLS on the PATH, apt-get failing on FAILS and MISSING not installed; then
# expects exit status STATUS, ERR as the last lines on stderr (or none) and LOG as the calls.
setup_case() {
    local name=$1 uid=$2 tools=$3 fails=$4 missing=$5 args=$6 status=$7 err=$8 log=$9
    local dir=$work/case$cases got=0 tool
    cases=$((cases + 1))
    mkdir -p "$dir/bin"
    for tool in grep dirname env; do ln -s "$(command -v "$tool")" "$dir/bin/$tool"; done
    for tool in $tools; do ln -s "$work/fakes/$tool" "$dir/bin/$tool"; done
    echo "$uid" >"$dir/uid"
    echo "$fails" >"$dir/fails"
    echo "$missing" >"$dir/missing"
    : >"$dir/log"
    # shellcheck disable=SC2086
    env -i PATH="$dir/bin" HOME="$dir" "$bash" "$root/scripts/setup.sh" $args \
        >"$dir/out" 2>"$dir/err" || got=$?
    local problems=()
    ((got == status)) || problems+=("exit status $got, expected $status")
    if [[ -n $err ]]; then
        [[ $(tail -n 2 "$dir/err") == "$err" ]] || problems+=("unexpected stderr")
    else
        [[ ! -s $dir/err ]] || problems+=("unexpected stderr")
    fi
    ! grep -q 'command not found' "$dir/err" || problems+=("a command was not found")
    [[ $(<"$dir/log") == "$log" ]] || problems+=("unexpected calls")
    if ((${#problems[@]})); then
        echo "$name: ${problems[*]}"
        echo "--- stderr:"
        cat "$dir/err"
        echo "--- calls:"
        cat "$dir/log"
    fi
    check "$name" test "${#problems[@]}" -eq 0
}

all="dpkg-query id sudo apt-get cmake"
no_sudo="dpkg-query id apt-get cmake"
configure="cmake -S $root -B $root/build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo"
configure_test="$configure -DBUILD_TESTING=ON"
configure+=" -DBUILD_TESTING=OFF"
command="setup.sh: to install them, run as root: apt-get update && apt-get install"
command+=" --no-install-recommends"

setup_case 'nothing missing, not root, no sudo' 1000 "$no_sudo" - "" "" 0 "" \
    "$configure
cmake --build $root/build --target sdvigusha"

setup_case 'not root, no sudo' 1000 "$no_sudo" - "qt6-base-dev lintian" "" 1 \
    "setup.sh: not root, and no sudo to become root; missing: qt6-base-dev
$command qt6-base-dev" ""

setup_case 'not root, no sudo, the tests need lintian too' 1000 "$no_sudo" - "qt6-base-dev lintian" \
    --test 1 \
    "setup.sh: not root, and no sudo to become root; missing: qt6-base-dev lintian
$command qt6-base-dev lintian" ""

setup_case 'not root, sudo, apt-get install fails' 1000 "$all" install "cmake weston" --test 1 \
    "setup.sh: sudo apt-get install failed; missing: cmake weston
$command cmake weston" \
    "sudo apt-get update -q
apt-get update -q (DEBIAN_FRONTEND=)
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends cmake weston
apt-get install -y -q --no-install-recommends cmake weston (DEBIAN_FRONTEND=noninteractive)"

setup_case 'root, apt-get update fails' 0 "$no_sudo" update "g++" "" 1 \
    "setup.sh: apt-get update failed; missing: g++
$command g++" \
    "apt-get update -q (DEBIAN_FRONTEND=)"

setup_case 'root, no apt-get' 0 "dpkg-query id cmake" - "g++" "" 1 \
    "setup.sh: no apt-get here (this sets up Debian 13 or 12); missing: g++
$command g++" ""

setup_case 'root, installs' 0 "$no_sudo" - "cmake lintian" --test 0 "" \
    "apt-get update -q (DEBIAN_FRONTEND=)
apt-get install -y -q --no-install-recommends cmake lintian (DEBIAN_FRONTEND=noninteractive)
$configure_test
cmake --build $root/build"

setup_case 'not root, installs through sudo' 1000 "$all" - "cmake" "" 0 "" \
    "sudo apt-get update -q
apt-get update -q (DEBIAN_FRONTEND=)
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends cmake
apt-get install -y -q --no-install-recommends cmake (DEBIAN_FRONTEND=noninteractive)
$configure
cmake --build $root/build --target sdvigusha"

# The browser build. A node and npm already here are kept: Debian's npm would conflict with an
# npm that came with another node.
web="dpkg-query id apt-get cmake emcmake"
configure_web="emcmake cmake -S $root -B $root/build-web -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel"
configure_web_test="$configure_web -DBUILD_TESTING=ON (NODE_PATH=/usr/share/nodejs)"
configure_web+=" -DBUILD_TESTING=OFF (NODE_PATH=/usr/share/nodejs)"
npm_ci="npm ci --prefix $root/testkit/web --no-audit --no-fund --loglevel=error"

setup_case 'web, nothing missing' 0 "$web" - "" --web 0 "" \
    "$configure_web
cmake --build $root/build-web --target site"

setup_case 'web, installs Emscripten alone' 0 "$web" - "emscripten chromium" --web 0 "" \
    "apt-get update -q (DEBIAN_FRONTEND=)
apt-get install -y -q --no-install-recommends emscripten (DEBIAN_FRONTEND=noninteractive)
$configure_web
cmake --build $root/build-web --target site"

setup_case 'web tests, node and npm here' 0 "$web node npm" - "emscripten firefox-esr npm" \
    "--web --test" 0 "" \
    "apt-get update -q (DEBIAN_FRONTEND=)
apt-get install -y -q --no-install-recommends emscripten firefox-esr (DEBIAN_FRONTEND=noninteractive)
$configure_web_test
cmake --build $root/build-web
$npm_ci"

setup_case 'web tests, npm but no node' 0 "$web npm" - "chromium nodejs npm" "--web --test" 0 "" \
    "apt-get update -q (DEBIAN_FRONTEND=)
apt-get install -y -q --no-install-recommends chromium nodejs (DEBIAN_FRONTEND=noninteractive)
$configure_web_test
cmake --build $root/build-web
$npm_ci"

usage="usage: setup.sh [--windows | --web] [--test]
       setup.sh --install-only [--linux] [--windows] [--web] [--test]"
setup_case 'web and windows at once' 0 "$web" - "" "--web --windows" 2 "$usage" ""
setup_case 'install only, nothing named' 0 "$web" - "" "--install-only --test" 2 "$usage" ""

# Everything the test command needs, named at once where it cannot be installed.
setup_case 'install only, every program' 1000 "$no_sudo" - "xdotool nsis weston firefox-esr" \
    "--install-only --linux --windows --web --test" 1 \
    "setup.sh: not root, and no sudo to become root; missing: weston nsis xdotool firefox-esr
$command weston nsis xdotool firefox-esr" ""
setup_case 'install only, installs and builds nothing' 0 "$web" - "emscripten" \
    "--install-only --web" 0 "" \
    "apt-get update -q (DEBIAN_FRONTEND=)
apt-get install -y -q --no-install-recommends emscripten (DEBIAN_FRONTEND=noninteractive)"

checks_done
