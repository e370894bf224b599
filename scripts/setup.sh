#!/usr/bin/env bash
# Installs what is missing on Debian 13 or 12 to build the game and configures it in ./build;
# then builds the game alone or, with --test, everything the tests need as well. With --windows,
# the same for the Windows program, cross-built with MinGW-w64 in ./build-win, its tests to
# run under Wine; with --web, the browser build with Emscripten in ./build-web (the site, or with
# --test everything, and the test tools from npm). Run by play.sh, windows.sh, web.sh and test.sh.
#
# With --install-only it builds nothing: it installs what all the programs it is given need
# (--linux, --windows, --web; with --test, their tests' too), so that one command installs, or
# names, everything at once.
set -euo pipefail

usage() {
    echo "usage: setup.sh [--windows | --web] [--test]" >&2
    echo "       setup.sh --install-only [--linux] [--windows] [--web] [--test]" >&2
    exit 2
}
programs=()
test=false
install_only=false
for argument in "$@"; do
    case "$argument" in
        --linux | --windows | --web) programs+=("${argument#--}") ;;
        --test) test=true ;;
        --install-only) install_only=true ;;
        *) usage ;;
    esac
done
if $install_only; then
    ((${#programs[@]})) || usage
else
    # One program is built at a time, Linux's unless another is named.
    ((${#programs[@]} <= 1)) || usage
    programs=("${programs[0]:-linux}")
fi

# needs PROGRAM: the packages that PROGRAM's build needs, and with --test its tests'. The icons
# are rendered in every build: rsvg-convert (librsvg2-bin) and icotool (icoutils).
needs() {
    case "$1" in
        web)
            echo cmake ninja-build emscripten librsvg2-bin icoutils
            if $test; then
                echo chromium firefox-esr fonts-dejavu-core doctest-dev
                # Orca over the site in a real browser window.
                echo xvfb xauth openbox dbus-daemon at-spi2-core python3-pyatspi python3-xlib \
                    orca speech-dispatcher
                # A node of another origin (with its own npm) may be here already; Debian's
                # npm would conflict with it.
                command -v node >/dev/null || echo nodejs
                command -v npm >/dev/null || echo npm
            fi
            ;;
        windows)
            echo cmake ninja-build g++-mingw-w64-x86-64-posix nsis zip librsvg2-bin icoutils
            if $test; then
                echo wine wine64 fonts-wine xvfb xauth xdotool doctest-dev imagemagick
            fi
            ;;
        linux)
            echo cmake ninja-build g++ pkgconf qt6-base-dev libxcb1-dev fonts-dejavu-core \
                librsvg2-bin icoutils
            if $test; then
                echo xvfb xauth libx11-dev libxtst-dev x11-utils desktop-file-utils appstream \
                    file man-db dpkg-dev lintian weston qt6-wayland doctest-dev \
                    openbox xfwm4 icewm dbus-daemon python3-xlib imagemagick \
                    at-spi2-core python3-pyatspi orca speech-dispatcher \
                    git diffoscope-minimal unzip xxd clang-format
            fi
            ;;
    esac
}
packages=()
for program in "${programs[@]}"; do
    for package in $(needs "$program"); do
        [[ " ${packages[*]} " == *" $package "* ]] || packages+=("$package")
    done
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

# Where the packages cannot be installed from here, say which and how, in two lines.
give_up() {
    echo "setup.sh: $1; missing: ${missing[*]}" >&2
    echo "setup.sh: to install them, run as root:" \
        "apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
}

if ((${#missing[@]})); then
    command -v apt-get >/dev/null || give_up "no apt-get here (this sets up Debian 13 or 12)"
    as_root=()
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null || give_up "not root, and no sudo to become root"
        as_root=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    # sudo clears the environment, so the front end is set on apt-get's side of it.
    "${as_root[@]}" apt-get update -q || give_up "${as_root[*]:+sudo }apt-get update failed"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}" ||
        give_up "${as_root[*]:+sudo }apt-get install failed"
fi

$install_only && exit 0

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The tests, and their tools, only when asked for.
testing=-DBUILD_TESTING=$($test && echo ON || echo OFF)
if [[ ${programs[0]} == web ]]; then
    # Emscripten's optimiser needs Debian's node modules.
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    # SDVIGUSHA_CMAKE_ARGS may hold several arguments: split on purpose.
    # shellcheck disable=SC2086
    emcmake cmake -S "$root" -B "$root/build-web" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
        "$testing" ${SDVIGUSHA_CMAKE_ARGS:-}
    if $test; then
        cmake --build "$root/build-web"
        npm ci --prefix "$root/testkit/web" --no-audit --no-fund --loglevel=error
    else
        cmake --build "$root/build-web" --target site
    fi
    exit 0
fi
if [[ ${programs[0]} == windows ]]; then
    build=$root/build-win
    configuration=(-DCMAKE_BUILD_TYPE=Release
        "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-w64-x86_64.cmake")
else
    build=$root/build
    configuration=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
# SDVIGUSHA_CMAKE_ARGS may hold several arguments: split on purpose.
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja "${configuration[@]}" "$testing" ${SDVIGUSHA_CMAKE_ARGS:-}
if $test || [[ ${programs[0]} == windows ]]; then
    # The Windows program comes with its installer and zip.
    cmake --build "$build"
else
    cmake --build "$build" --target sdvigusha
fi
