// The Windows program itself, sdvigusha.exe, under Wine on an X server of its own: input goes
// through the server (XTest), and the board is read from the window's pixels, tile by tile,
// against pictures of the tiles taken from the Win32 floor in the same prefix. Nothing of the
// program is looked at from inside.

#include <algorithm>
#include <map>
#include <memory>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include "program.h"
#include "testkit/positions.h"
#include "testkit/solver.h"

using wine::cellOf;
using wine::differences;
using wine::Image;
using wine::Program;
using wine::slid;
using wine::tileForKey;

namespace {

constexpr int kCloseLimit = 5000;  // ms from a close request to the end of the program
const std::string kSolved(support::kSolved);

QString text(const std::string& position) {
    return QString::fromStdString(position);
}

// The cells next to a cell on the board.
std::vector<int> neighbours(int cell) {
    std::vector<int> found;
    const int column = (cell - 1) % 4;
    if (cell > 4) {
        found.push_back(cell - 4);
    }
    if (cell <= 12) {
        found.push_back(cell + 4);
    }
    if (column > 0) {
        found.push_back(cell - 1);
    }
    if (column < 3) {
        found.push_back(cell + 1);
    }
    return found;
}

// The offsets of a slide seen on the screen, for a message.
QString offsetsSeen(const std::map<int, double>& offsets) {
    QStringList seen;
    for (const auto& [offset, ms] : offsets) {
        seen << QStringLiteral("%1 (%2 ms)").arg(offset).arg(ms, 0, 'f', 1);
    }
    return seen.join(", ");
}

// A 64 Hz tick, and a watcher that looks well within one, so that a step shown for a tick is seen.
constexpr double kTick = 1000.0 / 64;
constexpr double kSteadyLook = 12.0;

// Processes that keep cores busy while they live.
class Spinners {
public:
    Spinners() = default;
    ~Spinners() {
        for (auto& process : processes_) {
            process->kill();
            process->waitForFinished();
        }
    }
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;
    Spinners(Spinners&&) = delete;
    Spinners& operator=(Spinners&&) = delete;

