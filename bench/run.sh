#!/usr/bin/env bash
# Builds the benchmarks and runs them, each on a private Xvfb of its own (the shuffle also on
# Qt's offscreen platform). Pass --quick to skip the minute-long nesting benchmark.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
cmake --build "$build" --target benchmarks >/dev/null
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
xvfb="$root/testkit/with-xvfb.sh"

echo "== start-up, slide, idle and memory: the game and its floors"
QT_QPA_PLATFORM=xcb "$xvfb" "$build/bench/desktop_bench" "$build/sdvigusha" \
    "$build/testkit/qt_floor" "$build/testkit/xlib_floor" "${RUNS:-7}"
# The Windows program, where its build is: under Wine, against Win32's floor, on a screen
# large enough for both windows.
windows_build=${WINDOWS_BUILD:-$root/build-win}
if [[ -f "$windows_build/sdvigusha.exe" && -f "$windows_build/testkit/win32_floor.exe" ]]; then
    echo
    echo "== start-up, slide, idle and memory: the Windows program under Wine and its floor"
    XVFB_ARGS="-screen 0 1600x1200x24" "$xvfb" "$root/testkit/with-prefix.sh" "" \
        "$build/bench/wine_bench" "$windows_build/sdvigusha.exe" \
        "$windows_build/testkit/win32_floor.exe" "${RUNS:-7}"
fi
# The browser version, where its build and the test tools are: in headless Chromium and
# Firefox ESR, against a floor page of plain buttons.
web_site=${WEB_SITE:-$root/build-web/site}
if [[ -f "$web_site/sdvigusha.wasm" && -d "$root/testkit/web/node_modules" ]]; then
    echo
    echo "== the browser version and its floor"
    # The page audit's own packages (Lighthouse), apart from the tests' so that their npm ci
    # does not fetch it. Without them the benchmark says so and measures the rest.
    bench_web="$root/bench/web"
    if [[ ! -f "$bench_web/node_modules/lighthouse/package.json" ||
          "$bench_web/package-lock.json" -nt "$bench_web/node_modules/.package-lock.json" ]]; then
        if ! command -v npm >/dev/null; then
            echo "(no npm here: the page audit is left out)"
        elif ! npm_said=$(npm ci --prefix "$bench_web" --no-audit --no-fund --loglevel=error 2>&1); then
            echo "(npm ci in bench/web failed, so the page audit is left out:)"
            tail -n 5 <<<"$npm_said" | sed 's/^/  /'
        fi
    fi
    node "$root/bench/web_bench.mjs" "$web_site" "${RUNS:-7}"
fi
echo
echo "== the window's description"
"$build/bench/description_bench"
echo
echo "== shuffle against its floor, and on the X server against no display"
offscreen=$(QT_QPA_PLATFORM=offscreen "$build/bench/shuffle_bench")
onX=$(QT_QPA_PLATFORM=xcb "$xvfb" "$build/bench/shuffle_bench")
printf '%s\n%s\n' "$offscreen" "$onX"
median() { awk '/shuffle, 150 random moves/ { print $5 }' <<<"$1"; }
awk -v x="$(median "$onX")" -v none="$(median "$offscreen")" \
    'BEGIN { printf "  shuffle on Xvfb / offscreen          %7.2f  (target: at most 1.3)\n", x / none }'
if [[ "${1:-}" != "--quick" ]]; then
    echo
    echo "== nested shuffles"
    QT_QPA_PLATFORM=xcb "$xvfb" "$build/bench/nesting_bench" || echo "(the flood ended the program)"
fi
