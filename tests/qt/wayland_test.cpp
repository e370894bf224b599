// The game as a native Wayland client of a headless compositor: it starts, shows its window
// shuffled, and its loop ends when the window is closed.

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "board/tables.h"
#include "support/warnings.h"
#include "testkit/positions.h"
#include "toolkit/qt/native.h"
#include "ui/form1.h"

using toolkit::Application;

class WaylandTest : public QObject {
    Q_OBJECT

private slots:
    void init() { support::failOnUnexpectedWarnings(); }

    void startsShuffledAndEndsWhenClosed() {
        QCOMPARE(QGuiApplication::platformName(), QString("wayland"));
        Application.Initialize();
        Application.Title = "Сдвигуша by Drovnik";
        Application.CreateForm(Form1);
        QWidget* form = toolkit::qt::Widget(*Form1);
        bool exposed = false;
        std::string shown;
        QTimer::singleShot(500, [&] {
            exposed = QTest::qWaitForWindowExposed(form);
            shown = support::layout();
            form->close();
        });
        QElapsedTimer elapsed;
        elapsed.start();
        Application.Run();  // returns once the window has closed
        Form1 = nullptr;
        QVERIFY(exposed);
        QVERIFY(shown != support::kSolved);
        QVERIFY(support::solvable(shown));
        QVERIFY(elapsed.elapsed() < 10000);
    }
};

QTEST_MAIN(WaylandTest)
#include "wayland_test.moc"
