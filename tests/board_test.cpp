// The board on real Qt buttons in a plain form: set-up, the moves with their slide, the
// congratulation, the shuffle. Pauses and the box are counted, never sat through.

#include <array>
#include <memory>
#include <set>
#include <vector>

#include <QTest>

#include "board/moves.h"
#include "board/shuffle.h"
#include "board/tables.h"
#include "support/positions.h"
#include "support/warnings.h"
#include "toolkit/testing.h"

using board::cellxy;
using board::tilebutton;
using board::tilecell;
using support::arrange;
using support::kSolved;
using support::layout;

// Each test gets a new form with fifteen buttons, which init hands to the board's global tables.
// Tests set a position with arrange, act through move or the board functions, and compare the
// layout string. Intercepted pauses and messages are collected in members, so a test can check
// what a user would have waited for or read.
class BoardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<toolkit::TForm> form_;
    // Indexed from 0, so tile t is at t - 1, while the board's own tilebutton is indexed by the
    // tile's number.
    std::array<toolkit::TButton*, board::kTiles> buttons_{};
    std::vector<std::string> messages_;
    std::vector<QPoint> atPauses_;  // where the moving tile stood at each pause
    // The pause hook reads this button's position, so it must be set before any move that can
    // pause.
    toolkit::TButton* moving_ = nullptr;

    // Worked out from the pitch rather than taken from the board's tables, so the two can be
    // checked against each other. Tile 7 is in column 2 of row 1, counted from 0: (120, 65).
    static QPoint home(int t) { return {10 + 55 * ((t - 1) % 4), 10 + 55 * ((t - 1) / 4)}; }

    void setEnabledAll(bool enabled) {
        for (auto* button : buttons_) {
            button->SetEnabled(enabled);
        }
    }

    // Clicks the tile as the user would make the move: with all buttons enabled.
    void move(int tile) {
        moving_ = tilebutton[tile];
        board::trymove(*tilebutton[tile]);
    }

    // A failed QCOMPARE returns from this helper only. The test is marked as failed, but its
    // remaining lines still run.
    void compareInvariants() { QCOMPARE(support::brokenInvariant(), QString()); }

