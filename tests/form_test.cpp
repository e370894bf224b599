// The main window as the resource description builds it, with its handlers and the keyboard
// hook, driven through its window as the window system would drive it.

#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "board/tables.h"
#include "support/positions.h"
#include "support/warnings.h"
#include "toolkit/testing.h"
#include "ui/form1.h"

using board::cellxy;
using board::tilebutton;
using support::arrange;
using support::layout;
using toolkit::Application;

namespace {

// Finds the tile by its object name, not through tilebutton, so theTilesAsDesigned() can check
// that table against it. Form1 must exist; a name that is not found gives null.
toolkit::TButton* button(int tile) {
    return Form1->findChild<toolkit::TButton*>(QStringLiteral("Button%1").arg(tile));
}

// Reads the geometry at the time of the call, so after arrange() or a move it gives the tile's new
// place. Ask again after a move instead of keeping the point.
QPoint centreOf(int tile) {
    return button(tile)->geometry().center();
}

// QWidget::windowHandle() is null until the widget has a native window, so tests that send keys or
// clicks through this call start() first.
QWindow* window() {
    return Form1->windowHandle();
}

// Counts paints of the window and notes the position the first one shows.
class PaintWatch : public QObject {
public:
    int paints = 0;
    std::string firstPainted;

protected:
    // An event filter runs before the window handles the event, so layout() here is the position
    // about to be painted. Passing on the base class's result lets the paint go ahead.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && ++paints == 1) {
            firstPainted = layout();
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

// Qt Test calls init() before and cleanup() after each test function, and once per row where a
// _data function supplies rows. Every test therefore makes its own Form1, with CreateForm() alone
// or through start() where keys, clicks or focus matter. Showing the window shuffles the board, so
// a test that needs a known position sets it with arrange() or board::reset() after start().
class FormTest : public QObject {
    Q_OBJECT

    std::vector<std::string> messages_;

    // Starts the game as Application.Run does, without its loop.
    void start() {
        Application.CreateForm(Form1);
        toolkit::testing::ShowMainForm();
        Form1->activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus checks depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

    // Sends a press and a release to the window, not to a chosen button, so the key takes the
    // application's own route to the hook or to the focused tile.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window(), key, modifiers);
    }

private slots:
    void initTestCase() {
        Application.Initialize();
        // Set once for all tests. theWindow() expects this title on the form, and
        // arrowKeysWorkUnderTheBox() expects it on the message box.
        Application.Title = "Сдвигуша by Drovnik";
    }

    void init() {
        support::failOnUnexpectedWarnings();
        // A fixed seed before each test makes the start-up shuffle repeat from run to run. The
        // empty pause action below lets slides finish without waiting.
        toolkit::testing::SeedRandom(1);
        toolkit::testing::InterceptPauses([] {});
        messages_.clear();
        toolkit::testing::InterceptMessages(
            [this](std::string_view text) { messages_.emplace_back(text); });
    }

    void cleanup() {
        // The board's form goes first and Form1 is cleared, so nothing finds the old window before
        // the next test creates its own. The two hooks are emptied because some tests install
        // lambdas that refer to their local variables, which are gone by now.
        Application.ReleaseForms();
        Form1 = nullptr;
        toolkit::testing::InterceptPauses({});
        toolkit::testing::InterceptMessages({});
    }

    void theWindow() {
        Application.CreateForm(Form1);
        QCOMPARE(Form1->windowTitle(), QString("Сдвигуша by Drovnik"));
        // The size follows from the grid: the last column starts at 10 + 3 * 55 = 175, is 50 wide
        // and leaves a margin of 10, which makes 235. Equal minimum and maximum sizes keep the
        // window from being resized.
        QCOMPARE(Form1->size(), QSize(235, 235));
        QCOMPARE(Form1->minimumSize(), QSize(235, 235));
        QCOMPARE(Form1->maximumSize(), QSize(235, 235));
        QCOMPARE(Form1->pos(), QPoint(266, 116));
        const Qt::WindowFlags flags = Form1->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(Form1->windowIcon().availableSizes().contains(QSize(32, 32)));
        // No application display name: Qt would append it to the title.
        QVERIFY(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName());
    }

