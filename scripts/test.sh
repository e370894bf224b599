#!/usr/bin/env bash
# Installs what is missing, builds the game for Linux, for Windows and for the browser with
# warnings as errors, and runs every test: the Windows program's under Wine, the browser's in
# headless Chromium and Firefox.
#
#   bash scripts/test.sh [--only STAGE,...]
#
# --only runs those stages alone, of null, windows, linux, web, sanitize and reproducible (all,
# in that order, by default); the Linux suites drive the Windows program only where the windows
# stage runs too.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

all=(null windows linux web sanitize reproducible)
stages=("${all[@]}")
if (($#)); then
    if [[ $1 != --only || $# -ne 2 ]]; then
        echo "usage: test.sh [--only STAGE,...] (stages: ${all[*]})" >&2
        exit 2
    fi
    IFS=, read -r -a stages <<<"$2"
    for stage in "${stages[@]}"; do
        if [[ " ${all[*]} " != *" $stage "* ]]; then
            echo "test.sh: no stage '$stage' (stages: ${all[*]})" >&2
            exit 2
        fi
    done
fi
runs() { [[ " ${stages[*]} " == *" $1 "* ]]; }

# What every stage below needs, installed at once; or, where it cannot be, named at once.
bash "$root/scripts/setup.sh" --install-only --linux --windows --web --test

# The portable suites on the backend with no window system, which a port starts from.
if runs null; then
    cmake -S "$root" -B "$root/build-null" -G Ninja -DSDVIGUSHA_BACKEND=null -DBUILD_TESTING=ON \
        -DSDVIGUSHA_WERROR=ON
    cmake --build "$root/build-null"
    (cd "$root/build-null" && ctest --output-on-failure -j "$(nproc)")
fi

# The Windows program first: the Linux build's end-to-end suites under Wine drive it.
windows_build=()
if runs windows; then
    SDVIGUSHA_CMAKE_ARGS="-DSDVIGUSHA_WERROR=ON" bash "$root/scripts/windows.sh" --test
    windows_build=("-DSDVIGUSHA_WINDOWS_BUILD=$root/build-win")
fi

if runs linux; then
    SDVIGUSHA_CMAKE_ARGS="-DSDVIGUSHA_WERROR=ON ${windows_build[*]} ${SDVIGUSHA_CMAKE_ARGS:-}" \
        bash "$root/scripts/setup.sh" --test
    (cd "$root/build" && ctest --output-on-failure -j "$(nproc)")
fi

# The browser's program: built with Emscripten, its suites in headless Chromium and Firefox
# ESR, a few browsers at a time, so that each paints at the pace of its frames.
if runs web; then
    SDVIGUSHA_CMAKE_ARGS="-DSDVIGUSHA_WERROR=ON" bash "$root/scripts/setup.sh" --web --test
    (cd "$root/build-web" && ctest --output-on-failure -j 4)
fi

# The same suites again, built with AddressSanitizer and UndefinedBehaviorSanitizer. Not the
# Wayland client: a module that Qt's Wayland plugin loads and unloads again leaves a one-time
# allocation that LeakSanitizer can no longer name, so no suppression can single it out.
# Built with CMake's default generator, Make, in parallel, where the others use Ninja: a rule
# that leans on Ninja's making of output folders fails here.
if runs sanitize; then
    cmake -S "$root" -B "$root/build-sanitize" -G "Unix Makefiles" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSDVIGUSHA_WERROR=ON -DSDVIGUSHA_SANITIZE=ON
    cmake --build "$root/build-sanitize" -j "$(nproc)"
    # Qt 6.8 asks the desktop portal for its settings at every start and leaves the call's
    # watcher to the process's end where no portal answers; the unwinder that sanitizer builds
    # can afford stops inside Qt, so no suppression could single it out: the game asks no
    # portal of anything.
    (cd "$root/build-sanitize" &&
        QT_NO_XDG_DESKTOP_PORTAL=1 \
            LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0" \
            ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" \
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
            ctest --output-on-failure -j "$(nproc)" -LE wayland)
fi

# Every artefact built twice more, from clean clones of the commit, as two different people
# would build it: the same bytes both times.
if runs reproducible; then
    bash "$root/tests/packaging/reproducible_test.sh" "$root"
fi
