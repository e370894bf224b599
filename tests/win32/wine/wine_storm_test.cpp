// A storm through the X server on sdvigusha.exe under Wine: thousands of random clicks,
// double-clicks and keys on its window, as fast as the server takes them, from a solved
// board, so that boxes open and close, slides queue and shuffles nest. Afterwards the screen
// must show a whole board (fifteen distinct tiles and the blank, each in a cell), a click must
// still move a tile, the program's memory must not have grown beyond a small bound, and a
// close request must still end it with status 0.

#include <random>
#include <set>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include "program.h"
#include "support/qt_try.h"
#include "testkit/positions.h"

using wine::Program;

class WineStormTest : public QObject {
    Q_OBJECT

private slots:
    void theProgramHoldsUnderAStorm() {
        wine::Screen screen;
        support::XInput input;
        QVERIFY2(screen.connected() && input.connected(), "no X server");
        QVERIFY2(QFile::exists(QStringLiteral(SDVIGUSHA_EXE)),
                 "no " SDVIGUSHA_EXE ": build the Windows program first");
        QString error;
        const std::optional<wine::Tiles> tiles = wine::referencesFromFloor(
            screen, input, QStringLiteral(SDVIGUSHA_FLOOR_EXE), wine::dpiOfTheRun(), error);
        QVERIFY2(tiles.has_value(), qPrintable(error));

        Program game(screen, input);
        error = game.start(QStringLiteral(SDVIGUSHA_EXE), wine::kTitle, wine::dpiOfTheRun());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        wine::Board board(game, *tiles, input);
        QVERIFY(wine::complete(board.waitForStill()));
        // Solved first, so that the storm's first moves solve it again now and then.
        const int solving = board.solveAllButOne();
        QVERIFY(solving != 0);
        QVERIFY(board.play(solving, true));
        TRY_COMPARE(game.boxes().size(), std::size_t{1});
        input.key("Return");
        TRY_VERIFY(game.boxes().empty());
        const long before = game.memoryKiB("VmRSS");

        constexpr int kEvents = 5000;
        constexpr int kBurst = 32;  // events sent at once, then half a second's pause
        std::mt19937 random(20261222);
        const char* keys[] = {"Left",   "Right", "Up",    "Down", "Return", "KP_Enter",
                              "Escape", "Tab",   "space", "a",    "7",      "Home"};
        const char* modifiers[] = {nullptr, nullptr, nullptr, "Shift_L", "Control_L"};
        const wine::Rect client = game.geometry().client();
        auto anywhere = [&] {
            return game.onScreen(0, 0) +
                   QPoint(static_cast<int>(random() % static_cast<unsigned>(client.width)),
                          static_cast<int>(random() % static_cast<unsigned>(client.height)));
        };
        std::set<wine::WindowId> boxes;
        auto noteBoxes = [&] {
            const std::vector<wine::WindowId> open = game.boxes();
            boxes.insert(open.begin(), open.end());
            return open.size();
        };
        int clicks = 0;
        int doubleClicks = 0;
        int keyPresses = 0;
        QElapsedTimer clock;
        clock.start();
        for (int sent = 0; sent < kEvents; ++sent) {
            const auto kind = random() % 10;
            if (kind < 3) {
                input.click(anywhere());
                ++clicks;
            } else if (kind < 4) {
                input.doubleClick(anywhere());
                ++doubleClicks;
            } else {
                input.key(keys[random() % std::size(keys)],
                          modifiers[random() % std::size(modifiers)]);
                ++keyPresses;
            }
            if (sent % kBurst == kBurst - 1) {
                input.sync();
                for (int i = 0; i < 25; ++i) {
                    noteBoxes();
                    QTest::qWait(20);
                }
            }
        }
        input.sync();
        const double sending = static_cast<double>(clock.elapsed()) / 1000.0;

        // What is still queued runs out. A box still open when the storm has ended is closed
        // by its own key.
        std::string after;
        wine::Image last;
        QElapsedTimer still;
        still.start();
        QElapsedTimer boxOpenFor;  // while a box is open
        boxOpenFor.start();
        QElapsedTimer noBoxFor;  // while none is
        noBoxFor.start();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 900000) {
            if (noteBoxes() == 0) {
                boxOpenFor.restart();
            } else {
                noBoxFor.restart();
                if (boxOpenFor.elapsed() > 2000) {
                    input.key("Return");
                    boxOpenFor.restart();
                }
            }
            wine::Image now = game.grab();
            if (now != last) {
                last = std::move(now);
                still.restart();
            } else if (still.elapsed() > 2000 && noBoxFor.elapsed() > 2000) {
                after = tiles->read(last);
                if (wine::complete(after)) {
                    break;
                }
            }
            QTest::qWait(20);
        }
        board.remember(after);
        const double drained = static_cast<double>(clock.elapsed()) / 1000.0;
        const long afterKiB = game.memoryKiB("VmRSS");
        qInfo(
            "storm: %d events (%d clicks, %d double-clicks, %d keys) sent in %.1f s; all "
            "handled after %.1f s",
            kEvents, clicks, doubleClicks, keyPresses, sending, drained - 2.0);
        qInfo(
            "storm: %zu boxes opened; resident memory %ld KiB before, %ld KiB after, peak %ld "
            "KiB",
            boxes.size(), before, afterKiB, game.memoryKiB("VmHWM"));

        QVERIFY2(wine::complete(after), after.c_str());
        QVERIFY(support::solvable(after));
        QVERIFY2(afterKiB - before < 32L * 1024, "memory grew by more than 32 MiB");

        // Still responsive: a click moves a tile, and a close request ends the program.
        const int blank = wine::cellOf(after, '.');
        const int from = blank % 4 != 0 ? blank + 1 : blank - 1;
        const char moved = after[static_cast<std::size_t>(from - 1)];
        QVERIFY(board.play(moved <= '9' ? moved - '0' : moved - 'A' + 10, false));
        game.requestClose();
        QCOMPARE(game.waitForExit(5000), std::optional<int>(0));
    }
};

QTEST_GUILESS_MAIN(WineStormTest)
#include "wine_storm_test.moc"
