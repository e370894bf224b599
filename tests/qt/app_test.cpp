// The game's own executable on a real X server: it starts, shows its window, and ends with
// status 0 however and whenever its window is closed.

#include <QProcess>
#include <QTest>

#include "support/qt_try.h"
#include "support/warnings.h"
#include "testkit/xinput.h"

class AppTest : public QObject {
    Q_OBJECT

    support::XInput x_;
    QProcess game_;
    std::uint64_t window_ = 0;

    void waitForExit() {
        QVERIFY2(game_.waitForFinished(10000), "the game did not end");
        QCOMPARE(game_.exitStatus(), QProcess::NormalExit);
        QCOMPARE(game_.exitCode(), 0);
    }

private slots:
    void initTestCase() { QVERIFY2(x_.connected(), "no X server"); }

    void init() {
        support::failOnUnexpectedWarnings();
        game_.setProgram(QStringLiteral(SDVIGUSHA_EXECUTABLE));
        game_.setProcessChannelMode(QProcess::ForwardedChannels);
        game_.start();
        QVERIFY(game_.waitForStarted());
        TRY_VERIFY_WITH_TIMEOUT((window_ = x_.findWindow("Сдвигуша by Drovnik")) != 0, 10000);
    }

    void cleanup() {
        if (game_.state() != QProcess::NotRunning) {
            game_.kill();
            game_.waitForFinished();
        }
    }

    void theWindowStandsWhereItsDescriptionSays() {
        TRY_COMPARE(x_.geometry(window_), QRect(266, 116, 235, 235));
        x_.requestClose(window_);
        waitForExit();
    }

    // A double-click on the margin starts a shuffle; the close request behind it arrives
    // between two of its moves. The shuffle finishes, then the program ends.
    void closedDuringAShuffle() {
        const QPoint margin = x_.geometry(window_).topLeft() + QPoint(120, 4);
        x_.doubleClick(margin);
        x_.requestClose(window_);
        waitForExit();
    }

    // At most two of the four arrows find no tile, so a slide is under way when the close
    // request arrives; it waits for the slides.
    void closedDuringASlide() {
        for (const char* key : {"Left", "Up", "Right", "Down"}) {
            x_.key(key);
        }
        x_.requestClose(window_);
        waitForExit();
    }

    void closedAtOnce() {
        x_.requestClose(window_);
        waitForExit();
    }
};

QTEST_GUILESS_MAIN(AppTest)
#include "app_test.moc"
