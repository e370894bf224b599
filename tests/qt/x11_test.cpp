// The real window on a real X server, with every input sent through the server by XTest, so
// the whole road from the server through Qt to the handlers and the keyboard hook is taken.
// The board is read from its tables; positions are set up through them too.

#include <functional>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "board/tables.h"
#include "support/qt_try.h"
#include "support/warnings.h"
#include "testkit/positions.h"
#include "testkit/solver.h"
#include "testkit/xinput.h"
#include "toolkit/qt/native.h"
#include "toolkit/testing.h"
#include "ui/form1.h"

using board::cellxy;
using board::tilebutton;
using support::arrange;
using support::layout;
using toolkit::Application;

namespace {

QWidget* window() {
    return toolkit::qt::Widget(*Form1);
}

QWidget* tile(int n) {
    return toolkit::qt::Widget(*tilebutton[n]);
}

// Where a point of the window lies on the X screen, in the server's device pixels: the game
// works in logical pixels, which a scale factor enlarges.
QPoint onScreen(QPoint inWindow) {
    const QPointF global = window()->mapToGlobal(QPointF(inWindow) + QPointF(0.5, 0.5));
    return (global * window()->devicePixelRatio()).toPoint();
}

QPoint tileOnScreen(int n) {
    return onScreen(tile(n)->geometry().center());
}

int cellsChangedFromSolved() {
    int changed = 0;
    const std::string now = layout();
    for (std::size_t c = 0; c < now.size(); ++c) {
        changed += now[c] != support::kSolved[c] ? 1 : 0;
    }
    return changed;
}

QMessageBox* openBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() ? box : nullptr;
}

}  // namespace

class X11Test : public QObject {
    Q_OBJECT

    support::XInput x_;

    // Waits for the window to have the keyboard, as after a click on it. With no window
    // manager the program takes the focus itself.
    void start() {
        Application.CreateForm(Form1);
        toolkit::testing::ShowMainForm();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

private slots:
    void initTestCase() {
        QVERIFY2(x_.connected(), "no X server");
        Application.Initialize();
        Application.Title = "Сдвигуша by Drovnik";
    }

    void init() {
        support::failOnUnexpectedWarnings();
        Application.Initialize();  // again after a test that ran the whole loop
        toolkit::testing::SeedRandom(3);
        start();
    }

    void cleanup() {
        Application.ReleaseForms();
        Form1 = nullptr;
    }

    void theWindowOnTheServer() {
        const std::uint64_t onServer = x_.findWindow("Сдвигуша by Drovnik");
        QVERIFY(onServer != 0);
        QCOMPARE(onServer, window()->winId());
        // 235x235 logical pixels at any scale: 470x470 of the server's at a factor of 2.
        const qreal scale = window()->devicePixelRatio();
        QCOMPARE(x_.geometry(onServer).size(), (QSizeF(235, 235) * scale).toSize());
        QVERIFY(cellsChangedFromSolved() > 2);
    }

    void clicks() {
        arrange("12345.6789ABCDEF");
        x_.click(tileOnScreen(1));                                 // diagonal
        x_.click(tileOnScreen(7));                                 // two away
        x_.click(onScreen({cellxy[6].x + 25, cellxy[6].y + 25}));  // the blank cell
        x_.click(tileOnScreen(6));                                 // next to the blank
        TRY_COMPARE(layout(), "123456.789ABCDEF");
        QTest::qWait(100);
        QCOMPARE(layout(), "123456.789ABCDEF");
        QCOMPARE(QApplication::focusWidget(), tile(6));
    }

    void doubleClickOnTheFreeAreaShuffles_data() {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("margin") << QPoint(120, 4);
        QTest::newRow("gap") << QPoint(117, 62);
        QTest::newRow("blank cell") << QPoint(200, 200);
    }
    void doubleClickOnTheFreeAreaShuffles() {
        QFETCH(QPoint, at);
        board::reset();
        x_.doubleClick(onScreen(at));
        TRY_VERIFY(cellsChangedFromSolved() > 2);
        QCOMPARE(QString::fromStdString(support::brokenInvariant()), QString());
    }

    void doubleClickOnATileDoesNotShuffle() {
        board::reset();
        x_.doubleClick(tileOnScreen(6));
        x_.click(onScreen({120, 4}));  // something to wait for: a click does nothing
        QTest::qWait(300);
        QCOMPARE(layout(), support::kSolved);
    }

    void arrowKeys() {
        arrange("12345.6789ABCDEF");
        x_.key("Left");
        TRY_COMPARE(layout(), "123456.789ABCDEF");
        x_.key("Right", "Shift_L");
        TRY_COMPARE(layout(), "12345.6789ABCDEF");
        x_.key("Up", "Control_L");
        TRY_COMPARE(layout(), "123459678.ABCDEF");
        x_.key("KP_Down");  // without Num Lock the keypad's arrows are arrows too
        TRY_COMPARE(layout(), "12345.6789ABCDEF");
        // At the edge: with the blank top-left, Right and Down find no tile; they are still
        // swallowed, so the focus stays where it is. Left then moves a tile.
        arrange(".123456789ABCDEF");
        x_.click(tileOnScreen(5));
        x_.key("Right");
        x_.key("Down");
        x_.key("Left");
        TRY_COMPARE(layout(), "1.23456789ABCDEF");
        QCOMPARE(QApplication::focusWidget(), tile(1));
    }

    // Keys pressed while a tile slides wait for it, then each makes its move.
    void keysPressedDuringASlideWait() {
        arrange(".123456789ABCDEF");
        for (int i = 0; i < 3; ++i) {
            x_.key("Left");
        }
        TRY_COMPARE(layout(), "123.456789ABCDEF");
    }

    // Space presses the focused tile, as a push-button's Space does; Esc does nothing.
    void spaceAndEscape() {
        arrange("12345.6789ABCDEF");
        x_.click(tileOnScreen(5));
        TRY_COMPARE(layout(), "1234.56789ABCDEF");
        x_.key("Escape");
        x_.key("space");
        TRY_COMPARE(layout(), "12345.6789ABCDEF");
    }

    void enterMovesTheLastTileBackAndTabDoesNothing() {
        arrange("12345.6789ABCDEF");
        x_.click(tileOnScreen(2));
        TRY_COMPARE(layout(), "1.34526789ABCDEF");
        x_.key("Tab");
        x_.key("Return");
        TRY_COMPARE(layout(), "12345.6789ABCDEF");
        QCOMPARE(QApplication::focusWidget(), tile(2));
    }

    // Solving opens the box; arrows under it move tiles and can open a second box; Esc and
    // Enter close them. The steps run from a timer, since the boxes' own loops hold the test.
    void theBox() {
        arrange("123456789ABCDE.F");
        QMessageBox* first = nullptr;
        QStringList seen;
        int step = 0;
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, [&] {
            QMessageBox* box = openBox();
            // Keys go where the server's focus is; a box has it once it is mapped.
            if (box == nullptr || box->windowHandle() != QGuiApplication::focusWindow()) {
                return;
            }
            if (step == 0) {
                first = box;
                seen << box->windowTitle() + ": " + box->text();
                x_.key("Right");
                x_.key("Left");
                ++step;
            } else if (step == 1 && box != first) {
                seen << box->windowTitle() + ": " + box->text();
                x_.key("Escape");
                ++step;
            } else if (step == 2 && box == first) {
                x_.key("Return");
                ++step;
            }
        });
        driver.start();
        x_.key("Left");
        TRY_COMPARE_WITH_TIMEOUT(step, 3, 10000);
        TRY_VERIFY(openBox() == nullptr);
        driver.stop();
        QCOMPARE(seen, QStringList({"Сдвигуша by Drovnik: Поздравляю!",
                                    "Сдвигуша by Drovnik: Поздравляю!"}));
        QCOMPARE(layout(), support::kSolved);
    }