    void theTilesAsDesigned() {
        Application.CreateForm(Form1);
        for (int n = 1; n <= board::kTiles; ++n) {
            toolkit::TButton* tile = button(n);
            QVERIFY(tile != nullptr);
            QCOMPARE(tilebutton[n], tile);
            // Tiles are 50 pixels wide on a pitch of 55, which leaves gaps of 5. Tile 7, for
            // example, has column 6 % 4 = 2 and row 6 / 4 = 1, so it stands at (120, 65).
            QCOMPARE(tile->geometry(),
                     QRect(10 + 55 * ((n - 1) % 4), 10 + 55 * ((n - 1) / 4), 50, 50));
            QCOMPARE(tile->text(), QString::number(n));
            // Qt::ClickFocus takes the focus from a click but not from Tab, which tabDoesNothing()
            // relies on.
            QCOMPARE(tile->focusPolicy(), Qt::ClickFocus);
            QCOMPARE(QFontInfo(tile->font()).pixelSize(), 24);
            if (n < board::kTiles) {
                QCOMPARE(tile->nextInFocusChain(), button(n + 1));
            }
        }
        // Cell 16 covers 175 to 224 on both axes, so this point is at its middle.
        QVERIFY(Form1->childAt(200, 200) == nullptr);  // the bottom-right cell is empty
    }

    // Each tile's click reaches its own handler, which moves that tile and focuses it.
    void everyTileClickMovesItsOwnTile() {
        start();
        for (int n = 1; n <= board::kTiles; ++n) {
            // Tile n alone next to the blank in its row: the blank goes right after it.
            std::string position(support::kSolved);
            // Tiles 4, 8 and 12 end a row and take the cell to their left; the others take the one
            // to their right. Tile 4 gets cell 3, tile 5 gets cell 6, and tile 15 gets cell 16.
            const int cell = n % 4 == 0 ? n - 1 : n + 1;  // a neighbour in the same row
            // Puts the blank into that cell and the tile that stood there into cell 16. For tile
            // 15 both indexes are 15, so the solved position stays as it is.
            std::swap(position[static_cast<std::size_t>(cell - 1)], position[15]);
            arrange(position);
            QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(n));
            QCOMPARE(tilebutton[n]->pos(), QPoint(cellxy[cell].x, cellxy[cell].y));
            QCOMPARE(QApplication::focusWidget(), button(n));
        }
    }

