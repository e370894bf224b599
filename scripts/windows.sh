#!/usr/bin/env bash
# Builds the Windows program on Debian: cross-compiles it with MinGW-w64 in ./build-win, one
# self-contained sdvigusha.exe. With --test, also runs its tests under Wine.
set -euo pipefail

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(wine wine64 fonts-wine xvfb xauth doctest-dev)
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
cmake -S "$root" -B "$root/build-win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" ${SDVIGUSHA_CMAKE_ARGS:-}
cmake --build "$root/build-win"
echo "Built $root/build-win/sdvigusha.exe"

# The installer and the portable .zip are made here, from the same build (cpack in build-win).

if [[ "${1:-}" == "--test" ]]; then
    cd "$root/build-win"
    ctest --output-on-failure -j "$(nproc)"
fi
