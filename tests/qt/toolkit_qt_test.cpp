// What only Qt can show of the toolkit's promises: what is painted and when, and keys that
// have no virtual-key code. The rest of the contract is tested for every backend alike, in
// contract/.

#include <chrono>
#include <cmath>
#include <thread>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include "support/warnings.h"
#include "toolkit/qt/native.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

using toolkit::Application;

namespace {

class TPlainForm : public toolkit::TForm {
public:
    toolkit::TButton* Button = nullptr;
    static const toolkit::TPublished<TPlainForm> Published;
};

const toolkit::TPublished<TPlainForm> TPlainForm::Published{
    "TPlainForm",
    R"(object Plain: TPlainForm
  Left = 100
  Top = 100
  Caption = 'Plain'
  ClientWidth = 235
  ClientHeight = 235
  object Button: TButton
    Left = 10
    Top = 10
    Width = 50
    Height = 50
    Caption = '1'
    TabStop = False
  end
end
)",
    {{"Button", &TPlainForm::Button}},
    {},
};

// Counts the paints that reach a widget, and notes where it stood at the last one.
class PaintCounter : public QObject {
public:
    int paints = 0;
    QPoint paintedAt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            paintedAt = static_cast<QWidget*>(watched)->pos();
        }
        return QObject::eventFilter(watched, event);
    }
};

// Windows are painted at the screen's pace: a change made in a tick that has been painted
// already reaches the screen when the next tick begins. Waiting two ticks sees it there.
void waitForTheNextTick() {
    QTest::qWait(static_cast<int>(std::ceil(2 * toolkit::kPauseMilliseconds)));
}

}  // namespace

class ToolkitQtTest : public QObject {
    Q_OBJECT

    TPlainForm* form_ = nullptr;
    PaintCounter counter_;

    [[nodiscard]] QPushButton* button() const { return toolkit::qt::Widget(*form_->Button); }

private slots:
    void initTestCase() { Application.Initialize(); }

    void init() {
        support::failOnUnexpectedWarnings();
        Application.CreateForm(form_);
        toolkit::testing::ShowMainForm();
        QVERIFY(QTest::qWaitForWindowExposed(toolkit::qt::Widget(*form_)));
        Application.ProcessMessages();
        counter_.paints = 0;
        button()->installEventFilter(&counter_);
    }

    void cleanup() {
        button()->removeEventFilter(&counter_);
        Application.ReleaseForms();
    }

    // A disabled button is repainted grey; one disabled and enabled again before any event is
    // handled, as around a shuffle's move, is not repainted at all.
    void onlyASettledChangeOfEnabledIsPainted() {
        form_->Button->SetEnabled(false);
        form_->Button->SetEnabled(true);
        Application.ProcessMessages();
        Application.ProcessMessages();
        waitForTheNextTick();
        QCOMPARE(counter_.paints, 0);
        form_->Button->SetEnabled(false);
        Application.ProcessMessages();
        Application.ProcessMessages();
        waitForTheNextTick();
        QVERIFY(counter_.paints > 0);
        QVERIFY(!button()->isEnabled());
    }

    void processMessagesHandlesWhatWaits() {
        bool ran = false;
        QObject context;  // a call still waiting when the test ends goes with it
        const auto run = [&] { ran = true; };
        QMetaObject::invokeMethod(&context, run, Qt::QueuedConnection);
        form_->Button->SetLeft(120);
        Application.ProcessMessages();
        QVERIFY(ran);
        QCOMPARE(button()->pos(), QPoint(120, 10));
        waitForTheNextTick();
        QCOMPARE(counter_.paintedAt, QPoint(120, 10));
    }

    // A shuffle's 150 rounds of a move and the waiting events handled take a few milliseconds;
    // nested shuffles, or a slow machine, take longer. Every key that waits is handled before
    // the next move, but the window is painted once per tick at most, while the rounds last
    // as after them, and its last position reaches the screen.
    void roundsOfMovesArePaintedAtTheScreensPace() {
        QWidget* window = toolkit::qt::Widget(*form_);
        int keys = 0;
        Application.OnMessage = [&](toolkit::TMsg& Msg, bool&) {
            keys += Msg.message == toolkit::WM_KEYDOWN ? 1 : 0;
        };
        struct Burst {
            const char* name;
            int rounds;
            std::chrono::microseconds work;  // besides the move, in each round
        };
        for (const Burst burst : {Burst{"a shuffle", 150, {}},
                                  Burst{"a slow one", 80, std::chrono::microseconds(1000)}}) {
            waitForTheNextTick();
            PaintCounter windowPaints;
            window->installEventFilter(&windowPaints);
            keys = 0;
            const auto start = std::chrono::steady_clock::now();
            for (int round = 1; round <= burst.rounds; ++round) {
                QCoreApplication::postEvent(window->windowHandle(),
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}));
                form_->Button->SetLeft(10 + 5 * (round % 2));
                std::this_thread::sleep_for(burst.work);
                Application.ProcessMessages();
                QCOMPARE(keys, round);
            }
            const std::chrono::duration<double, std::milli> elapsed =
                std::chrono::steady_clock::now() - start;
            window->removeEventFilter(&windowPaints);
            const int ticks = static_cast<int>(elapsed.count() / toolkit::kPauseMilliseconds);
            qInfo("%s: %d rounds in %.1f ms, %d whole ticks: %d paints", burst.name, burst.rounds,
                  elapsed.count(), ticks, windowPaints.paints);
            // Paints in different ticks; the rounds touch at most two more ticks than they
            // span whole.
            QVERIFY(windowPaints.paints <= ticks + 2);
            // And they keep up while the rounds last: the held paint is delivered when the
            // next tick begins, in whichever loop runs then. Every other tick at least, however
            // busy the machine.
            QVERIFY(windowPaints.paints >= ticks / 2);
            waitForTheNextTick();
            QCOMPARE(counter_.paintedAt, QPoint(form_->Button->Left(), 10));
        }
        Application.OnMessage = nullptr;
    }

    // The real pause paints what changed, without handling any event.
    void sleepPaintsButHandlesNoInput() {
        bool ran = false;
        QObject context;  // a call still waiting when the test ends goes with it
        const auto run = [&] { ran = true; };
        QMetaObject::invokeMethod(&context, run, Qt::QueuedConnection);
        form_->Button->SetLeft(form_->Button->Left() + 5);
        toolkit::Sleep(1);
        QVERIFY(counter_.paints > 0);
        QVERIFY(!ran);
    }

    void aKeyWithoutACodeArrivesAsZero() {
        std::vector<std::uintptr_t> seen;
        Application.OnMessage = [&](toolkit::TMsg& Msg, bool&) { seen.push_back(Msg.wParam); };
        QTest::keyClick(toolkit::qt::Widget(*form_)->windowHandle(), Qt::Key_Launch0);
        QCOMPARE(seen, (std::vector<std::uintptr_t>{0, 0}));
    }
};

QTEST_MAIN(ToolkitQtTest)
#include "toolkit_qt_test.moc"
