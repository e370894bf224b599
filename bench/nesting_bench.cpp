// How deep double-clicks nest shuffles, and how much stack that takes: a double-click between
// two moves of a shuffle starts another inside it. Double-clicks on the window's margin come
// through the X server, first at the rate a person might keep up (one every 150 ms for a
// minute), then as a machine's flood.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "board/tables.h"
#include "testkit/xinput.h"
#include "toolkit/qt/native.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"
#include "ui/form1.h"

using toolkit::Application;

namespace {

QWidget* window() {
    return toolkit::qt::Widget(*Form1);
}

// Wraps the form's double-click handling to count the double-clicks handled one inside another:
// each starts a shuffle, but the one handled at the nesting limit, which is folded into the
// deepest shuffle's next round.
class Depth : public QObject {
public:
    int now = 0;
    int deepest = 0;
    int handled = 0;
    std::uintptr_t base = 0;
    std::uintptr_t lowest = ~std::uintptr_t{0};

private:
    QEvent* forwarding_ = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window() || event->type() != QEvent::MouseButtonDblClick) {
            return false;
        }
        const char here = 0;
        lowest = std::min(lowest, reinterpret_cast<std::uintptr_t>(&here));
        if (event == forwarding_) {
            return false;
        }
        ++now;
        ++handled;
        if (now > deepest && now % 100 == 0) {
            std::fprintf(stderr, "  nested %d deep, stack %zu KiB\n", now,
                         static_cast<std::size_t>((base - lowest) / 1024));
        }
        deepest = std::max(deepest, now);
        QEvent* outer = forwarding_;
        forwarding_ = event;
        QCoreApplication::sendEvent(window(), event);  // the form's own handling, shuffle and all
        forwarding_ = outer;
        --now;
        return true;
    }
};

void run(const char* name, int doubleClicks, std::chrono::milliseconds gap) {
    Depth depth;
    const char base = 0;
    depth.base = reinterpret_cast<std::uintptr_t>(&base);
    window()->installEventFilter(&depth);
    const QPoint margin = window()->mapToGlobal(QPoint(120, 4));
    std::atomic<bool> done = false;
    QElapsedTimer clock;
    clock.start();
    std::thread sender([&] {
        support::XInput x;
        for (int i = 0; i < doubleClicks; ++i) {
            x.doubleClick(margin);
            x.sync();
            std::this_thread::sleep_for(gap);
        }
        done = true;
    });
    while (!done || depth.now > 0) {
        QTest::qWait(20);
    }
    sender.join();
    QTest::qWait(500);
    window()->removeEventFilter(&depth);
    std::printf(
        "%-34s %5d double-clicks in %6.1f s: %5d handled, nested %4d deep, stack %6zu KiB\n", name,
        doubleClicks, static_cast<double>(clock.elapsed()) / 1000.0, depth.handled, depth.deepest,
        static_cast<std::size_t>((depth.base - depth.lowest) / 1024));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Application.Initialize();
    Application.Title = "Сдвигуша by Drovnik";
    Application.CreateForm(Form1);
    toolkit::testing::ShowMainForm();
    static_cast<void>(QTest::qWaitForWindowExposed(window()));
    QTest::qWait(300);
    const bool quick = argc > 1 && std::string_view(argv[1]) == "--flood-only";
    if (!quick) {
        run("a person: one every 150 ms", 400, std::chrono::milliseconds(150));
    }
    for (int flood : {100, 300, 1000, 3000, 10000}) {
        run("a flood: as fast as X takes them", flood, std::chrono::milliseconds(0));
    }
    Application.ReleaseForms();
    return 0;
}
