#pragma once

// A Windows program run under Wine and watched on the X server: started with `wine` in the
// prefix the environment names (with-prefix.sh), its window found by its title, its board
// read from the window's pixels, input sent through the server.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QProcess>
#include <QString>

#include "testkit/wine_screen.h"
#include "testkit/xinput.h"

namespace wine {

inline constexpr const char* kTitle = "Сдвигуша by Drovnik";

// A tile's character in a position: '1'..'9', 'A'..'F'.
char digit(int tile);
// The board after a tile slides into the blank, in the notation of testkit/positions.h.
std::string slid(const std::string& position, int tile);
// The tile an arrow key moves ("Left", "Right", "Up", "Down"), or 0 when there is none.
int tileForKey(const std::string& position, const std::string& key);
// The arrow key that moves a tile next to the blank.
const char* keyForTile(const std::string& position, int tile);
// Cells 1..16 in which a position differs from another.
int differences(const std::string& a, const std::string& b);
int cellOf(const std::string& position, char what);

class Program {
public:
    Program(Screen& screen, support::XInput& input) : screen_(screen), input_(input) {}
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    Program(Program&&) = delete;
    Program& operator=(Program&&) = delete;

    // Starts the program and waits for its window titled so to be mapped; empty on success,
    // else what went wrong.
    QString start(const QString& executable, const std::string& title, int dpi);

    [[nodiscard]] qint64 pid() const { return process_.processId(); }
    [[nodiscard]] Screen& screen() const { return screen_; }
    [[nodiscard]] WindowId window() const { return window_; }
    [[nodiscard]] const Geometry& geometry() const { return geometry_; }
    [[nodiscard]] bool running() const { return process_.state() != QProcess::NotRunning; }

    // The client area's pixels.
    [[nodiscard]] Image grab() const;
    // A point of the client area, in logical pixels, on the screen.
    [[nodiscard]] QPoint onScreen(int x, int y) const;
    [[nodiscard]] QPoint cellOnScreen(int cell) const;
    // The other mapped windows of the same title: the program's message boxes.
    [[nodiscard]] std::vector<WindowId> boxes() const;

    void requestClose();
    // Waits for the program to end: its exit code, or empty when it did not end in time (it
    // is killed then).
    std::optional<int> waitForExit(int ms);
    void kill();

    // A line of /proc/PID/status of the program's own process (Wine runs the .exe in the
    // process that `wine` started), in KiB: VmRSS, VmHWM.
    [[nodiscard]] long memoryKiB(const char* field) const;

private:
    Screen& screen_;
    support::XInput& input_;
    QProcess process_;
    WindowId window_ = 0;
    Geometry geometry_;
    QPoint origin_;  // the client area's top-left corner on the screen
};

// The fifteen tiles as the Win32 floor shows them in this prefix: empty when it could not
// be started or read, with what went wrong.
std::optional<Tiles> referencesFromFloor(Screen& screen, support::XInput& input,
                                         const QString& floor, int dpi, QString& error);

// Reads the board until it shows a position accepted by the test; the last reading either way.
std::string waitForBoard(const Program& program, const Tiles& tiles,
                         const std::function<bool(const std::string&)>& accept, int ms);

// A program's board as its window shows it, and moves played on it through the server.
class Board {
public:
    Board(Program& program, const Tiles& tiles, support::XInput& input)
        : program_(program), tiles_(tiles), input_(input) {}

    [[nodiscard]] std::string read() const { return tiles_.read(program_.grab()); }
    // The board as last read.
    [[nodiscard]] const std::string& last() const { return last_; }
    void remember(std::string position) { last_ = std::move(position); }

    // Waits for the screen to show the position; the board as last read.
    std::string waitFor(const std::string& position, int ms = 5000);
    // Waits for the board to be whole and to stand still for a while, as when a shuffle
    // has ended.
    std::string waitForStill(int stillMs = 400, int ms = 20000);
    // Slides a tile next to the blank by a click on it or by its arrow key, and waits for
    // the screen to show it there.
    bool play(int tile, bool byKey);
    // Plays a solution of the board, clicks and keys by turns, but for its last move: the
    // tile that solves the board, left to the caller; 0 when a move failed.
    int solveAllButOne();

private:
    Program& program_;
    const Tiles& tiles_;
    support::XInput& input_;
    std::string last_;
};

// What the screen showed of a slide of `tile` from one cell into the blank's, sampled as fast
// as the server gives pictures, until the tile has stood still in the blank's cell for a while.
struct SlideSeen {
    // The offsets (in logical pixels) at which the tile was seen exactly, without a picture torn
    // between two steps, each with when it was first seen, in ms after the slide was started.
    std::map<int, double> offsets;
    // When each picture was taken, in ms after the slide was started.
    std::vector<double> looks;

    // The first of the 11 steps of 5 pixels that never showed, or 0.
    [[nodiscard]] int unseenStep() const;
    // Whether the screen could have shown every step to the watcher: it was looked at at least
    // every `gap` ms from the slide's start to its last step seen, and the steps it showed kept
    // the pace of one every `tick` ms, within half a tick. A busy machine's server can show a
    // step late and the next one at once; a step then on the screen for a moment is missed.
    [[nodiscard]] bool judgeable(double tick, double gap) const;
};

// Watches a slide; `go` sends what starts it, once the tile at rest has been seen.
SlideSeen watchSlide(const Program& program, const Tiles& tiles, int from, int to,
                     const std::function<void()>& go, int ms);

// The dpi the programs run at (WINE_DPI, else 96).
int dpiOfTheRun();

}  // namespace wine