    void start(int count) {
        for (int i = 0; i < count; ++i) {
            auto& process = processes_.emplace_back(std::make_unique<QProcess>());
            // Below the program and the watching in priority, so that they are delayed, not
            // starved.
            process->start(QStringLiteral("nice"),
                           {QStringLiteral("-n"), QStringLiteral("10"), QStringLiteral("/bin/sh"),
                            QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            process->waitForStarted();
        }
    }
    [[nodiscard]] std::size_t count() const { return processes_.size(); }

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

int tileIn(const std::string& position, int cell) {
    const char c = position[static_cast<std::size_t>(cell - 1)];
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

}  // namespace

class WineTest : public QObject {
    Q_OBJECT

    wine::Screen screen_;
    support::XInput input_;
    std::optional<wine::Tiles> tiles_;
    std::unique_ptr<Program> game_;
    // What the screen showed from the moment the window was mapped until the first shuffle
    // had ended: every picture that differed from the one before, read.
    std::vector<std::string> firstReadings_;
    std::unique_ptr<wine::Board> board_;

    [[nodiscard]] std::string read() const { return board_->read(); }
    std::string waitFor(const std::string& position) { return board_->waitFor(position); }
    bool play(int tile, bool byKey) { return board_->play(tile, byKey); }
    [[nodiscard]] const std::string& last() const { return board_->last(); }

    // Waits for the number of open boxes to become `count`; the number last seen.
    std::size_t waitForBoxes(std::size_t count, int ms = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (game_->boxes().size() != count && clock.elapsed() < ms) {
            QTest::qWait(5);
        }
        return game_->boxes().size();
    }

    // With SDVIGUSHA_WINE_SHOTS set to a folder, the screen's part that holds the window and
    // a box centred on the screen goes there, for people to look at.
    void shoot(const char* name) const {
        const QByteArray folder = qgetenv("SDVIGUSHA_WINE_SHOTS");
        const std::optional<wine::Rect> frame = screen_.frame(game_->window());
        if (folder.isEmpty() || !frame) {
            return;
        }
        const int width = screen_.size().width;
        const int height = screen_.size().height;
        const wine::Geometry& geometry = game_->geometry();
        const wine::Rect part{frame->x, frame->y, width / 2 - frame->x + geometry.scale(200),
                              height / 2 - frame->y + geometry.scale(120)};
        wine::save(screen_.grabScreen(part), folder.toStdString() + "/" + name + ".ppm");
    }

    void expectExitWithin(int ms) {
        QElapsedTimer clock;
        clock.start();
        const std::optional<int> status = game_->waitForExit(ms);
        QVERIFY2(status.has_value(), "the program did not end after the close request");
        QCOMPARE(*status, 0);
        qInfo("ended %lld ms after the close request", static_cast<long long>(clock.elapsed()));
    }

private slots:
    void initTestCase() {
        QVERIFY2(screen_.connected() && input_.connected(), "no X server");
        QVERIFY2(QFile::exists(QStringLiteral(SDVIGUSHA_EXE)),
                 "no " SDVIGUSHA_EXE ": build the Windows program first");
        QString error;
        tiles_ = wine::referencesFromFloor(screen_, input_, QStringLiteral(SDVIGUSHA_FLOOR_EXE),
                                           wine::dpiOfTheRun(), error);
        QVERIFY2(tiles_.has_value(), qPrintable(error));
    }

    // Every test starts the program afresh, and watches its start-up from the window's
    // mapping to the end of its first shuffle.
    void init() {
        game_ = std::make_unique<Program>(screen_, input_);
        board_ = std::make_unique<wine::Board>(*game_, *tiles_, input_);
        firstReadings_.clear();
        const QString error =
            game_->start(QStringLiteral(SDVIGUSHA_EXE), wine::kTitle, wine::dpiOfTheRun());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (QByteArray(QTest::currentTestFunction()) == "closedDuringTheFirstShuffle") {
            return;
        }
        std::vector<Image> pictures;
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer still;
        still.start();
        // Pictures first, read afterwards: reading takes longer than a frame lasts.
        while (clock.elapsed() < 20000) {
            Image now = game_->grab();
            if (pictures.empty() || now != pictures.back()) {
                pictures.push_back(std::move(now));
                still.restart();
            } else if (still.elapsed() > 500 && wine::complete(tiles_->read(pictures.back()))) {
                break;
            }
        }
        for (const Image& picture : pictures) {
            firstReadings_.push_back(tiles_->read(picture));
        }
        board_->remember(firstReadings_.back());
        QVERIFY2(wine::complete(last()),
                 qPrintable("no whole board after start-up: " + text(last())));
    }

    void cleanup() {
        if (game_) {
            game_->kill();
        }
        board_.reset();
        game_.reset();
    }

    // From its first picture on, the window shows a shuffled board, never the solved one.
    void startsShuffled() {
        int whole = 0;
        for (const std::string& reading : firstReadings_) {
            QVERIFY2(reading != kSolved, "the solved board was on the screen");
            // Nor a part of it: tiles, each in its home cell, the rest not yet drawn.
            bool allHome = true;
            int tiles = 0;
            for (std::size_t c = 0; c < reading.size(); ++c) {
                if (reading[c] != '?') {
                    tiles += reading[c] != '.' ? 1 : 0;
                    allHome = allHome && reading[c] == kSolved[c];
                }
            }
            QVERIFY2(tiles == 0 || !allHome,
                     qPrintable("a solved board, in part: " + text(reading)));
            whole += wine::complete(reading) ? 1 : 0;
        }
        qInfo("%zu pictures until the shuffle ended, %d of them whole boards",
              firstReadings_.size(), whole);
        QVERIFY(differences(last(), kSolved) > 2);
        QVERIFY(support::solvable(last()));
        shoot("board");
    }

    // A click on a tile beside the blank slides it in eleven steps, each of them seen; clicks
    // on a tile diagonal to it, one two cells away, and on the blank do nothing.
    void clicks() {
        const int blank = cellOf(last(), '.');
        const int column = (blank - 1) % 4;
        const int row = (blank - 1) / 4;
        const int diagonal = (row > 0 ? blank - 4 : blank + 4) + (column > 0 ? -1 : 1);
        const int twoAway = column >= 2 ? blank - 2 : blank + 2;
        const std::string before = last();
        input_.click(game_->cellOnScreen(diagonal));
        input_.click(game_->cellOnScreen(twoAway));
        input_.click(game_->cellOnScreen(blank));
        const int from = neighbours(blank).front();
        const int tile = tileIn(last(), from);
        const wine::SlideSeen slide = wine::watchSlide(
            *game_, *tiles_, from, blank, [&] { input_.click(game_->cellOnScreen(from)); }, 3000);
        qInfo("tile %d, cell %d to %d: offsets seen %s", tile, from, blank,
              qPrintable(offsetsSeen(slide.offsets)));
        QVERIFY2(slide.unseenStep() == 0 || !slide.judgeable(kTick, kSteadyLook),
                 qPrintable(QStringLiteral("step %1 of 11 never reached the screen; seen: %2")
                                .arg(slide.unseenStep())
                                .arg(offsetsSeen(slide.offsets))));
        // Nothing else moved, before or after.
        QCOMPARE(text(waitFor(slid(before, tile))), text(slid(before, tile)));
        QTest::qWait(300);
        QCOMPARE(text(read()), text(slid(before, tile)));
    }

    // A hundred and twenty slides in a row, by clicks and arrows by turns, the last eighty with
    // a process spinning on every core beside the program: each shows every one of its 11
    // positions and takes at least its ten pauses. Wine puts a window's drawing on the screen only
    // when its thread idles, or 50 ms after it last did; a pause that is no idle wait to it loses
    // the first steps. A slide's steps are judged where the screen kept the ticks' pace and was
    // looked at often enough to see each; how long a slide takes at most is the benchmark's to
    // say, since load stretches it.
    void everyStepOfEverySlide() {
        Spinners spinners;
        int previous = 0;
        int unjudged = 0;
        for (int slide = 1; slide <= 120; ++slide) {
            if (slide == 41) {
                spinners.start(std::max(1, QThread::idealThreadCount()));
            }
            const int blank = cellOf(last(), '.');
            // Not straight back, so that the slides go every way.
            std::vector<int> from = neighbours(blank);
            std::erase(from, previous);
            const int cell = from[static_cast<std::size_t>(slide) % from.size()];
            const int tile = tileIn(last(), cell);
            const bool byKey = slide % 2 == 0;
            const std::string expected = slid(last(), tile);
            const char* key = wine::keyForTile(last(), tile);
            const wine::SlideSeen seen = wine::watchSlide(
                *game_, *tiles_, cell, blank,
                [&] {
                    if (byKey) {
                        input_.key(key);
                    } else {
                        input_.click(game_->cellOnScreen(cell));
                    }
                },
                3000);
            const QString what = QStringLiteral("slide %1, tile %2 by %3%4: offsets seen %5")
                                     .arg(slide)
                                     .arg(tile)
                                     .arg(byKey ? QString(key) : QStringLiteral("a click"))
                                     .arg(spinners.count() > 0 ? " beside spinning processes" : "")
                                     .arg(offsetsSeen(seen.offsets));
            const bool judgeable = seen.judgeable(kTick, kSteadyLook);
            QVERIFY2(seen.unseenStep() == 0 || !judgeable, qPrintable(what));
            unjudged += judgeable ? 0 : 1;
            // Ten pauses of a 64 Hz tick from the first step to the last (156 ms): none skipped.
            if (seen.offsets.contains(5) && seen.offsets.contains(55)) {
                const double span = seen.offsets.at(55) - seen.offsets.at(5);
                QVERIFY2(span >= 140,
                         qPrintable(what + QStringLiteral(", in %1 ms").arg(span, 0, 'f', 1)));
            }
            QCOMPARE(text(waitFor(expected)), text(expected));
            previous = blank;
        }
        qInfo(
            "%d of 120 slides were shown off the pace of the ticks, or looked at too seldom, to "
            "judge their steps",
            unjudged);
    }

    // The arrows at every edge: the blank goes to the top-left corner and then to the
    // bottom-right one. An arrow with no tile on the far side does nothing; the moves that
    // follow show it moved nothing.
    void arrowsAtEveryEdge() {
        const auto press = [&](const char* key) {
            const int tile = tileForKey(last(), key);
            const std::string expected = tile != 0 ? slid(last(), tile) : last();
            input_.key(key);
            return tile != 0 ? waitFor(expected) == expected : true;
        };
        for (const char* key : {"Down", "Down", "Down", "Right", "Right", "Right"}) {
            QVERIFY2(press(key), key);
        }
        QCOMPARE(cellOf(last(), '.'), 1);
        QCOMPARE(tileForKey(last(), "Down"), 0);
        QCOMPARE(tileForKey(last(), "Right"), 0);
        for (const char* key : {"Down", "Right", "Left", "Up", "Up", "Up", "Left", "Left"}) {
            QVERIFY2(press(key), key);
        }
        QCOMPARE(cellOf(last(), '.'), 16);
        QCOMPARE(tileForKey(last(), "Up"), 0);
        QCOMPARE(tileForKey(last(), "Left"), 0);
        for (const char* key : {"Up", "Left", "Right", "Down"}) {
            QVERIFY2(press(key), key);
        }
        QTest::qWait(300);
        QCOMPARE(text(read()), text(last()));
    }

    // Arrows held with Shift or Ctrl move tiles too, and so do the keypad's arrows.
    void arrowsWithModifiers_data() {
        QTest::addColumn<QString>("key");  // as X names it
        QTest::addColumn<QString>("modifier");
        QTest::addColumn<QString>("arrow");
        QTest::newRow("Shift+Left") << "Left"
                                    << "Shift_L"
                                    << "Left";
        QTest::newRow("Shift+Up") << "Up"
                                  << "Shift_R"
                                  << "Up";
        QTest::newRow("Ctrl+Right") << "Right"
                                    << "Control_L"
                                    << "Right";
        QTest::newRow("Ctrl+Down") << "Down"
                                   << "Control_R"
                                   << "Down";
        // Without Num Lock the keypad's arrows are arrows.
        QTest::newRow("keypad Left") << "KP_Left"
                                     << ""
                                     << "Left";
        QTest::newRow("keypad Down") << "KP_Down"
                                     << ""
                                     << "Down";
    }
    void arrowsWithModifiers() {
        QFETCH(QString, key);
        QFETCH(QString, modifier);
        QFETCH(QString, arrow);
        const std::string name = arrow.toStdString();
        // The arrow's opposite first, where the blank is at the edge, so that the arrow has a
        // tile to move.
        if (tileForKey(last(), name) == 0) {
            const char* back = name == "Left"    ? "Right"
                               : name == "Right" ? "Left"
                               : name == "Up"    ? "Down"
                                                 : "Up";
            QVERIFY(play(tileForKey(last(), back), true));
        }
        const std::string expected = slid(last(), tileForKey(last(), name));
        const QByteArray held = modifier.toLatin1();
        input_.key(key.toLatin1().constData(), held.isEmpty() ? nullptr : held.constData());
        QCOMPARE(text(waitFor(expected)), text(expected));
    }

    // Enter presses the focused tile, the one moved last, so that it moves back; Tab moves
    // the focus nowhere; Space presses the tile too.
    void enterMovesTheLastTileBackAndTabDoesNothing() {
        const std::string before = last();
        const int tile = tileIn(last(), neighbours(cellOf(last(), '.')).front());
        QVERIFY(play(tile, false));
        input_.key("Tab");
        input_.key("Return");
        QCOMPARE(text(waitFor(before)), text(before));
        input_.key("Tab");
        input_.key("space");
        QCOMPARE(text(waitFor(slid(before, tile))), text(slid(before, tile)));
        input_.key("KP_Enter");
        QCOMPARE(text(waitFor(before)), text(before));
    }

    // A double-click on the window's free area shuffles the board again.
    void doubleClickOnTheFreeAreaShuffles_data() {
        QTest::addColumn<QPoint>("at");  // logical pixels; (0, 0): the blank cell
        QTest::newRow("margin") << QPoint(120, 4);
        QTest::newRow("gap") << QPoint(117, 62);
        QTest::newRow("blank cell") << QPoint(0, 0);
    }
    void doubleClickOnTheFreeAreaShuffles() {
        QFETCH(QPoint, at);
        const std::string before = last();
        input_.doubleClick(at.isNull() ? game_->cellOnScreen(cellOf(last(), '.'))
                                       : game_->onScreen(at.x(), at.y()));
        const std::string after = board_->waitForStill();
        QVERIFY2(wine::complete(after), after.c_str());
        QVERIFY2(differences(before, after) > 2, qPrintable(text(before) + " " + text(after)));
    }

    // On a tile that cannot move it is no double-click of the window: nothing happens. A
    // move after it shows that nothing did.
    void doubleClickOnATileDoesNotShuffle() {
        const int blank = cellOf(last(), '.');
        int far = 1;
        while (far == blank || std::ranges::count(neighbours(blank), far) != 0) {
            ++far;
        }
        input_.doubleClick(game_->cellOnScreen(far));
        QVERIFY(play(tileIn(last(), neighbours(blank).front()), false));
        QTest::qWait(500);
        QCOMPARE(text(read()), text(last()));
    }

    // The shuffled board solved from outside: the move that solves it opens one box, which
    // takes no clicks; arrows under it still move tiles, and the move that solves the board
    // again opens a second; Esc and Enter close them, and the board stays solved. Last, a
    // close request queued behind a key that opens a box ends the program.
    void theBox() {
        const int solving = board_->solveAllButOne();
        QVERIFY(solving != 0);
        QVERIFY(game_->boxes().empty());
        QVERIFY(play(solving, true));
        QCOMPARE(text(last()), text(kSolved));
        QCOMPARE(waitForBoxes(1), std::size_t{1});
        QTest::qWait(500);
        QCOMPARE(game_->boxes().size(), std::size_t{1});  // once
        shoot("box");

        // The box is modal: the window takes no click.
        input_.click(game_->cellOnScreen(12));
        input_.click(game_->cellOnScreen(15));
        QTest::qWait(500);
        QCOMPARE(text(read()), text(kSolved));

        QVERIFY(play(15, true));  // Right, under the box
        QCOMPARE(game_->boxes().size(), std::size_t{1});
        QVERIFY(play(15, true));  // Left: solved again
        QCOMPARE(waitForBoxes(2), std::size_t{2});
        input_.key("Escape");
        QCOMPARE(waitForBoxes(1), std::size_t{1});
        input_.key("Return");
        QCOMPARE(waitForBoxes(0), std::size_t{0});
        QTest::qWait(500);
        QCOMPARE(text(read()), text(kSolved));
        QVERIFY(game_->boxes().empty());

        QVERIFY(play(12, false));
        input_.key("Up");
        game_->requestClose();
        expectExitWithin(kCloseLimit);
    }

    // A close request ends the program with status 0 at any moment.
    void closedWhenIdle() {
        game_->requestClose();
        expectExitWithin(kCloseLimit);
    }

    void closedDuringTheFirstShuffle() {
        game_->requestClose();
        expectExitWithin(kCloseLimit);
    }

    // The request waits in the queue behind the double-click, and arrives between two of
    // the shuffle's moves.
    void closedDuringAShuffle() {
        input_.doubleClick(game_->onScreen(120, 4));
        game_->requestClose();
        expectExitWithin(kCloseLimit);
    }

    // The request arrives while the tile slides; it waits for the slide.
    void closedDuringASlide() {
        input_.click(game_->cellOnScreen(neighbours(cellOf(last(), '.')).front()));
        QTest::qWait(40);
        game_->requestClose();
        expectExitWithin(kCloseLimit);
    }

    void closedWithTheBoxOpen() {
        const int solving = board_->solveAllButOne();
        QVERIFY(solving != 0);
        QVERIFY(play(solving, false));
        QCOMPARE(waitForBoxes(1), std::size_t{1});
        game_->requestClose();
        expectExitWithin(kCloseLimit);
    }
};

QTEST_GUILESS_MAIN(WineTest)
#include "wine_test.moc"
