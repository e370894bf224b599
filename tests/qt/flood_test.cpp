// A flood of double-clicks through the X server: 10,000 of them on the window's margin, sent
// from a thread of their own as fast as the server takes them. Each one that arrives during a
// shuffle starts another inside it; unbounded, they would nest until the stack ran out.
// Afterwards the program must be alive and consistent, and a click must still move a tile.

#include <algorithm>
#include <atomic>
#include <thread>

#include <QTest>

#include "board/shuffle.h"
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

// Counts the double-clicks being handled at once, one inside another: it hands each on to the
// window itself and notes when the window is done with it.
class Nesting : public QObject {
public:
    explicit Nesting(QWidget& window) : window_(window) {}

    int now = 0;
    int deepest = 0;
    int doubleClicks = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_ || event->type() != QEvent::MouseButtonDblClick ||
            event == forwarding_) {
            return false;
        }
        ++doubleClicks;
        deepest = std::max(deepest, ++now);
        QEvent* outer = std::exchange(forwarding_, event);
        QCoreApplication::sendEvent(&window_, event);
        forwarding_ = outer;
        --now;
        return true;
    }

private:
    QWidget& window_;
    QEvent* forwarding_ = nullptr;
};

}  // namespace

class FloodTest : public QObject {
    Q_OBJECT

private slots:
    void init() { support::failOnUnexpectedWarnings(); }

    void aFloodOfDoubleClicksNestsBoundedShuffles() {
        support::XInput probe;
        QVERIFY2(probe.connected(), "no X server");
        Application.Initialize();
        Application.Title = "Сдвигуша by Drovnik";
        toolkit::testing::SeedRandom(23);
        Application.CreateForm(Form1);
        QWidget* form = toolkit::qt::Widget(*Form1);
        toolkit::testing::ShowMainForm();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTest::qWait(200);

        Nesting nesting(*form);
        form->installEventFilter(&nesting);
        const QPoint margin = form->mapToGlobal(QPoint(120, 4));
        constexpr int kDoubleClicks = 10000;
        std::atomic<bool> done = false;
        std::thread sender([&] {
            support::XInput x;
            for (int i = 1; i <= kDoubleClicks; ++i) {
                x.doubleClick(margin);
                if (i % 64 == 0) {
                    x.sync();  // the fastest rate the server takes, not faster
                }
            }
            x.sync();
            done = true;
        });
        while (!done) {
            QTest::qWait(50);
        }
        sender.join();
        // Every shuffle started by the flood runs out; the last double-click is followed by
        // a whole shuffle.
        TRY_VERIFY_WITH_TIMEOUT(nesting.now == 0 && nesting.doubleClicks == kDoubleClicks, 50000);
        QTest::qWait(200);
        form->removeEventFilter(&nesting);
        qInfo("flood: %d double-clicks handled, nested %d deep at most", nesting.doubleClicks,
              nesting.deepest);

        // The flood did nest, and no deeper than the limit: the double-click handled at the
        // limit starts no shuffle of its own.
        QVERIFY(nesting.deepest > 1);
        QVERIFY(nesting.deepest <= board::kMaxNesting + 1);
        QCOMPARE(QString::fromStdString(support::brokenInvariant()), QString());
        for (int t = 1; t <= board::kTiles; ++t) {
            QVERIFY(tilebutton[t]->Enabled());
        }
        QVERIFY(support::solvable(support::layout()));

        // Still responsive: a click moves a tile.
        toolkit::testing::InterceptPauses(toolkit::testing::PaintPendingChanges);
        support::arrange("12345.6789ABCDEF");
        probe.click(form->mapToGlobal(toolkit::qt::Widget(*tilebutton[6])->geometry().center()));
        TRY_COMPARE(support::layout(), "123456.789ABCDEF");

        toolkit::testing::InterceptPauses({});
        Application.ReleaseForms();
        Form1 = nullptr;
    }
};

QTEST_MAIN(FloodTest)
#include "flood_test.moc"