    // The shuffled start position solved by hand: a solution found from the tables, played
    // through the server with clicks and arrow keys by turns. The last move congratulates;
    // the board then stays solved until a double-click.
    void solvingTheShuffledBoard() {
        const std::vector<int> tiles = support::solve(layout());
        QVERIFY(!tiles.empty());
        QTimer closer;
        int boxes = 0;
        connect(&closer, &QTimer::timeout, [&] {
            QMessageBox* box = openBox();
            if (box != nullptr && box->windowHandle() == QGuiApplication::focusWindow()) {
                ++boxes;
                x_.key("Return");
                closer.stop();
            }
        });
        closer.start(10);
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const int tile = tiles[i];
            const std::int32_t from = board::tilecell[tile];
            if (i % 2 == 0) {
                x_.click(tileOnScreen(tile));
            } else {
                // The key whose direction carries the tile into the blank.
                const std::int32_t b = board::blank();
                x_.key(from == b + 1   ? "Left"
                       : from == b - 1 ? "Right"
                       : from == b + 4 ? "Up"
                                       : "Down");
            }
            TRY_VERIFY(board::tilecell[tile] != from);
        }
        TRY_COMPARE(boxes, 1);
        TRY_VERIFY(openBox() == nullptr);
        QCOMPARE(layout(), support::kSolved);
        QTest::qWait(200);
        QCOMPARE(layout(), support::kSolved);
        x_.doubleClick(onScreen({120, 4}));
        TRY_VERIFY(cellsChangedFromSolved() > 2);
    }

    // The window manager's close request reaches the window even under the box: the box goes,
    // the window closes and the program's loop ends.
    void closingUnderTheBoxEndsTheRun() {
        arrange("123456789ABCDE.F");
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            QMessageBox* box = openBox();
            if (box != nullptr && box->windowHandle() == QGuiApplication::focusWindow()) {
                x_.requestClose(window()->winId());
                closer.stop();
            }
        });
        closer.start(10);
        QTimer::singleShot(0, [this] { x_.key("Left"); });
        QElapsedTimer elapsed;
        elapsed.start();
        Application.Run();  // returns once the window has closed
        QVERIFY(elapsed.elapsed() < 5000);
        Form1 = nullptr;
    }

    // A close request that waits behind the key that solves the board: by the time it is
    // handled, the box that key opened blocks the window.
    void closingBehindASolvingKeyEndsTheRun() {
        arrange("123456789ABCDE.F");
        QTimer::singleShot(0, [this] {
            x_.key("Left");
            x_.requestClose(window()->winId());
        });
        QElapsedTimer elapsed;
        elapsed.start();
        Application.Run();
        QVERIFY(elapsed.elapsed() < 5000);
        Form1 = nullptr;
    }
};

QTEST_MAIN(X11Test)
#include "x11_test.moc"
