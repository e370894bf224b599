// The game against its floors, as a user's desktop sees them: start-up, a slide, idling and
// memory, for the game, a minimal Qt Widgets window (what Qt alone costs) and a raw Xlib
// window (the X server's own floor), each started several times, interleaved, on the X server
// in $DISPLAY. Prints one table: medians with [min, max].
//
//   desktop_bench GAME QT_FLOOR XLIB_FLOOR [RUNS]

// NOLINTBEGIN(cppcoreguidelines-pro-type-union-access): XEvent is Xlib's union

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <signal.h>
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

constexpr int kSide = 235;
constexpr int kPitch = 55;

// ---- What /proc tells of a process ----

long wakeups(pid_t pid) {
    // Every thread's voluntary switches: each is a sleep that something woke.
    long sum = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
    for (int tid = pid; tid < pid + 64; ++tid) {
        const std::string status = readFile(tasks + std::to_string(tid) + "/status");
        if (!status.empty()) {
            sum += field(status, "voluntary_ctxt_switches");
        }
    }
    return sum;
}

int sharedLibraries(pid_t pid) {
    std::istringstream maps(readFile("/proc/" + std::to_string(pid) + "/maps"));
    std::set<std::string> libraries;
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) {
            libraries.insert(line.substr(slash));
        }
    }
    return static_cast<int>(libraries.size());
}

// ---- What the screen shows ----

using Image = std::vector<std::uint32_t>;

class Watcher {
public:
    Watcher() : display_(XOpenDisplay(nullptr)) {}
    ~Watcher() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    Watcher(Watcher&&) = delete;
    Watcher& operator=(Watcher&&) = delete;

    [[nodiscard]] bool open() const { return display_ != nullptr; }
    Display* display() { return display_; }

    Image grab(Window window) {
        XImage* image = XGetImage(display_, window, 0, 0, kSide, kSide, AllPlanes, ZPixmap);
        Image pixels(static_cast<std::size_t>(kSide * kSide));
        if (image != nullptr) {
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    pixels[static_cast<std::size_t>(y * kSide + x)] =
                        static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
                }
            }
            XDestroyImage(image);
        }
        return pixels;
    }

    void click(Window window, int x, int y) {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                              &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }

    void close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        XSendEvent(display_, window, False, NoEventMask, &event);
        XSync(display_, False);
    }

private:
    Display* display_;
};

bool dark(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) < 0x90 && ((pixel >> 8) & 0xFF) < 0x90 && (pixel & 0xFF) < 0x90;
}

// Drawn: mostly the light face of a form, with the dark lines of fifteen tiles on it.
bool drawn(const Image& image) {
    std::size_t darkPixels = 0;
    std::size_t black = 0;
    for (const std::uint32_t pixel : image) {
        darkPixels += dark(pixel) ? 1U : 0U;
        black += pixel == 0 ? 1U : 0U;
    }
    return darkPixels > 1000 && black < image.size() / 4;
}

std::size_t darkInCell(const Image& image, int cell) {
    const int left = 10 + kPitch * (cell % 4);
    const int top = 10 + kPitch * (cell / 4);
    std::size_t count = 0;
    for (int y = top; y < top + 50; ++y) {
        for (int x = left; x < left + 50; ++x) {
            count += dark(image[static_cast<std::size_t>(y * kSide + x)]) ? 1U : 0U;
        }
    }
    return count;
}

// Where the moving tile's number stands along its row: the mean column of the dark pixels
// in the band that holds the tile's cell and the blank's. Nothing else in the band moves.
double numberColumn(const Image& image, int fromCell, int toCell) {
    const int left = 10 + kPitch * std::min(fromCell % 4, toCell % 4);
    const int top = 10 + kPitch * (fromCell / 4);
    double sum = 0;
    double count = 0;
    for (int y = top + 5; y < top + 45; ++y) {
        for (int x = left + 5; x < left + kPitch + 45; ++x) {
            if (dark(image[static_cast<std::size_t>(y * kSide + x)])) {
                sum += x;
                count += 1;
            }
        }
    }
    return count > 0 ? sum / count : 0;
}

// ---- One program, started and watched ----

struct Sample {
    double mapped = 0;  // ms from exec to the window mapped
    double frame = 0;   // ms from exec to its first drawn frame
    long peakKiB = 0;
    long residentKiB = 0;
    long privateDirtyKiB = 0;
    int libraries = 0;
    long idleTicks = 0;
    long idleWakeups = 0;
};

struct Running {
    pid_t pid = 0;
    Window window = 0;
    Sample sample;
};

