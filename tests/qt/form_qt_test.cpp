// The main window as Qt shows it: what only Qt's widgets can tell, read through the widgets
// behind the toolkit's objects. Everything else about the window is in form_test, which any
// backend runs.

#include <QFontInfo>
#include <QTest>

#include "board/tables.h"
#include "support/warnings.h"
#include "testkit/positions.h"
#include "toolkit/qt/native.h"
#include "toolkit/testing.h"
#include "ui/form1.h"

using board::tilebutton;
using support::layout;
using toolkit::Application;
using toolkit::qt::Widget;

namespace {

QWidget* window() {
    return Widget(*Form1);
}

QPushButton* tile(int n) {
    return Widget(*tilebutton[n]);
}

// Counts paints of the window and notes the position the first one shows.
class PaintWatch : public QObject {
public:
    int paints = 0;
    std::string firstPainted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && ++paints == 1) {
            firstPainted = layout();
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

class FormQtTest : public QObject {
    Q_OBJECT

    void start() {
        Application.CreateForm(Form1);
        toolkit::testing::ShowMainForm();
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

private slots:
    void initTestCase() {
        Application.Initialize();
        Application.Title = "Сдвигуша by Drovnik";
    }

    void init() {
        support::failOnUnexpectedWarnings();
        toolkit::testing::SeedRandom(1);
        toolkit::testing::InterceptPauses([] {});
        toolkit::testing::InterceptMessages([](std::string_view) {});
    }

    void cleanup() {
        Application.ReleaseForms();
        Form1 = nullptr;
        toolkit::testing::InterceptPauses({});
        toolkit::testing::InterceptMessages({});
    }

    void theWindow() {
        Application.CreateForm(Form1);
        QWidget* form = window();
        QVERIFY(form != nullptr);
        QCOMPARE(form->windowTitle(), QString("Сдвигуша by Drovnik"));
        QCOMPARE(form->size(), QSize(235, 235));
        QCOMPARE(form->minimumSize(), QSize(235, 235));
        QCOMPARE(form->maximumSize(), QSize(235, 235));
        QCOMPARE(form->pos(), QPoint(266, 116));
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowIcon().availableSizes().contains(QSize(32, 32)));
        // No application display name: Qt would append it to the title.
        QVERIFY(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName());
    }

    void theTilesAsQtShowsThem() {
        Application.CreateForm(Form1);
        for (int n = 1; n <= board::kTiles; ++n) {
            QPushButton* button = tile(n);
            QVERIFY(button != nullptr);
            QCOMPARE(button->parentWidget(), window());
            QCOMPARE(toolkit::qt::ButtonOf(button), tilebutton[n]);
            QCOMPARE(button->geometry(),
                     QRect(10 + 55 * ((n - 1) % 4), 10 + 55 * ((n - 1) / 4), 50, 50));
            QCOMPARE(button->text(), QString::number(n));
            QCOMPARE(button->focusPolicy(), Qt::ClickFocus);
            QCOMPARE(QFontInfo(button->font()).pixelSize(), 24);
            if (n < board::kTiles) {
                QCOMPARE(button->nextInFocusChain(), tile(n + 1));
            }
        }
        QCOMPARE(QFontInfo(window()->font()).pixelSize(), 11);
        QVERIFY(window()->childAt(200, 200) == nullptr);  // the bottom-right cell is empty
    }

    void startUpShufflesBeforeTheFirstPaint() {
        Application.CreateForm(Form1);
        QCOMPARE(layout(), support::kSolved);
        PaintWatch watch;
        window()->installEventFilter(&watch);
        toolkit::testing::ShowMainForm();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QVERIFY(watch.paints > 0);
        QVERIFY(watch.firstPainted != support::kSolved);
        QVERIFY(layout() != support::kSolved);
        QVERIFY(support::solvable(layout()));
        window()->removeEventFilter(&watch);
    }

    // Switching to another window of the program and back is no first activation.
    void activatingAnotherWindowAndBackDoesNotShuffle() {
        start();
        const std::string shuffled = layout();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        window()->showMinimized();
        window()->showNormal();
        QCOMPARE(layout(), shuffled);
    }
};

QTEST_MAIN(FormQtTest)
#include "form_qt_test.moc"