private slots:
    // Qt Test runs this before each test function, and anew for each data row, so no row sees the
    // board another row left.
    void init() {
        support::failOnUnexpectedWarnings();
        form_ = std::make_unique<toolkit::TForm>();
        for (int t = 1; t <= board::kTiles; ++t) {
            // The form owns the buttons through Qt's parent link; the array only points at them.
            auto* button = new toolkit::TButton(form_.get());
            button->setGeometry(QRect(home(t), QSize(50, 50)));
            button->setText(QString::number(t));
            buttons_[static_cast<std::size_t>(t - 1)] = button;
        }
        // The buttons already stand at their home places by now, and setup is expected to leave
        // them there.
        board::setup(buttons_);
        messages_.clear();
        atPauses_.clear();
        toolkit::testing::InterceptMessages(
            [this](std::string_view text) { messages_.emplace_back(text); });
        toolkit::testing::InterceptPauses([this] { atPauses_.push_back(moving_->pos()); });
    }

    void cleanup() {
        // The hooks capture this object and read a button, so they are taken out before the form
        // and its buttons are deleted.
        toolkit::testing::InterceptMessages({});
        toolkit::testing::InterceptPauses({});
        form_.reset();
    }

    void setupLeavesTheBoardSolvedAndTheButtonsWhereTheyWere() {
        for (int t = 1; t <= board::kCells; ++t) {
            QCOMPARE(tilecell[t], t);
            // This runs to 16, so the blank is entered in the tables as number 16, one past the
            // last tile.
            QCOMPARE(board::celltile[t], t);
        }
        for (int t = 1; t <= board::kTiles; ++t) {
            QCOMPARE(tilebutton[t], buttons_[static_cast<std::size_t>(t - 1)]);
            QCOMPARE(tilebutton[t]->pos(), home(t));
        }
    }

    void cellCorners_data() {
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        for (int c = 1; c <= board::kCells; ++c) {
            QTest::addRow("cell %d", c) << c << 10 + 55 * ((c - 1) % 4) << 10 + 55 * ((c - 1) / 4);
        }
    }
    void cellCorners() {
        QFETCH(int, cell);
        QFETCH(int, x);
        QFETCH(int, y);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(cellxy[cell], (board::Point{x, y}));
    }

    void resetPutsAShuffledBoardHomeAndLeavesEnabledAlone() {
        arrange("FE.DCBA987654321");
        // One button is switched off and another left on, so the test would notice a reset that
        // enables all of them as well as one that disables them.
        tilebutton[3]->SetEnabled(false);
        board::reset();
        QCOMPARE(layout(), kSolved);
        compareInvariants();
        QVERIFY(!tilebutton[3]->Enabled());
        QVERIFY(tilebutton[4]->Enabled());
    }

    // The blank in cell 6 has tiles on all four sides; the rest are diagonal or further away.
    void trymoveMovesOnlyATileNextToTheBlank_data() {
        QTest::addColumn<int>("tile");
        QTest::addColumn<QString>("after");
        // Tiles after the blank stand one cell further on than their number: tile 6 is in cell 7,
        // 9 in cell 10 and 13 in cell 14.
        const QString start = "12345.6789ABCDEF";
        QTest::newRow("left of the blank") << 5 << "1234.56789ABCDEF";
        QTest::newRow("right of the blank") << 6 << "123456.789ABCDEF";
        QTest::newRow("above the blank") << 2 << "1.34526789ABCDEF";
        QTest::newRow("below the blank") << 9 << "123459678.ABCDEF";
        QTest::newRow("diagonal, above left") << 1 << start;
        QTest::newRow("diagonal, above right") << 3 << start;
        QTest::newRow("diagonal, below left") << 8 << start;
        QTest::newRow("diagonal, below right") << 10 << start;
        QTest::newRow("two away in the row") << 7 << start;
        QTest::newRow("two away in the column") << 13 << start;
        QTest::newRow("far away") << 15 << start;
    }
    void trymoveMovesOnlyATileNextToTheBlank() {
        QFETCH(int, tile);
        QFETCH(QString, after);
        arrange("12345.6789ABCDEF");
        move(tile);
        QCOMPARE(QString::fromStdString(layout()), after);
        compareInvariants();
        QVERIFY(messages_.empty());
    }

    // Cell 5 is the blank's cell plus one, yet it starts the next row: adjacency comes from
    // the pixels, not from the cell numbers.
    void noMoveAcrossTheBoardsEdge() {
        arrange("123.456789ABCDEF");  // the blank in cell 4, tile 4 at the start of row 2
        // Cell 4 has its corner at (175, 10) and cell 5 at (10, 65), so the two differ both across
        // and down.
        move(4);
        QCOMPARE(layout(), "123.456789ABCDEF");
    }

    void aTileClickedTwiceMovesBack() {
        const std::string start = "12345678.9ABCDEF";
        arrange(start);
        move(9);
        QCOMPARE(layout(), "123456789.ABCDEF");
        // The first move put the blank in the cell the tile came from, so the same click now leads
        // back.
        move(9);
        QCOMPARE(layout(), start);
        compareInvariants();
    }

    void aUserSlideTakesElevenStepsWithTenPauses_data() {
        QTest::addColumn<int>("tile");
        QTest::addColumn<QPoint>("direction");
        QTest::newRow("down") << 2 << QPoint(0, 1);
        QTest::newRow("up") << 9 << QPoint(0, -1);
        QTest::newRow("left") << 6 << QPoint(-1, 0);
        QTest::newRow("right") << 5 << QPoint(1, 0);
    }
    void aUserSlideTakesElevenStepsWithTenPauses() {
        QFETCH(int, tile);
        QFETCH(QPoint, direction);
        arrange("12345.6789ABCDEF");
        const QPoint from = tilebutton[tile]->pos();
        move(tile);
        // A pause after each of the first ten steps, none before the first or after the last.
        QCOMPARE(atPauses_.size(), std::size_t{10});
        for (int i = 0; i < 10; ++i) {
            // Each step is 5 pixels. Tile 2 starts at (65, 10) and slides down: the first pause
            // finds it at (65, 15), the tenth at (65, 60), and the eleventh step ends at (65, 65)
            // without a pause.
            QCOMPARE(atPauses_[static_cast<std::size_t>(i)], from + direction * 5 * (i + 1));
        }
        QCOMPARE(tilebutton[tile]->pos(), from + direction * 55);
    }

    void aShuffleMoveNeitherPausesNorCongratulates() {
        arrange("123456789ABCDE.F");
        // Disabled buttons mark the move as part of a shuffle. The move solves the board, so the
        // missing message is due to the flag and not to the position.
        setEnabledAll(false);
        move(15);
        QCOMPARE(layout(), kSolved);
        QVERIFY(atPauses_.empty());
        QVERIFY(messages_.empty());
    }

    // Button1 alone is read as the flag.
    void button1StandsForAllButtons() {
        // The same solving move is made twice. First only button 1 is off and the move is silent;
        // then only the moved button is off and the move counts as a user's.
        arrange("123456789ABCDE.F");
        tilebutton[1]->SetEnabled(false);
        move(15);
        QVERIFY(atPauses_.empty());
        QVERIFY(messages_.empty());

        arrange("123456789ABCDE.F");
        tilebutton[1]->SetEnabled(true);
        tilebutton[15]->SetEnabled(false);
        move(15);
        // The silent half recorded nothing, so these counts belong to the second move alone.
        QCOMPARE(atPauses_.size(), std::size_t{10});
        QCOMPARE(messages_.size(), std::size_t{1});
    }

    void theCongratulationFollowsOnlyASolvingUserMove_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("tile");
        QTest::addColumn<bool>("congratulated");
        QTest::newRow("last tile slides left") << "123456789ABCDE.F" << 15 << true;
        QTest::newRow("last tile slides up") << "123456789AB.DEFC" << 12 << true;
        // After the move the blank is in cell 16, but tiles 1 and 2 are swapped. Checking only the
        // blank's place would congratulate wrongly here.
        QTest::newRow("blank ends in cell 16, unsolved") << "213456789ABCDE.F" << 15 << false;
        QTest::newRow("leaves the solved board sideways") << kSolved.data() << 15 << false;
        QTest::newRow("leaves the solved board downwards") << kSolved.data() << 12 << false;
    }
    void theCongratulationFollowsOnlyASolvingUserMove() {
        QFETCH(QString, start);
        QFETCH(int, tile);
        QFETCH(bool, congratulated);
        arrange(start.toStdString());
        move(tile);
        if (congratulated) {
            // Comparing the whole list also checks that the message comes just once.
            QCOMPARE(messages_, std::vector<std::string>{"Поздравляю!"});
        } else {
            QVERIFY(messages_.empty());
        }
    }

    // The neighbours a random move chooses from, by blank cell, in the order the draw uses.
    void neighbourTable_data() {
        QTest::addColumn<int>("blank");
        QTest::addColumn<QList<int>>("cells");
        // The order within a row is part of what is tested. With the blank in the top or bottom
        // row the sideways cells come first; in the two middle rows the cells above and below do.
        // Blank 2 gives 1, 3, 6, but blank 6 gives 2, 10, 5, 7.
        const std::vector<QList<int>> expected = {
            {2, 5},      {1, 3, 6},      {2, 4, 7},       {3, 8},
            {1, 9, 6},   {2, 10, 5, 7},  {3, 11, 6, 8},   {4, 12, 7},
            {5, 13, 10}, {6, 14, 9, 11}, {7, 15, 10, 12}, {8, 16, 11},
            {14, 9},     {13, 15, 10},   {14, 16, 11},    {15, 12},
        };
        for (int b = 1; b <= board::kCells; ++b) {
            QTest::addRow("blank in %d", b) << b << expected[static_cast<std::size_t>(b - 1)];
        }
    }
    void neighbourTable() {
        QFETCH(int, blank);
        QFETCH(QList<int>, cells);
        QCOMPARE(board::neighbourcount(blank), cells.size());
        QList<int> offered;
        for (int r = 0; r < board::neighbourcount(blank); ++r) {
            offered << board::neighbour(blank, r);
        }
        QCOMPARE(offered, cells);
        // Exactly the cells that share a side with the blank's cell.
        std::set<int> sides;
        for (int c = 1; c <= board::kCells; ++c) {
            // A second check that does not rely on the table above: one step in rows and columns
            // together. Cells 4 and 5 are 1 row and 3 columns apart, a sum of 4, so they are no
            // neighbours.
            const int rows = std::abs((c - 1) / 4 - (blank - 1) / 4);
            const int columns = std::abs((c - 1) % 4 - (blank - 1) % 4);
            if (rows + columns == 1) {
                sides.insert(c);
            }
        }
        QCOMPARE(std::set<int>(offered.begin(), offered.end()), sides);
    }

    void longRandomWalksKeepTheInvariants() {
        for (std::uint64_t seed : {1U, 2U, 3U}) {
            // A fixed seed makes a failing walk repeatable. The board is not reset between seeds,
            // so the second and third walks go on from where the one before ended.
            toolkit::testing::SeedRandom(seed);
            std::set<int> blanks;
            for (int i = 0; i < 5000; ++i) {
                const std::string before = layout();
                board::randommove();
                const std::string after = layout();
                // Exactly one tile moved, into the blank.
                int changed = 0;
                for (std::size_t c = 0; c < after.size(); ++c) {
                    // A move swaps a tile with the blank, so two characters differ. None would
                    // mean that nothing moved, and more that several tiles did.
                    changed += before[c] != after[c] ? 1 : 0;
                }
                QCOMPARE(changed, 2);
                blanks.insert(board::blank());
                const QString broken = support::brokenInvariant();
                if (!broken.isEmpty()) {
                    QFAIL(qPrintable(QStringLiteral("move %1: %2").arg(i).arg(broken)));
                }
            }
            // The blank must have visited every cell during each walk, so corners and edges are
            // covered too.
            QCOMPARE(blanks.size(), std::size_t{16});
        }
        // The test never disables the buttons itself, so randommove has to see to it that its
        // moves stay silent.
        QVERIFY(atPauses_.empty());
        QVERIFY(messages_.empty());
    }

    void aShuffleLeavesEveryButtonEnabledAndTheBoardSolvable() {
        // The seed also fixes the result of the check for an unsolved board below. After an even
        // number of moves, such as 150, the blank can be back in cell 16, so parity alone does not
        // rule out a solved board.
        toolkit::testing::SeedRandom(7);
        board::shuffle();
        for (int t = 1; t <= board::kTiles; ++t) {
            QVERIFY(tilebutton[t]->Enabled());
        }
        QVERIFY(support::solvable(layout()));
        QVERIFY(layout() != kSolved);
        compareInvariants();
        QVERIFY(messages_.empty());
    }

    // Between two random moves, waiting events run: one posted before the shuffle sees the
    // board exactly one move on, with the buttons enabled.
    void eventsRunBetweenTwoRandomMoves() {
        toolkit::testing::SeedRandom(11);
        std::string seen;
        bool enabledThen = false;
        // A queued call is only posted here and runs when events are next handled, which happens
        // inside shuffle. The locals it captures by reference are still alive then.
        QMetaObject::invokeMethod(
            form_.get(),
            [&] {
                seen = layout();
                enabledThen = tilebutton[1]->Enabled() && tilebutton[15]->Enabled();
            },
            Qt::QueuedConnection);
        board::shuffle();
        // If the event never ran, this flag is still false and the test stops here.
        QVERIFY(enabledThen);
        int changed = 0;
        // Two characters different from the solved board mean exactly one move, as the test starts
        // solved after init.
        for (std::size_t c = 0; c < seen.size(); ++c) {
            changed += seen[c] != kSolved[c] ? 1 : 0;
        }
        QCOMPARE(changed, 2);
    }

    void differentSeedsShuffleDifferently() {
        std::vector<std::string> results;
        // Seed 1 comes twice, so the third result must repeat the first.
        for (std::uint64_t seed : {1U, 2U, 1U}) {
            // A shuffle starts from the board as it stands, so without this reset equal seeds
            // would not give equal results.
            board::reset();
            toolkit::testing::SeedRandom(seed);
            board::shuffle();
            results.push_back(layout());
        }
        QVERIFY(results[0] != results[1]);
        QCOMPARE(results[0], results[2]);
    }

    // The shuffle makes 150 moves and no more. An event that posts itself anew runs once in
    // each round of event handling, so it sees every move, as each moves the blank.
    void aShuffleMakesOneHundredFiftyMoves() {
        int moves = 0;
        bool counting = true;
        std::int32_t lastBlank = board::blank();
        std::function<void()> count = [&] {
            // Two moves in one round of events would be counted once at most, so the total also
            // shows that events are handled between moves.
            if (board::blank() != lastBlank) {
                ++moves;
                lastBlank = board::blank();
            }
            if (counting) {
                // The posted copy still refers to the local function and counters, so none may
                // remain queued when this test returns.
                QMetaObject::invokeMethod(form_.get(), count, Qt::QueuedConnection);
            }
        };
        QMetaObject::invokeMethod(form_.get(), count, Qt::QueuedConnection);
        toolkit::testing::SeedRandom(5);
        board::shuffle();
        // One event is still waiting after the shuffle. With the flag cleared, the call below lets
        // it count the last move if need be, without posting another.
        counting = false;
        QCoreApplication::processEvents();
        QCOMPARE(moves, board::kShuffleMoves);
    }
};

// This macro supplies main. The .moc include after it brings in the meta-object code that a
// Q_OBJECT class declared in a .cpp file needs.
QTEST_MAIN(BoardTest)
#include "board_test.moc"