    void aClickOnATileNotNextToTheBlankDoesNothingButFocus() {
        start();
        arrange("12345.6789ABCDEF");
        QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(1));
        QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(15));
        QCOMPARE(layout(), "12345.6789ABCDEF");
        QCOMPARE(QApplication::focusWidget(), button(15));
        // A click on the blank cell or a gap does nothing either.
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(cellxy[6].x + 25, cellxy[6].y + 25));
        // The first column ends at x = 59 and the second starts at 65, so x = 62 lies between
        // tiles 1 and 2.
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(62, 30));
        QCOMPARE(layout(), "12345.6789ABCDEF");
    }

    void startUpShufflesBeforeTheFirstPaint() {
        Application.CreateForm(Form1);
        // Creating the form leaves the board solved; the shuffle belongs to showing it. This check
        // makes the later difference from kSolved meaningful.
        QCOMPARE(layout(), support::kSolved);
        PaintWatch watch;
        // Installed before the form is shown, or the first paint could pass unseen.
        Form1->installEventFilter(&watch);
        toolkit::testing::ShowMainForm();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        // Without a paint firstPainted would stay empty, and the next check would pass without
        // having shown anything.
        QVERIFY(watch.paints > 0);
        QVERIFY(watch.firstPainted != support::kSolved);
        QVERIFY(layout() != support::kSolved);
        QVERIFY(support::solvable(layout()));
        Form1->removeEventFilter(&watch);
    }

    void laterActivationsDoNotShuffle() {
        start();
        const std::string shuffled = layout();
        // A second window takes the activation away, so that activating Form1 again is a real
        // change. Minimizing and restoring then tries the other way back to the window.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Form1->showMinimized();
        Form1->showNormal();
        QCOMPARE(layout(), shuffled);
    }

    // From the solved board. A tile next to the blank slides away under the pointer at the
    // first click; the second press then lands on the empty cell, which pairs with nothing.
    void doubleClicks_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("after");  // empty where the board is shuffled
        QTest::newRow("margin") << QPoint(3, 120) << "";
        QTest::newRow("gap between tiles") << QPoint(62, 90) << "";
        QTest::newRow("blank cell") << QPoint(200, 200) << "";
        // The point is in cell 12, which covers x 175 to 224 and y 120 to 169. Tile C there drops
        // into cell 16 and leaves the blank in cell 12.
        QTest::newRow("tile next to the blank") << QPoint(200, 145) << "123456789AB.DEFC";
        QTest::newRow("tile far from the blank") << QPoint(35, 35) << support::kSolved.data();
    }
    void doubleClicks() {
        QFETCH(QPoint, at);
        QFETCH(QString, after);
        start();
        // start() has shuffled the board, and the expected positions all begin from the solved
        // one.
        board::reset();
        QTest::mouseDClick(window(), Qt::LeftButton, {}, at);
        if (after.isEmpty()) {
            int moved = 0;
            for (std::size_t c = 0; c < support::kSolved.size(); ++c) {
                moved += layout()[c] != support::kSolved[c] ? 1 : 0;
            }
            // One slide changes two cells, the one left and the one entered. More than two changed
            // cells therefore cannot come from a single move.
            QVERIFY2(moved > 2, layout().c_str());
        } else {
            QCOMPARE(QString::fromStdString(layout()), after);
        }
        QVERIFY(support::brokenInvariant().isEmpty());
    }

    // Each arrow key moves the tile on the blank's far side, if there is one.
    void arrowKeys_data() {
        // A position lists the sixteen cells row by row, with a dot for the blank and A to F for
        // tiles 10 to 15.
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        const QString inside = "12345.6789ABCDEF";
        // The key names the direction in which the tile travels, not the blank: Left brings tile 6
        // from cell 7 into the blank in cell 6.
        QTest::newRow("Left, inside") << inside << int(Qt::Key_Left) << "123456.789ABCDEF";
        QTest::newRow("Right, inside") << inside << int(Qt::Key_Right) << "1234.56789ABCDEF";
        QTest::newRow("Up, inside") << inside << int(Qt::Key_Up) << "123459678.ABCDEF";
        QTest::newRow("Down, inside") << inside << int(Qt::Key_Down) << "1.34526789ABCDEF";
        const QString topLeft = ".123456789ABCDEF";
        QTest::newRow("Left, top-left") << topLeft << int(Qt::Key_Left) << "1.23456789ABCDEF";
        QTest::newRow("Up, top-left") << topLeft << int(Qt::Key_Up) << "4123.56789ABCDEF";
        QTest::newRow("Right, top-left") << topLeft << int(Qt::Key_Right) << topLeft;
        QTest::newRow("Down, top-left") << topLeft << int(Qt::Key_Down) << topLeft;
        const QString bottomRight = "123456789ABCDEF.";
        QTest::newRow("Right, bottom-right")
            << bottomRight << int(Qt::Key_Right) << "123456789ABCDE.F";
        QTest::newRow("Down, bottom-right")
            << bottomRight << int(Qt::Key_Down) << "123456789AB.DEFC";
        QTest::newRow("Left, bottom-right") << bottomRight << int(Qt::Key_Left) << bottomRight;
        QTest::newRow("Up, bottom-right") << bottomRight << int(Qt::Key_Up) << bottomRight;
        const QString topRight = "123.456789ABCDEF";
        // Tile 4 is next in the text but starts the second row, so Left must not pull it across
        // the edge.
        QTest::newRow("Left, top-right") << topRight << int(Qt::Key_Left) << topRight;
        QTest::newRow("Up, top-right") << topRight << int(Qt::Key_Up) << "1237456.89ABCDEF";
        const QString bottomLeft = "123456789ABC.DEF";
        QTest::newRow("Right, bottom-left") << bottomLeft << int(Qt::Key_Right) << bottomLeft;
        QTest::newRow("Down, bottom-left") << bottomLeft << int(Qt::Key_Down) << "12345678.ABC9DEF";
    }
    void arrowKeys() {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(QString, after);
        // The fetched variable start hides the member function of that name, so the call needs
        // this->.
        this->start();
        arrange(start.toStdString());
        press(Qt::Key(key));
        QCOMPARE(QString::fromStdString(layout()), after);
        QVERIFY(support::brokenInvariant().isEmpty());
    }

    void modifiersMakeNoDifference_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
        // Qt adds this modifier to arrow keys pressed on the numeric keypad, so they must work
        // like the others.
        QTest::newRow("keypad") << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    void modifiersMakeNoDifference() {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        start();
        arrange("12345.6789ABCDEF");
        press(Qt::Key_Left, modifiers);
        QCOMPARE(layout(), "123456.789ABCDEF");
    }

    // The hook swallows the four arrows, moved or not, and nothing else.
    void handled_data() {
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("handled");
        // The message and key codes travel through the table as plain int, the type that handled()
        // fetches, and are cast back when the TMsg is built.
        const int down = int(toolkit::WM_KEYDOWN);
        const int up = int(toolkit::WM_KEYUP);
        QTest::newRow("Left, moves") << down << 37 << true;
        QTest::newRow("Up, moves") << down << 38 << true;
        QTest::newRow("Right, nothing to move") << down << 39 << true;
        QTest::newRow("Down, nothing to move") << down << 40 << true;
        QTest::newRow("release of an arrow") << up << 37 << false;
        QTest::newRow("Enter") << down << 13 << false;
        QTest::newRow("Tab") << down << 9 << false;
        QTest::newRow("Space") << down << 32 << false;
        // Codes 36 and 41 lie just outside the arrows' range of 37 to 40 and pin down both of its
        // ends.
        QTest::newRow("Home, below the arrows") << down << 36 << false;
        QTest::newRow("Select, above the arrows") << down << 41 << false;
        QTest::newRow("no code") << down << 0 << false;
    }
    void handled() {
        QFETCH(int, message);
        QFETCH(int, key);
        QFETCH(bool, handled);
        start();
        arrange("123456789ABCDEF.");
        toolkit::TMsg msg{std::uint32_t(message), std::uintptr_t(key)};
        bool result = false;
        // Calling the hook directly shows its result flag and allows codes such as 0 that no key
        // press would deliver. The flag starts false, which is what the rows that are not handled
        // expect to find.
        Form1->HandleMessages(msg, result);
        QCOMPARE(result, handled);
    }

    // Qt would move the focus between buttons with the arrows; here only a move does, to the
    // tile that moved.
    void arrowKeysNeverMoveTheFocus() {
        start();
        arrange(".123456789ABCDEF");
        QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(5));  // diagonal: no move
        QCOMPARE(QApplication::focusWidget(), button(5));
        // With the blank in the top-left cell there is no tile to its left or above it, so neither
        // Right nor Down has anything to move. Qt's own arrow navigation would show here as a
        // change of focus.
        press(Qt::Key_Right);
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), button(5));
        QCOMPARE(layout(), ".123456789ABCDEF");
        // Tile 1 slides from cell 2 into cell 1 and takes the focus from tile 5.
        press(Qt::Key_Left);
        QCOMPARE(layout(), "1.23456789ABCDEF");
        QCOMPARE(QApplication::focusWidget(), button(1));
    }

    // Handled is set only after the click has returned: after the move and its box.
    void handledIsSetAfterTheMoveAndItsBox() {
        start();
        arrange("123456789ABCDE.F");
        toolkit::TMsg msg{toolkit::WM_KEYDOWN, toolkit::VK_LEFT};
        bool result = false;
        // Starts true so that the test also fails if no box opens: only the message hook can set
        // it to false, by copying result while the box would be showing.
        bool handledWhileBoxOpen = true;
        toolkit::testing::InterceptMessages(
            [&](std::string_view) { handledWhileBoxOpen = result; });
        Form1->HandleMessages(msg, result);
        QVERIFY(!handledWhileBoxOpen);
        QVERIFY(result);
        QCOMPARE(layout(), support::kSolved);
    }

    void enterMovesTheLastMovedTileBack() {
        start();
        arrange("12345.6789ABCDEF");
        QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(6));
        QCOMPARE(layout(), "123456.789ABCDEF");
        // Enter clicks the focused tile. That is tile 6, which the mouse has just moved, and it is
        // still next to the blank, so it slides back.
        press(Qt::Key_Return);
        QCOMPARE(layout(), "12345.6789ABCDEF");
        press(Qt::Key_Up);  // a key's move focuses its tile, too
        QCOMPARE(layout(), "123459678.ABCDEF");
        press(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(layout(), "12345.6789ABCDEF");
        // Tile 9 still has the focus and stands below the blank, so a plain Return would move it
        // up again. With Shift nothing moves.
        press(Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(layout(), "12345.6789ABCDEF");
    }

    void tabDoesNothing() {
        start();
        arrange("12345.6789ABCDEF");
        QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(6));
        press(Qt::Key_Tab);
        press(Qt::Key_Backtab);
        // Tile 6 got the focus from the click. Neither direction of tabbing may pass it on or move
        // a tile.
        QCOMPARE(QApplication::focusWidget(), button(6));
        QCOMPARE(layout(), "123456.789ABCDEF");
    }

    void afterAShuffleNoTileHasTheFocus() {
        start();
        QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(1));
        // Makes sure that a tile held the focus before the shuffle, so the null found afterwards
        // is the shuffle's effect.
        QCOMPARE(QApplication::focusWidget(), button(1));
        Form1->DblClick();
        QVERIFY(QApplication::focusWidget() == nullptr);
    }

    void solvingShowsTheBoxAndTheBoardStaysSolved() {
        start();
        arrange("123456789ABCDE.F");
        // Tile 15 slides from cell 16 into cell 15, which solves the board and triggers one
        // message.
        press(Qt::Key_Left);
        QCOMPARE(messages_, std::vector<std::string>{"Поздравляю!"});
        QCOMPARE(layout(), support::kSolved);
        // Closing the box gives the window its focus back without a new shuffle.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QCOMPARE(layout(), support::kSolved);
    }

    // With the real box: arrow keys still move tiles beneath it, and solving again opens a
    // second box on top of the first. Each step runs from a timer of its own, since a timer
    // does not fire again while its handler waits in a box.
    void arrowKeysWorkUnderTheBox() {
        // Takes out the hook that init() installed, so a real QMessageBox opens and press() does
        // not return until it is closed.
        toolkit::testing::InterceptMessages({});
        start();
        arrange("123456789ABCDE.F");
        std::vector<QString> boxes;
        std::string beneath;
        QMessageBox* first = nullptr;
        bool busy = false;
        int step = 0;
        QTimer driver;
        driver.setInterval(5);
        connect(&driver, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Ticks do nothing until a box is on screen. They also do nothing while busy is set,
            // which lasts until the board beneath the first box has been read.
            if (box == nullptr || !box->isVisible() || busy) {
                return;
            }
            QWindow* boxWindow = box->windowHandle();
            if (step == 0) {
                first = box;
                boxes.push_back(box->windowTitle() + ": " + box->text());
                busy = true;
                // boxWindow is copied because it is local to this tick and gone when the action
                // runs. The other captures are locals of the test, which is still waiting in
                // press().
                QTimer::singleShot(0, [&, boxWindow] {
                    QTest::keyClick(boxWindow, Qt::Key_Right);
                    beneath = layout();
                    // Cleared before the second key, because that keyClick() solves the board and
                    // returns only when the second box has closed. The driver has to act in the
                    // meantime to close it.
                    busy = false;
                    QTest::keyClick(boxWindow, Qt::Key_Left);  // solves again
                });
            } else if (step == 1 && box != first) {
                boxes.push_back(box->windowTitle() + ": " + box->text());
                // Escape closes the second box, which lets the pending Left key return. The first
                // box is then the active one again, and Return closes it in the next step.
                QTimer::singleShot(0, [boxWindow] { QTest::keyClick(boxWindow, Qt::Key_Escape); });
            } else if (step == 2 && box == first) {
                QTimer::singleShot(0, [boxWindow] { QTest::keyClick(boxWindow, Qt::Key_Return); });
            } else {
                return;
            }
            // Reached only by ticks that acted, since the others return early. The full course is
            // 0 to 1 at the first box, 2 at the second and 3 on closing the first, which is the
            // count checked below.
            ++step;
        });
        driver.start();
        press(Qt::Key_Left);
        driver.stop();
        QCOMPARE(step, 3);
        QCOMPARE(boxes, (std::vector<QString>{"Сдвигуша by Drovnik: Поздравляю!",
                                              "Сдвигуша by Drovnik: Поздравляю!"}));
        QCOMPARE(beneath, "123456789ABCDE.F");
        QCOMPARE(layout(), support::kSolved);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // A click between two random moves is the user's: it pauses, and may congratulate.
    void aMoveDuringAShuffleIsTheUsers() {
        start();
        board::reset();
        int pauses = 0;
        toolkit::testing::InterceptPauses([&] { ++pauses; });
        bool clicked = false;
        // A queued call waits for the event loop, so it runs when the shuffle handles events
        // between two of its moves, not right away.
        QMetaObject::invokeMethod(
            Form1,
            [&] {
                const int b = board::blank();
                // From the solved board one random move puts the blank in cell 12 or 15. The cell
                // before it, 11 or 14, is in the same row, so its tile can always slide right into
                // the blank.
                tilebutton[board::celltile[b - 1]]->Click();
                clicked = true;
            },
            Qt::QueuedConnection);
        Form1->DblClick();
        QVERIFY(clicked);
        // One user's slide makes ten pauses and the random moves make none, so exactly ten shows
        // that the click alone was treated as the user's.
        QCOMPARE(pauses, 10);
        QVERIFY(support::brokenInvariant().isEmpty());
    }
};

// Supplies main() with a QApplication and runs the test class. The moc output is included below
// because a class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(FormTest)
#include "form_test.moc"
