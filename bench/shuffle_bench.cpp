// The time of one whole shuffle of the real window, its last frame on the screen included,
// against its floor measured in the same run: 150 plain rounds of moving one button and
// handling the events that follow. Runs are interleaved so that both see the same machine.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>

#include "board/shuffle.h"
#include "board/tables.h"
#include "toolkit/qt/native.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"
#include "ui/form1.h"

using toolkit::Application;

namespace {

double shuffleMilliseconds() {
    QElapsedTimer timer;
    timer.start();
    board::shuffle();
    // The windows are painted at the screen's pace: the last frame may still wait for its tick.
    toolkit::testing::PaintPendingChanges();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The same change on the screen as a shuffle's move, made plainly: the tile beside the blank
// jumps into it and back, one round each way, with no tables, no steps and no enabling: the
// Qt widget behind it moved directly, and put back where the toolkit has it.
double floorMilliseconds() {
    const std::int32_t b = board::blank();
    const std::int32_t n = board::neighbour(b, 0);
    QWidget& tile = *toolkit::qt::Widget(*board::tilebutton[board::celltile[n]]);
    const board::Point from = board::cellxy[n];
    const board::Point to = board::cellxy[b];
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < board::kShuffleMoves; ++round) {
        const board::Point at = round % 2 == 0 ? to : from;
        tile.move(at.x, at.y);
        QCoreApplication::processEvents();
    }
    toolkit::testing::PaintPendingChanges();
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    tile.move(from.x, from.y);
    return elapsed;
}

struct Summary {
    double median;
    double min;
    double max;
};

Summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Application.Initialize();
    Application.Title = "Сдвигуша by Drovnik";
    Application.CreateForm(Form1);
    toolkit::testing::ShowMainForm();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    constexpr int kRuns = 15;
    std::vector<double> shuffles;
    std::vector<double> floors;
    for (int run = 0; run < kRuns; ++run) {
        floors.push_back(floorMilliseconds());
        shuffles.push_back(shuffleMilliseconds());
    }
    const Summary shuffle = summarise(shuffles);
    const Summary floor = summarise(floors);
    std::printf("platform %s, %d runs each, interleaved; milliseconds, median [min, max]\n",
                qPrintable(QGuiApplication::platformName()), kRuns);
    std::printf("  shuffle, 150 random moves           %7.2f [%7.2f, %7.2f]\n", shuffle.median,
                shuffle.min, shuffle.max);
    std::printf("  floor, 150 plain moves of one tile  %7.2f [%7.2f, %7.2f]\n", floor.median,
                floor.min, floor.max);
    // The floor paints after each of its rounds; the shuffle at most once a tick, so on a
    // display it may well beat its floor. The target is the shuffle on a display against the
    // same shuffle without one (bench/run.sh).
    std::printf("  ratio of medians                    %7.2f\n", shuffle.median / floor.median);
    Application.ReleaseForms();
    return 0;
}
