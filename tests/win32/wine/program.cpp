/*
 * Starts a program under wine, finds its window by title, and plays and times sliding-tile moves
 * by comparing pictures of that window. Positions are strings indexed by cell from 1, with '.' for
 * the blank; the free functions turn them into moves. Program::start has to succeed before
 * anything grabs or clicks, since it sets the window, geometry and origin used by the rest. Board
 * keeps the last reading and plans each move from it, so a reading must come before a move.
 * watchSlide samples one slide, and SlideSeen judges the samples.
 */
#include "program.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "testkit/solver.h"

namespace wine {

namespace {

constexpr const char* kFloorTitle = "Win32 floor";

// Qt events are handled before the sleep, so polling loops that call this keep them flowing
// without a running event loop.
void pause(int ms) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The cell must lie within the string, counted from 1. The blank and an unread '?' both give 0;
// 'B' gives 'B' - 'A' + 10 = 11.
int tileAt(const std::string& position, int cell) {
    const char c = position[static_cast<std::size_t>(cell - 1)];
    return c == '.' || c == '?' ? 0 : (c <= '9' ? c - '0' : c - 'A' + 10);
}

}  // namespace

// The tile indexes the literal directly, so it must be 0..15. Zero gives '0', not the '.' that
// marks the blank.
char digit(int tile) {
    return "0123456789ABCDEF"[tile];
}

// Zero means the character is absent, which no real cell can be.
int cellOf(const std::string& position, char what) {
    const auto at = position.find(what);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// Compares up to the shorter length. One slide changes two cells, the one left and the one
// entered, so it counts 2.
int differences(const std::string& a, const std::string& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        count += a[i] != b[i] ? 1 : 0;
    }
    return count;
}

// Swaps the tile with the blank wherever they are; adjacency is the caller's concern. A position
// lacking either comes back unchanged.
std::string slid(const std::string& position, int tile) {
    std::string after = position;
    const auto from = after.find(digit(tile));
    const auto to = after.find('.');
    if (from != std::string::npos && to != std::string::npos) {
        std::swap(after[from], after[to]);
    }
    return after;
}

// With the blank at cell 6 (column 1), Left takes the tile from cell 7, Right from 5, Up from 10
// and Down from 2. At cell 4 the column is 3, so Left gives 0. The position must contain a '.'.
int tileForKey(const std::string& position, const std::string& key) {
    const int blank = cellOf(position, '.');
    const int column = (blank - 1) % 4;
    // Each arrow moves the tile on the far side of the blank in the arrow's direction.
    int from = 0;
    if (key == "Left" && column < 3) {
        from = blank + 1;
    } else if (key == "Right" && column > 0) {
        from = blank - 1;
    } else if (key == "Up" && blank <= 12) {
        from = blank + 4;
    } else if (key == "Down" && blank > 4) {
        from = blank - 4;
    }
    return from == 0 ? 0 : tileAt(position, from);
}

// Tries the four keys through tileForKey, so both directions share one rule. Null means the tile
// is not beside the blank, and callers must check for it.
const char* keyForTile(const std::string& position, int tile) {
    for (const char* key : {"Left", "Right", "Up", "Down"}) {
        if (tileForKey(position, key) == tile) {
            return key;
        }
    }
    return nullptr;
}

// Ends a program still running, so an early return in a caller leaves no process behind.
Program::~Program() {
    kill();
}

QString Program::start(const QString& executable, const std::string& title, int dpi) {
    process_.setProgram(QStringLiteral("wine"));
    process_.setArguments({executable});
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start();
    if (!process_.waitForStarted()) {
        return QStringLiteral("wine could not be started");
    }
    QElapsedTimer clock;
    clock.start();
    while (window_ == 0 && clock.elapsed() < 20000) {
        const std::vector<WindowId> found = screen_.windows(title);
        if (!found.empty()) {
            window_ = found.front();
        } else if (process_.waitForFinished(0) || process_.state() == QProcess::NotRunning) {
            return QStringLiteral("%1 ended before it showed a window").arg(executable);
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    if (window_ == 0) {
        return QStringLiteral("%1 showed no window in 20 s").arg(executable);
    }
    // The window may vanish between being found and being measured, hence the second check.
    const std::optional<Rect> frame = screen_.frame(window_);
    if (!frame) {
        return QStringLiteral("the window of %1 went at once").arg(executable);
    }
    // Geometry comes from the real frame size, and the origin adds the client offset to the
    // frame's corner. Clicks depend on both, and neither follows the window if it moves later.
    geometry_ = Geometry(frame->width, frame->height, dpi);
    origin_ = QPoint(frame->x + geometry_.client().x, frame->y + geometry_.client().y);
    return {};
}

Image Program::grab() const {
    return screen_.grab(window_, geometry_.client());
}

QPoint Program::onScreen(int x, int y) const {
    return origin_ + QPoint(geometry_.scale(x), geometry_.scale(y));
}

QPoint Program::cellOnScreen(int cell) const {
    const Rect area = geometry_.cell(cell);
    return origin_ + QPoint(area.x + area.width / 2, area.y + area.height / 2);
}

// Searches for kTitle, not the title given to start, then drops the main window from the result.
std::vector<WindowId> Program::boxes() const {
    std::vector<WindowId> found = screen_.windows(kTitle);
    std::erase(found, window_);
    return found;
}

void Program::requestClose() {
    input_.requestClose(window_);
}

// Three outcomes: the exit code, -1 for a crash, or empty after a timeout, when the process has
// already been killed.
std::optional<int> Program::waitForExit(int ms) {
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(ms)) {
        kill();
        return std::nullopt;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

// Waits after killing so the process is really gone on return. Does nothing when it is not
// running, so repeated calls are harmless.
void Program::kill() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

// The added colon makes the whole field name match. For "VmRSS:   5120 kB", atol skips the blanks
// and stops before the unit, giving 5120; -1 means the file or field was not found.
long Program::memoryKiB(const char* field) const {
    std::ifstream status("/proc/" + std::to_string(process_.processId()) + "/status");
    const std::string name = std::string(field) + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name)) {
            return std::atol(line.substr(name.size()).c_str());
        }
    }
    return -1;
}

std::optional<Tiles> referencesFromFloor(Screen& screen, support::XInput& input,
                                         const QString& floor, int dpi, QString& error) {
    Program program(screen, input);
    error = program.start(floor, kFloorTitle, dpi);
    if (!error.isEmpty()) {
        return std::nullopt;
    }
    std::optional<Tiles> tiles;
    QElapsedTimer clock;
    clock.start();
    // A found window need not have drawn its tiles yet, so reading is retried for up to 10 s.
    while (!tiles && clock.elapsed() < 10000) {
        pause(20);
        tiles = Tiles::fromFloor(program.grab(), program.geometry());
    }
    if (!tiles) {
        error = QStringLiteral("the floor's tiles could not be read");
    }
    // The floor is closed even when reading failed. A bad exit then replaces the reading error and
    // discards any tiles already read.
    program.requestClose();
    if (program.waitForExit(10000) != 0) {
        error = QStringLiteral("the floor did not end with status 0");
        return std::nullopt;
    }
    return tiles;
}

// Reads at least once, even with ms at 0. A timeout returns an unaccepted position, so the caller
// must test the result.
std::string waitForBoard(const Program& program, const Tiles& tiles,
                         const std::function<bool(const std::string&)>& accept, int ms) {
    QElapsedTimer clock;
    clock.start();
    std::string seen = tiles.read(program.grab());
    while (!accept(seen) && clock.elapsed() < ms) {
        pause(5);
        seen = tiles.read(program.grab());
    }
    return seen;
}

std::string Board::waitFor(const std::string& position, int ms) {
    last_ = waitForBoard(
        program_, tiles_, [&](const std::string& seen) { return seen == position; }, ms);
    return last_;
}

// Stillness is judged on raw pictures, and the board is read only after stillMs without a change.
// On timeout the latest picture is read anyway, so the result may be incomplete.
std::string Board::waitForStill(int stillMs, int ms) {
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer still;
    still.start();
    Image last;
    while (clock.elapsed() < ms) {
        Image now = program_.grab();
        if (now != last) {
            last = std::move(now);
            still.restart();
        } else if (still.elapsed() > stillMs && complete(tiles_.read(last))) {
            break;
        }
        pause(2);
    }
    last_ = tiles_.read(last);
    return last_;
}

// Plans from last_ without a fresh look, so last_ must match the screen. waitFor then stores the
// new reading, which lets moves be chained.
bool Board::play(int tile, bool byKey) {
    const char* key = keyForTile(last_, tile);
    if (key == nullptr) {
        qWarning("tile %d cannot move on %s", tile, last_.c_str());
        return false;
    }
    const std::string expected = slid(last_, tile);
    if (byKey) {
        input_.key(key);
    } else {
        input_.click(program_.cellOnScreen(cellOf(last_, digit(tile))));
    }
    return waitFor(expected) == expected;
}

// Moves at even indexes are clicks and those at odd indexes keys: of three moves, the first is
// clicked, the second keyed and the third returned. An empty solution also gives 0.
int Board::solveAllButOne() {
    const std::vector<int> solution = support::solve(last_);
    if (solution.empty()) {
        return 0;
    }
    for (std::size_t i = 0; i + 1 < solution.size(); ++i) {
        if (!play(solution[i], i % 2 == 1)) {
            qWarning("move %zu of %zu (tile %d) did not reach the screen: %s", i + 1,
                     solution.size(), solution[i], last_.c_str());
            return 0;
        }
    }
    return solution.back();
}

// Offsets 5, 10 and 20 seen without 15 give 3, as 5 * 3 is the first one missing.
int SlideSeen::unseenStep() const {
    for (int step = 1; step <= 11; ++step) {
        if (!offsets.contains(5 * step)) {
            return step;
        }
    }
    return 0;
}

bool SlideSeen::judgeable(double tick, double gap) const {
    double end = 0;
    const std::pair<const int, double>* before = nullptr;
    // The map is ordered by offset, so neighbours are compared in slide order. With a tick of 10,
    // offsets 5 and 15 should be 20 ms apart, and 15 to 25 ms passes. Offset 0 is the tile at rest
    // and has no pace.
    for (const auto& step : offsets) {
        if (step.first <= 0) {
            continue;
        }
        if (before != nullptr) {
            const double expected = (step.first - before->first) / 5.0 * tick;
            if (std::abs(step.second - before->second - expected) > tick / 2) {
                return false;
            }
        }
        before = &step;
        end = step.second;
    }
    // Starting from 0 makes the wait before the first look count as a gap too. Looks after the
    // last step seen do not matter.
    double previous = 0;
    for (const double look : looks) {
        if (look > end) {
            break;
        }
        if (look - previous > gap) {
            return false;
        }
        previous = look;
    }
    return before != nullptr;
}

SlideSeen watchSlide(const Program& program, const Tiles& tiles, int from, int to,
                     const std::function<void()>& go, int ms) {
    const Geometry& geometry = program.geometry();
    const Rect a = geometry.cell(from);
    const Rect b = geometry.cell(to);
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    // Both cells and the gap between them: nothing else moves in there.
    const Rect band{left, top, std::max(a.x, b.x) + a.width - left,
                    std::max(a.y, b.y) + a.height - top};
    // The band is in client coordinates while the grab wants window ones; whole is the same area
    // measured from the picture's own corner.
    const Rect inWindow{band.x + geometry.client().x, band.y + geometry.client().y, band.width,
                        band.height};
    const Rect whole{0, 0, band.width, band.height};
    Screen& screen = program.screen();
    // The resting picture must be taken before go runs, because offsets are measured from its
    // footprint.
    Image last = screen.grab(program.window(), inWindow);
    const Footprint rest = footprint(last, whole, tiles.face());
    const double device = geometry.scale(100) / 100.0;
    // A picture of one step is the tile's whole footprint; one torn between two steps lacks
    // or doubles a strip of five pixels.
    const int tolerance = geometry.scale(5) * geometry.scale(50) / 2;
    SlideSeen seen;
    go();
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer still;
    still.start();
    const int pitch = 55;
    // Stops early once the full pitch of 55 was seen and the picture has not changed for 150 ms.
    // There is no pause between grabs, so short steps are less likely to be missed.
    while (clock.elapsed() < ms && !(seen.offsets.contains(pitch) && still.elapsed() > 150)) {
        Image now = screen.grab(program.window(), inWindow);
        const double at = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        // Recorded before the unchanged picture is skipped, since judgeable needs the time of
        // every look.
        seen.looks.push_back(at);
        if (now == last) {
            continue;
        }
        still.restart();
        const Footprint tile = footprint(now, whole, tiles.face());
        last = std::move(now);
        if (std::abs(tile.count - rest.count) > tolerance) {
            continue;
        }
        // A slide runs along one axis, so the sum of both shifts is its distance; dividing by
        // device turns it into logical pixels.
        const double moved =
            (std::abs(tile.meanX - rest.meanX) + std::abs(tile.meanY - rest.meanY)) / device;
        const double rounded = std::round(moved);
        // A shift of 10.2 counts as 10, while 10.4 is too far from a whole pixel and is dropped.
        // try_emplace keeps the first time an offset was seen.
        if (std::abs(moved - rounded) < 0.35) {
            seen.offsets.try_emplace(static_cast<int>(rounded), at);
        }
    }
    return seen;
}

// An unset, non-numeric, zero or negative value falls back to 96.
int dpiOfTheRun() {
    const char* dpi = std::getenv("WINE_DPI");
    return dpi != nullptr && std::atoi(dpi) > 0 ? std::atoi(dpi) : 96;
}

}  // namespace wine
