// The game's own executable on a real X server: it starts, in any locale without a word,
// shows its window, and ends with status 0 however and whenever its window is closed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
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

    void start(const QProcessEnvironment& environment, QProcess::ProcessChannelMode channels) {
        game_.setProgram(QStringLiteral(SDVIGUSHA_EXECUTABLE));
        game_.setProcessEnvironment(environment);
        game_.setProcessChannelMode(channels);
        game_.start();
        QVERIFY(game_.waitForStarted());
        // A generous wait: a sanitizer build on a busy machine takes its time.
        TRY_VERIFY_WITH_TIMEOUT((window_ = x_.findWindow("Сдвигуша by Drovnik")) != 0, 30000);
    }

private slots:
    void initTestCase() { QVERIFY2(x_.connected(), "no X server"); }

    void init() {
        support::failOnUnexpectedWarnings();
        // The locales' test starts the game in environments of its own.
        if (QTest::currentTestFunction() != QLatin1String("startsWithoutAWordInAnyLocale")) {
            start(QProcessEnvironment::systemEnvironment(), QProcess::ForwardedChannels);
        }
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

    // Whatever locale the user has, or none at all (a bare system), the game starts without a
    // word on stderr, and its title reads right to every reader of the X server, the older ones
    // (WM_NAME) too.
    void startsWithoutAWordInAnyLocale_data() {
        QTest::addColumn<QStringList>("locale");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("C") << QStringList{QStringLiteral("LC_ALL=C")};
        QTest::newRow("POSIX characters in a UTF-8 locale")
            << QStringList{QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LC_CTYPE=POSIX")};
        QTest::newRow("a locale the system lacks")
            << QStringList{QStringLiteral("LANG=ru_RU.KOI8-R")};
        QTest::newRow("UTF-8") << QStringList{QStringLiteral("LANG=C.UTF-8")};
    }
    void startsWithoutAWordInAnyLocale() {
        QFETCH(QStringList, locale);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : environment.keys()) {
            if (name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE") ||
                name.startsWith(QLatin1String("LC_"))) {
                environment.remove(name);
            }
        }
        for (const QString& variable : locale) {
            environment.insert(variable.section(QLatin1Char('='), 0, 0),
                               variable.section(QLatin1Char('='), 1));
        }
        start(environment, QProcess::SeparateChannels);
        if (QTest::currentTestFailed()) {
            qInfo("the game said: %s", game_.readAllStandardError().constData());
            return;
        }
        QCOMPARE(x_.legacyName(window_), QStringLiteral("Сдвигуша by Drovnik"));
        x_.requestClose(window_);
        waitForExit();
        QCOMPARE(QString::fromUtf8(game_.readAllStandardError()), QString());
    }

    void closedAtOnce() {
        x_.requestClose(window_);
        waitForExit();
    }
};

QTEST_GUILESS_MAIN(AppTest)
#include "app_test.moc"
