// An input storm through the X server: thousands of random clicks, double-clicks and keys,
// sent from a thread of their own as fast as the server takes them, while shuffles nest and
// boxes open and close. Afterwards the program must be alive, responsive and consistent, and
// its memory must not have grown beyond a small bound.

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "board/tables.h"
#include "support/qt_try.h"
#include "support/warnings.h"
#include "testkit/positions.h"
#include "testkit/xinput.h"
#include "toolkit/qt/native.h"
#include "toolkit/testing.h"
#include "ui/form1.h"

using board::tilebutton;
using toolkit::Application;

namespace {

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return -1;
}

QMessageBox* openBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() ? box : nullptr;
}

// Sees every event the main thread handles: how deep its stack has been, and how many of
// the storm's presses have reached a window so far.
class Watch : public QObject {
public:
    std::uintptr_t base = 0;
    std::uintptr_t lowest = ~std::uintptr_t{0};
    std::atomic<int> presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const char here = 0;
        lowest = std::min(lowest, reinterpret_cast<std::uintptr_t>(&here));
        if (watched->isWindowType() &&
            (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)) {
            ++presses;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

class StormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { support::failOnUnexpectedWarnings(); }

    void theProgramHoldsUnderAStorm() {
        support::XInput probe;
        QVERIFY2(probe.connected(), "no X server");
        Application.Initialize();
        Application.Title = "Сдвигуша by Drovnik";
        toolkit::testing::SeedRandom(17);
        // A user's slide pauses ten times; thousands of them would leave the storm waiting
        // for minutes. The pauses still paint, as the real ones do, but do not wait.
        toolkit::testing::InterceptPauses(toolkit::testing::PaintPendingChanges);
        Application.CreateForm(Form1);
        QWidget* form = toolkit::qt::Widget(*Form1);
        toolkit::testing::ShowMainForm();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::qWait(200);
        const long before = residentKiB();
        const QRect window(form->mapToGlobal(QPoint(0, 0)), form->size());

        Watch watch;
        const char base = 0;
        watch.base = reinterpret_cast<std::uintptr_t>(&base);
        qApp->installEventFilter(&watch);

        // Now and then the board is put one move from solved, so that boxes open often.
        int nearlySolved = 0;
        QTimer tempter;
        connect(&tempter, &QTimer::timeout, [&] {
            if (openBox() == nullptr) {
                support::arrange("123456789ABCDE.F");
                ++nearlySolved;
            }
        });
        tempter.start(250);

        constexpr int kEvents = 10000;
        std::atomic<int> sent = 0;
        std::atomic<bool> done = false;
        QElapsedTimer clock;
        clock.start();
        std::thread sender([&] {
            support::XInput x;
            std::mt19937 random(20261222);
            const char* keys[] = {"Left",   "Right", "Up",    "Down", "Return", "KP_Enter",
                                  "Escape", "Tab",   "space", "a",    "7",      "Home"};
            const char* modifiers[] = {nullptr, nullptr, nullptr, "Shift_L", "Control_L"};
            auto anywhere = [&] {
                return window.topLeft() +
                       QPoint(static_cast<int>(random() % 235), static_cast<int>(random() % 235));
            };
            int presses = 0;  // sent; a double-click is two
            while (sent < kEvents) {
                // No more than a few hundred ahead of the program: a flood at the rate it takes
                // them, not a backlog it meets after the storm. A blocked window drops what it
                // gets, so the wait is short.
                for (int wait = 0; wait < 20 && presses - watch.presses > 256; ++wait) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                const auto kind = random() % 10;
                if (kind < 3) {
                    x.click(anywhere());
                    presses += 1;
                } else if (kind < 4) {
                    x.doubleClick(anywhere());
                    presses += 2;
                } else {
                    presses += 1;
                    x.key(keys[random() % std::size(keys)],
                          modifiers[random() % std::size(modifiers)]);
                }
                ++sent;
                if (sent % 64 == 0) {
                    x.sync();  // the fastest rate the server takes, not faster
                }
            }
            x.sync();
            done = true;
        });
        // The storm's own keys and clicks close some boxes. With no window manager here, a click
        // on the blocked window takes the keyboard from a box, so a box still open after a
        // while is closed from a timer, which fires inside whatever loop runs.
        double seconds = 0;
        int boxes = 0;
        QMessageBox* seen = nullptr;
        int ticksOpen = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (done && seconds == 0) {
                seconds = static_cast<double>(clock.elapsed()) / 1000.0;
            }
            QMessageBox* box = openBox();
            if (box != seen) {
                boxes += box != nullptr ? 1 : 0;
                seen = box;
                ticksOpen = 0;
            }
            if (box != nullptr && ++ticksOpen > 3) {
                box->reject();
            }
        });
        closer.start(100);
        while (!done) {
            QTest::qWait(50);
        }
        sender.join();

        // Back here, every nested loop has ended; let what is still queued run out.
        const double drained = static_cast<double>(clock.elapsed()) / 1000.0;
        tempter.stop();
        QElapsedTimer settle;
        settle.start();
        std::string last;
        QElapsedTimer still;
        still.start();
        while (settle.elapsed() < 120000) {
            QTest::qWait(100);
            if (support::layout() != last) {
                last = support::layout();
                still.restart();
            } else if (still.elapsed() > 1500 && openBox() == nullptr) {
                break;
            }
        }
        qApp->removeEventFilter(&watch);
        const long after = residentKiB();

        qInfo("storm: %d events sent in %.2f s, %.0f a second; handled within %.1f s", kEvents,
              seconds, kEvents / seconds, drained);
        qInfo("storm: %d times one move from solved, %d boxes opened", nearlySolved, boxes);
        qInfo("storm: resident memory %ld KiB before, %ld KiB after; deepest stack %zu KiB", before,
              after, static_cast<std::size_t>((watch.base - watch.lowest) / 1024));

        QCOMPARE(QString::fromStdString(support::brokenInvariant()), QString());
        for (int t = 1; t <= board::kTiles; ++t) {
            QVERIFY(tilebutton[t]->Enabled());
        }
        QVERIFY(support::solvable(support::layout()));
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer holds freed memory back on purpose
        QVERIFY2(after - before < 32 * 1024, "memory grew by more than 32 MiB");
#endif

        // Still responsive: a click moves a tile.
        support::arrange("12345.6789ABCDEF");
        probe.click(form->mapToGlobal(toolkit::qt::Widget(*tilebutton[6])->geometry().center()));
        TRY_COMPARE(support::layout(), "123456.789ABCDEF");

        Application.ReleaseForms();
        Form1 = nullptr;
        toolkit::testing::InterceptPauses({});
    }
};

QTEST_MAIN(StormTest)
#include "storm_test.moc"