std::optional<Running> start(Watcher& screen, const std::string& path) {
    Display* display = screen.display();
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);  // forget earlier notifications
    Running running;
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const auto exec = Clock::now();
    if (posix_spawn(&running.pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return std::nullopt;
    }
    while (running.window == 0 && msSince(exec) < 10000) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display)) {
                XWindowAttributes attributes{};
                XGetWindowAttributes(display, event.xmap.window, &attributes);
                if (attributes.width == kSide && attributes.height == kSide) {
                    running.window = event.xmap.window;
                    running.sample.mapped = msSince(exec);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    while (running.window != 0 && msSince(exec) < 10000) {
        if (drawn(screen.grab(running.window))) {
            running.sample.frame = msSince(exec);
            break;
        }
    }
    return running;
}

void readMemory(Running& running) {
    const std::string proc = "/proc/" + std::to_string(running.pid);
    const std::string status = readFile(proc + "/status");
    running.sample.peakKiB = field(status, "VmHWM");
    running.sample.residentKiB = field(status, "VmRSS");
    running.sample.privateDirtyKiB = field(readFile(proc + "/smaps_rollup"), "Private_Dirty");
    running.sample.libraries = sharedLibraries(running.pid);
}

void stop(Watcher& screen, Running& running) {
    screen.close(running.window);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(running.pid, nullptr, WNOHANG) == running.pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(running.pid, SIGKILL);
    waitpid(running.pid, nullptr, 0);
}

// ---- A user's slide, watched on the screen ----

struct Slide {
    double firstStep = 0;  // ms from the click's arrival to the first step on the screen
    double lastStep = 0;   // ms from the click's arrival to the last step on the screen
    int positions = 0;     // of the 11 positions, how many the screen showed
};

std::optional<Slide> watchSlide(Watcher& screen, Window window) {
    // The floors' windows stand on top of the game's: bring it up, and let it repaint.
    XRaiseWindow(screen.display(), window);
    XSync(screen.display(), False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Image before = screen.grab(window);
    int blank = -1;
    for (int cell = 0; cell < 16; ++cell) {
        if (darkInCell(before, cell) < 20) {
            blank = cell;
        }
    }
    if (blank < 0) {
        std::fprintf(stderr, "no blank cell found\n");
        return std::nullopt;
    }
    const int from = blank % 4 > 0 ? blank - 1 : blank + 1;  // a tile beside it, in its row
    screen.click(window, 10 + kPitch * (from % 4) + 25, 10 + kPitch * (from / 4) + 25);
    const auto arrived = Clock::now();
    std::vector<std::pair<double, Image>> frames;
    Image last = before;
    auto changed = Clock::now();
    while (msSince(arrived) < 2000 && (frames.empty() || msSince(changed) < 300)) {
        Image now = screen.grab(window);
        if (now != last) {
            changed = Clock::now();
            frames.emplace_back(msSince(arrived), now);
            last = std::move(now);
        }
    }
    if (frames.empty()) {
        std::fprintf(stderr, "nothing moved after a click beside the blank in cell %d\n",
                     blank + 1);
        return std::nullopt;
    }
    Slide slide;
    std::set<int> offsets;
    const double start = numberColumn(before, from, blank);
    for (const auto& [at, frame] : frames) {
        const int offset =
            static_cast<int>(std::lround(std::abs(numberColumn(frame, from, blank) - start)));
        if (std::getenv("BENCH_DEBUG") != nullptr) {
            std::fprintf(stderr, "  frame at %6.1f ms: offset %d\n", at, offset);
        }
        // The mean column of a number drawn with smoothed edges may stand a pixel off; the
        // focus frame alone moves it by a pixel or so before the first step.
        const int step = (offset + 2) / 5;
        if (step > 0 && std::abs(offset - 5 * step) <= 1) {
            if (offsets.empty()) {
                slide.firstStep = at;
            }
            offsets.insert(step);
            slide.lastStep = at;
        }
    }
    slide.positions = static_cast<int>(offsets.size());
    return slide;
}

// ---- The table ----

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s GAME QT_FLOOR XLIB_FLOOR [RUNS]\n", argv[0]);
        return 2;
    }
    const std::array<std::string, 3> programs = {argv[1], argv[2], argv[3]};
    const int runs = argc > 4 ? std::atoi(argv[4]) : 5;
    Watcher screen;
    if (!screen.open()) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    std::array<std::vector<Sample>, 3> samples;
    std::vector<Slide> slides;
    for (int run = 0; run < runs; ++run) {
        // Start-up one at a time, so that none competes with another.
        std::array<Running, 3> running;
        for (std::size_t p = 0; p < programs.size(); ++p) {
            auto started = start(screen, programs[p]);
            if (!started) {
                std::fprintf(stderr, "cannot start %s\n", programs[p].c_str());
                return 1;
            }
            running[p] = *started;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // settled
            readMemory(running[p]);
            // Out of the way of the next one: a window not painted yet shows what stood
            // beneath it, and would seem drawn at once over this one's tiles.
            XMoveWindow(screen.display(), running[p].window, 10 + 245 * static_cast<int>(p), 420);
            XSync(screen.display(), False);
        }
        // Idle together: nobody touches any of them for ten seconds.
        std::array<long, 3> ticks{};
        std::array<long, 3> woken{};
        for (std::size_t p = 0; p < programs.size(); ++p) {
            ticks[p] = cpuTicks(running[p].pid);
            woken[p] = wakeups(running[p].pid);
        }
        std::this_thread::sleep_for(std::chrono::seconds(10));
        for (std::size_t p = 0; p < programs.size(); ++p) {
            running[p].sample.idleTicks = cpuTicks(running[p].pid) - ticks[p];
            running[p].sample.idleWakeups = wakeups(running[p].pid) - woken[p];
        }
        if (auto slide = watchSlide(screen, running[0].window)) {
            slides.push_back(*slide);
        }
        for (std::size_t p = 0; p < programs.size(); ++p) {
            stop(screen, running[p]);
            samples[p].push_back(running[p].sample);
        }
    }

    auto columns = [&](auto get) {
        return std::array<Spread, 3>{spread(samples[0], get), spread(samples[1], get),
                                     spread(samples[2], get)};
    };
    std::printf("%d runs, interleaved; median [min, max]\n", runs);
    std::printf("%-34s %26s %26s %26s\n", "", "game", "Qt floor", "Xlib floor");
    const auto mapped = columns([](const Sample& s) { return s.mapped; });
    const auto frame = columns([](const Sample& s) { return s.frame; });
    const auto peak = columns([](const Sample& s) { return s.peakKiB; });
    const auto resident = columns([](const Sample& s) { return s.residentKiB; });
    const auto dirty = columns([](const Sample& s) { return s.privateDirtyKiB; });
    row("start-up: exec to window mapped", mapped, "ms");
    row("start-up: exec to first frame", frame, "ms");
    const auto shown = columns([](const Sample& s) { return s.frame - s.mapped; });
    row("start-up: mapped to first frame", shown, "ms");
    row("memory: peak RSS (VmHWM)", peak, "KiB");
    row("memory: steady RSS (VmRSS)", resident, "KiB");
    row("memory: private dirty", dirty, "KiB");
    row("shared libraries loaded", columns([](const Sample& s) { return s.libraries; }), "");
    row("idle 10 s: CPU ticks", columns([](const Sample& s) { return s.idleTicks; }), "ticks");
    row("idle 10 s: wake-ups", columns([](const Sample& s) { return s.idleWakeups; }), "");
    std::printf("%-34s %26ld %26ld %26ld  bytes\n", "binary size", fileSize(programs[0]),
                fileSize(programs[1]), fileSize(programs[2]));
    std::printf(
        "ratios to the Qt floor: first frame %.2f (target 1.05), private dirty %.2f "
        "(target 1.2), RSS %.2f (target 1.05)\n",
        frame[0].median / frame[1].median, dirty[0].median / dirty[1].median,
        resident[0].median / resident[1].median);
    std::printf("the game's window mapped to its first frame: %.1f ms (target at most 5)\n",
                shown[0].median);

    std::printf("user slide, %zu of %d runs watched:\n", slides.size(), runs);
    std::vector<double> first;
    std::vector<double> whole;
    std::vector<double> positions;
    for (const Slide& s : slides) {
        first.push_back(s.firstStep);
        whole.push_back(s.lastStep);
        positions.push_back(s.positions);
    }
    auto show = [](const char* what, std::vector<double> values, const char* unit) {
        std::sort(values.begin(), values.end());
        if (!values.empty()) {
            std::printf("  %-32s %9.1f [%6.1f,%7.1f]  %s\n", what, values[values.size() / 2],
                        values.front(), values.back(), unit);
        }
    };
    show("click to first step on screen", first, "ms (target: one pause, 15.6)");
    show("click to last step on screen", whole, "ms (target: 10 pauses + 20%, 187.5)");
    show("positions of 11 on screen", positions, "(target 11)");
    return 0;
}

// NOLINTEND(cppcoreguidelines-pro-type-union-access)
