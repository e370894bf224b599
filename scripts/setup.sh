#!/usr/bin/env bash
# Installs what is missing on Debian 12 to build the game and configures it in ./build; then
# builds the game alone or, with --test, everything the tests need as well. Run by play.sh
# and test.sh.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libxcb1-dev fonts-dejavu-core)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(xvfb xauth libx11-dev libxtst-dev x11-utils desktop-file-utils appstream
        librsvg2-bin file man-db dpkg-dev weston qt6-wayland openbox xfwm4 icewm dbus-daemon python3-xlib imagemagick)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    ${SDVIGUSHA_CMAKE_ARGS:-}
if [[ "${1:-}" == "--test" ]]; then
    cmake --build "$root/build"
else
    cmake --build "$root/build" --target sdvigusha
fi
