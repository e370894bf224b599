// The Windows program under Wine against Win32's own floor (testkit/floors/win32_floor.cpp: a plain
// window with fifteen buttons in the same fonts), both run with `wine` in the same prefix and
// on the same X server, started several times, interleaved: start-up to the first frame, a
// user's slide as the screen shows it, idling, memory and size. Run it through
// testkit/with-prefix.sh on a private X server (bench/run.sh does). Prints one table:
// medians with [min, max].
//
//   wine_bench GAME.exe FLOOR.exe [RUNS]

// NOLINTBEGIN(cppcoreguidelines-pro-type-union-access): XEvent is Xlib's union

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "process.h"
#include "spread.h"
#include "testkit/wine_screen.h"

extern char** environ;

namespace {

using bench::Clock;
using bench::cpuTicks;
using bench::field;
using bench::fileSize;
using bench::msSince;
using bench::readFile;
using bench::row;
using bench::Spread;
using bench::spread;

constexpr const char* kGameTitle = "Сдвигуша by Drovnik";
constexpr const char* kFloorTitle = "Win32 floor";
constexpr const char* kSolved = "123456789ABCDEF.";

// ---- What /proc tells of a process ----

// ---- One program under Wine, started and watched ----

struct Sample {
    double mapped = 0;  // ms from exec to the window mapped
    double frame = 0;   // ms from exec to its first whole frame (the game's: shuffled)
    long residentKiB = 0;
    long peakKiB = 0;
    long privateKiB = 0;  // private pages, clean and dirty
    long privateDirtyKiB = 0;
    long idleTicks = 0;
};

struct Running {
    pid_t pid = 0;
    wine::WindowId window = 0;
    wine::Geometry geometry;
    Sample sample;
};

bool spawn(const std::string& exe, pid_t& pid) {
    std::string wine = "wine";
    char* argv[] = {wine.data(), const_cast<char*>(exe.c_str()), nullptr};
    return posix_spawnp(&pid, "wine", nullptr, nullptr, argv, environ) == 0;
}

// Starts a program and waits for its first frame that `whole` accepts.
template <typename Whole>
std::optional<Running> start(const wine::Screen& screen, const std::string& exe, const char* title,
                             Whole whole) {
    Running running;
    const auto exec = Clock::now();
    if (!spawn(exe, running.pid)) {
        return std::nullopt;
    }
    while (running.window == 0 && msSince(exec) < 20000) {
        const auto found = screen.windows(title);
        if (!found.empty()) {
            running.window = found.front();
            running.sample.mapped = msSince(exec);
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    const auto frame = screen.frame(running.window);
    if (!frame) {
        return std::nullopt;
    }
    running.geometry = wine::Geometry(frame->width, frame->height, 96);
    wine::Image last;
    while (msSince(exec) < 20000) {
        const double at = msSince(exec);
        wine::Image now = screen.grab(running.window, running.geometry.client());
        if (now != last) {
            if (whole(now, running.geometry)) {
                running.sample.frame = at;
                return running;
            }
            last = std::move(now);
        }
    }
    return std::nullopt;
}

void readMemory(Running& running) {
    const std::string proc = "/proc/" + std::to_string(running.pid);
    const std::string status = readFile(proc + "/status");
    running.sample.residentKiB = field(status, "VmRSS");
    running.sample.peakKiB = field(status, "VmHWM");
    const std::string rollup = readFile(proc + "/smaps_rollup");
    running.sample.privateDirtyKiB = field(rollup, "Private_Dirty");
    running.sample.privateKiB = field(rollup, "Private_Clean") + running.sample.privateDirtyKiB;
}

void requestClose(Display* display, wine::WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

void stop(const wine::Screen& screen, Running& running) {
    requestClose(screen.display(), running.window);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(running.pid, nullptr, WNOHANG) == running.pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(running.pid, SIGKILL);
    waitpid(running.pid, nullptr, 0);
}

void click(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

// ---- A user's slide, watched on the screen ----

struct Slide {
    double firstStep = 0;  // ms from the click to the first step on the screen
    double lastStep = 0;   // ms from the click to the last step on the screen
    int positions = 0;     // of the 11 positions, how many the screen showed
};

std::optional<Slide> watchSlide(const wine::Screen& screen, const wine::Tiles& tiles,
                                const Running& game) {
    // Uncovered, the window repaints.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const wine::Geometry& geometry = game.geometry;
    const std::string board = tiles.read(screen.grab(game.window, geometry.client()));
    const int blank = static_cast<int>(board.find('.')) + 1;
    if (!wine::complete(board)) {
        std::fprintf(stderr, "no whole board to slide on: %s\n", board.c_str());
        return std::nullopt;
    }
    // A tile beside the blank in its row, and the band of both cells.
    const int from = (blank - 1) % 4 > 0 ? blank - 1 : blank + 1;
    const wine::Rect a = geometry.cell(from);
    const wine::Rect b = geometry.cell(blank);
    const wine::Rect band{std::min(a.x, b.x) + geometry.client().x, a.y + geometry.client().y,
                          a.width + geometry.scale(55), a.height};
    const wine::Rect whole{0, 0, band.width, band.height};
    wine::Image last = screen.grab(game.window, band);
    const wine::Footprint rest = wine::footprint(last, whole, tiles.face());
    const auto frame = screen.frame(game.window);
    const int x = frame->x + geometry.client().x + a.x + a.width / 2;
    const int y = frame->y + geometry.client().y + a.y + a.height / 2;
    click(screen.display(), x, y);
    const auto clicked = Clock::now();
    std::vector<std::pair<double, wine::Image>> frames;
    auto changed = Clock::now();
    while (msSince(clicked) < 2000 && (frames.empty() || msSince(changed) < 300)) {
        const double at = msSince(clicked);
        wine::Image now = screen.grab(game.window, band);
        if (now != last) {
            changed = Clock::now();
            frames.emplace_back(at, now);
            last = std::move(now);
        }
    }
    Slide slide;
    std::set<int> offsets;
    for (const auto& [at, picture] : frames) {
        const wine::Footprint seen = wine::footprint(picture, whole, tiles.face());
        const double moved = std::abs(seen.meanX - rest.meanX) * 96.0 / geometry.scale(96);
        const auto offset = static_cast<int>(std::lround(moved));
        if (std::getenv("BENCH_DEBUG") != nullptr) {
            std::fprintf(stderr, "  frame at %6.1f ms: offset %.2f, %d pixels\n", at, moved,
                         seen.count);
        }
        const bool clean = std::abs(seen.count - rest.count) < geometry.scale(50) * 2 &&
                           std::abs(moved - offset) < 0.35;
        if (clean && offset > 0 && offset % 5 == 0) {
            if (offsets.empty()) {
                slide.firstStep = at;
            }
            offsets.insert(offset);
            slide.lastStep = at;
        }
    }
    slide.positions = static_cast<int>(offsets.size());
    if (std::getenv("BENCH_DEBUG") != nullptr) {
        std::fprintf(stderr, "  slide of cell %d into %d: %d positions, steps at %.1f to %.1f ms\n",
                     from, blank, slide.positions, slide.firstStep, slide.lastStep);
    }
    return slide;
}

// ---- The table ----

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s GAME.exe FLOOR.exe [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string gameExe = argv[1];
    const std::string floorExe = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    // Enough slides in all that a step lost now and then shows in the count.
    const int slidesPerRun = std::max(1, (50 + runs - 1) / std::max(1, runs));
    const wine::Screen screen;
    if (!screen.connected()) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }

    // The floor's tiles, read once; this first start also warms Wine's caches for both.
    std::optional<wine::Tiles> tiles;
    auto floorDrawn = [&](const wine::Image& image, const wine::Geometry& geometry) {
        tiles = wine::Tiles::fromFloor(image, geometry);
        return tiles.has_value();
    };
    auto gameShuffled = [&](const wine::Image& image, const wine::Geometry& /*geometry*/) {
        const std::string board = tiles->read(image);
        return wine::complete(board) && board != kSolved;
    };
    {
        auto warm = start(screen, floorExe, kFloorTitle, floorDrawn);
        if (!warm) {
            std::fprintf(stderr, "cannot start %s, or read its tiles\n", floorExe.c_str());
            return 1;
        }
        stop(screen, *warm);
        auto game = start(screen, gameExe, kGameTitle, gameShuffled);
        if (!game) {
            std::fprintf(stderr, "cannot start %s, or read its board\n", gameExe.c_str());
            return 1;
        }
        stop(screen, *game);
    }

    std::array<std::vector<Sample>, 2> samples;  // the game's, the floor's
    std::vector<Slide> slides;
    for (int run = 0; run < runs; ++run) {
        // One at a time, so that neither competes with the other; by turns which goes first.
        std::array<Running, 2> running;
        for (int turn = 0; turn < 2; ++turn) {
            const std::size_t p = static_cast<std::size_t>((turn + run) % 2);
            auto started = p == 0 ? start(screen, gameExe, kGameTitle, gameShuffled)
                                  : start(screen, floorExe, kFloorTitle, floorDrawn);
            if (!started) {
                std::fprintf(stderr, "cannot start %s\n", (p == 0 ? gameExe : floorExe).c_str());
                return 1;
            }
            running[p] = *started;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // settled
            readMemory(running[p]);
        }
        // Idle together: nobody touches either for ten seconds, and the pointer rests away
        // from both (resting on a button, it costs either two ticks a second: Wine follows it
        // with a timer for the button's hover look).
        XTestFakeMotionEvent(screen.display(), -1, DisplayWidth(screen.display(), 0) - 1,
                             DisplayHeight(screen.display(), 0) - 1, CurrentTime);
        XSync(screen.display(), False);
        std::array<long, 2> ticks{cpuTicks(running[0].pid), cpuTicks(running[1].pid)};
        std::this_thread::sleep_for(std::chrono::seconds(10));
        for (std::size_t p = 0; p < 2; ++p) {
            running[p].sample.idleTicks = cpuTicks(running[p].pid) - ticks[p];
        }
        if (std::getenv("BENCH_DEBUG") != nullptr) {
            std::fprintf(stderr, "run %d (%s first): idle ticks game %ld, floor %ld\n", run,
                         run % 2 == 0 ? "game" : "floor", running[0].sample.idleTicks,
                         running[1].sample.idleTicks);
        }
        // The floor goes first, so that nothing covers the game's window.
        stop(screen, running[1]);
        for (int i = 0; i < slidesPerRun; ++i) {
            if (auto slide = watchSlide(screen, *tiles, running[0])) {
                slides.push_back(*slide);
            }
        }
        stop(screen, running[0]);
        for (std::size_t p = 0; p < 2; ++p) {
            samples[p].push_back(running[p].sample);
        }
    }

    auto columns = [&](auto get) {
        return std::array<Spread, 2>{spread(samples[0], get), spread(samples[1], get)};
    };
    std::printf("%d runs under Wine, interleaved; median [min, max]\n", runs);
    std::printf("%-36s %28s %28s\n", "", "sdvigusha.exe", "Win32 floor");
    const auto frame = columns([](const Sample& s) { return s.frame; });
    row("start-up: exec to window mapped", columns([](const Sample& s) { return s.mapped; }), "ms");
    row("start-up: exec to first frame", frame, "ms (the game's: shuffled)");
    row("memory: RSS (VmRSS)", columns([](const Sample& s) { return s.residentKiB; }), "KiB");
    row("memory: peak RSS (VmHWM)", columns([](const Sample& s) { return s.peakKiB; }), "KiB");
    row("memory: private", columns([](const Sample& s) { return s.privateKiB; }), "KiB");
    row("memory: private dirty", columns([](const Sample& s) { return s.privateDirtyKiB; }), "KiB");
    row("idle 10 s: CPU ticks", columns([](const Sample& s) { return s.idleTicks; }), "ticks");
    std::printf("%-36s %28ld %28ld  bytes\n", ".exe size", fileSize(gameExe), fileSize(floorExe));
    std::printf("first frame: %.2f of the floor's (target at most 1.1)\n",
                frame[0].median / frame[1].median);

    std::vector<double> first;
    std::vector<double> whole;
    std::vector<double> span;
    std::vector<double> positions;
    for (const Slide& s : slides) {
        first.push_back(s.firstStep);
        whole.push_back(s.lastStep);
        span.push_back(s.lastStep - s.firstStep);
        positions.push_back(s.positions);
    }
    const auto whole11 = std::count_if(slides.begin(), slides.end(),
                                       [](const Slide& s) { return s.positions == 11; });
    std::printf("user slides, %zu watched (%d a run): %td showed all 11 positions\n", slides.size(),
                slidesPerRun, whole11);
    auto show = [](const char* what, const std::vector<double>& values, const char* unit) {
        const Spread s = spread(values);
        std::printf("  %-34s %9.1f [%7.1f,%8.1f]  %s\n", what, s.median, s.min, s.max, unit);
    };
    show("click to first step on screen", first, "ms");
    show("first to last step on screen", span, "ms (target: 10 ticks, 125 to 208)");
    show("click to last step on screen", whole, "ms");
    show("positions of 11 on screen", positions, "(target 11)");
    return 0;
}

// NOLINTEND(cppcoreguidelines-pro-type-union-access)
