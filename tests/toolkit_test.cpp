// What the game relies on the platform layer for, each promise checked on real Qt widgets.

#include "toolkit/toolkit.h"

#include <memory>
#include <vector>

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include "support/warnings.h"
#include "toolkit/testing.h"

using toolkit::Application;
using toolkit::TButton;
using toolkit::TForm;
using toolkit::TMsg;

namespace {

// A widget that counts the keys and paints that reach it.
class Probe : public TButton {
public:
    using TButton::TButton;
    int keys = 0;
    int paints = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++keys;
        TButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        TButton::paintEvent(event);
    }
};

// A form with two buttons, shown through Application like the game's main form.
struct Fixture {
    TForm* form = nullptr;
    Probe* button = nullptr;
    Probe* other = nullptr;
    int clicks = 0;
    int activations = 0;
    int doubleClicks = 0;

    explicit Fixture(bool minimised = false) {
        Application.CreateForm(form);
        form->setFixedSize(235, 235);
        button = new Probe(form);  // NOLINT(cppcoreguidelines-prefer-member-initializer)
        button->setGeometry(10, 10, 50, 50);
        button->setFocusPolicy(Qt::ClickFocus);
        other = new Probe(form);  // NOLINT(cppcoreguidelines-prefer-member-initializer)
        other->setGeometry(65, 10, 50, 50);
        other->setFocusPolicy(Qt::ClickFocus);
        QObject::connect(button, &TButton::OnClick, [this] { ++clicks; });
        QObject::connect(form, &TForm::OnActivate, [this] { ++activations; });
        QObject::connect(form, &TForm::OnDblClick, [this] { ++doubleClicks; });
        if (minimised) {
            form->setWindowState(Qt::WindowMinimized);
        }
        toolkit::testing::ShowMainForm();
        if (!minimised) {
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form));
        }
    }
    ~Fixture() { Application.ReleaseForms(); }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
    Fixture(Fixture&&) = delete;
    Fixture& operator=(Fixture&&) = delete;

    [[nodiscard]] QWindow* window() const { return form->windowHandle(); }
};

// A press and a release in the window, as the window system would deliver them, `gap`
// milliseconds of the test's clock after the last ones.
void pressAndRelease(QWindow* window, QPoint at, int gap, Qt::MouseButton button) {
    QTest::lastMouseTimestamp += gap;
    QTest::mousePress(window, button, {}, at, 1);
    QTest::mouseRelease(window, button, {}, at, 1);
    // QTest puts a double-click interval after every release, so that its clicks never pair.
    QTest::lastMouseTimestamp -= QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

}  // namespace

class ToolkitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application.Initialize(); }
    void init() { support::failOnUnexpectedWarnings(); }

    void leftAndTopReadBackAndMoveAtOnce() {
        Fixture f;
        f.button->SetLeft(37);
        f.button->SetTop(121);
        QCOMPARE(f.button->Left(), 37);
        QCOMPARE(f.button->Top(), 121);
        QCOMPARE(f.button->geometry(), QRect(37, 121, 50, 50));
    }

    void clickRunsOnClickEvenWhenDisabled() {
        Fixture f;
        f.button->SetEnabled(false);
        f.button->Click();
        QCOMPARE(f.clicks, 1);
        // The mouse, though, cannot click a disabled button.
        QTest::mouseClick(f.window(), Qt::LeftButton, {}, QPoint(35, 35));
        QCOMPARE(f.clicks, 1);
        f.button->SetEnabled(true);
        QTest::mouseClick(f.window(), Qt::LeftButton, {}, QPoint(35, 35));
        QCOMPARE(f.clicks, 2);
    }

    void aPressFocusesAButtonAndTabDoesNotMoveIt() {
        Fixture f;
        QVERIFY(QApplication::focusWidget() == nullptr);
        QTest::mousePress(f.window(), Qt::LeftButton, {}, QPoint(35, 35));
        QTest::mouseRelease(f.window(), Qt::LeftButton, {}, QPoint(35, 35));
        QCOMPARE(QApplication::focusWidget(), f.button);
        QTest::keyClick(f.window(), Qt::Key_Tab);
        QTest::keyClick(f.window(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), f.button);
    }

    void disablingTheFocusedButtonHandsTheFocusToTheForm() {
        Fixture f;
        f.button->SetFocus();
        QCOMPARE(QApplication::focusWidget(), f.button);
        f.button->SetEnabled(false);
        QVERIFY(QApplication::focusWidget() == nullptr);
        QCOMPARE(QApplication::activeWindow(), f.form);
    }

    // A disabled button is repainted grey; one disabled and enabled again before any event is
    // handled, as around a shuffle's move, is not repainted at all.
    void onlyASettledChangeOfEnabledIsPainted() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.form));
        Application.ProcessMessages();
        const int paints = f.button->paints;
        f.button->SetEnabled(false);
        f.button->SetEnabled(true);
        Application.ProcessMessages();
        Application.ProcessMessages();
        QCOMPARE(f.button->paints, paints);
        f.button->SetEnabled(false);
        Application.ProcessMessages();
        Application.ProcessMessages();
        QVERIFY(f.button->paints > paints);
        QVERIFY(!f.button->Enabled());
    }

    void enterClicksTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1;
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
        QTest::newRow("Shift+Return")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0;
        QTest::newRow("Ctrl+Return")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
        QTest::newRow("Alt+Return")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier) << 0;
        QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << 1;
        QTest::newRow("a letter") << int(Qt::Key_A) << Qt::KeyboardModifiers() << 0;
    }
    void enterClicksTheFocusedButton() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, clicks);
        Fixture f;
        f.button->SetFocus();
        QTest::keyClick(f.window(), Qt::Key(key), modifiers);
        QCOMPARE(f.clicks, clicks);
    }

    void theHookSeesEachKeyOnceWithItsCode_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("code");
        QTest::newRow("Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers() << 37;
        QTest::newRow("Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers() << 38;
        QTest::newRow("Right") << int(Qt::Key_Right) << Qt::KeyboardModifiers() << 39;
        QTest::newRow("Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << 40;
        QTest::newRow("Shift+Left")
            << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 37;
        QTest::newRow("keypad Down")
            << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 40;
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 13;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << 27;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << 9;
        QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << 32;
        QTest::newRow("A") << int(Qt::Key_A) << Qt::KeyboardModifiers() << 65;
        QTest::newRow("7") << int(Qt::Key_7) << Qt::KeyboardModifiers() << 55;
        QTest::newRow("F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers() << 116;
        QTest::newRow("a key without a code")
            << int(Qt::Key_Launch0) << Qt::KeyboardModifiers() << 0;
    }
    void theHookSeesEachKeyOnceWithItsCode() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, code);
        Fixture f;
        f.button->SetFocus();
        std::vector<std::pair<std::uint32_t, std::uintptr_t>> seen;
        Application.OnMessage = [&](TMsg& Msg, bool&) {
            // The modifiers' own presses and releases are not what this row is about.
            if (Msg.wParam != toolkit::VK_SHIFT) {
                seen.emplace_back(Msg.message, Msg.wParam);
            }
        };
        QTest::keyClick(f.window(), Qt::Key(key), modifiers);
        const auto vk = static_cast<std::uintptr_t>(code);
        QCOMPARE(seen.size(), std::size_t{2});
        QCOMPARE(seen[0], std::make_pair(toolkit::WM_KEYDOWN, vk));
        QCOMPARE(seen[1], std::make_pair(toolkit::WM_KEYUP, vk));
    }

    void handledSwallowsAKeyAndOnlyThatKey() {
        Fixture f;
        f.button->SetFocus();
        Application.OnMessage = [](TMsg& Msg, bool& Handled) {
            Handled = Msg.wParam == toolkit::VK_LEFT;
        };
        QTest::keyClick(f.window(), Qt::Key_Left);
        QCOMPARE(f.button->keys, 0);
        QCOMPARE(QApplication::focusWidget(), f.button);
        QTest::keyClick(f.window(), Qt::Key_Right);
        QCOMPARE(f.button->keys, 1);
    }

    // A held key repeats its press; the hook sees each repeat as a press, and one release.
    void autoRepeatsArePresses() {
        Fixture f;
        int downs = 0;
        int ups = 0;
        Application.OnMessage = [&](TMsg& Msg, bool&) {
            downs += Msg.message == toolkit::WM_KEYDOWN ? 1 : 0;
            ups += Msg.message == toolkit::WM_KEYUP ? 1 : 0;
        };
        QTest::simulateEvent(f.window(), true, Qt::Key_Up, {}, QString(), false);
        for (int i = 0; i < 3; ++i) {
            QTest::simulateEvent(f.window(), false, Qt::Key_Up, {}, QString(), true);
            QTest::simulateEvent(f.window(), true, Qt::Key_Up, {}, QString(), true);
        }
        QTest::simulateEvent(f.window(), false, Qt::Key_Up, {}, QString(), false);
        QCOMPARE(downs, 4);
        QCOMPARE(ups, 1);
    }

    void activationIsRaisedOncePerRun() {
        Fixture f;
        QCOMPARE(f.activations, 1);
        // Another window takes the focus and gives it back; the form is hidden and shown.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        f.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form));
        f.form->hide();
        f.form->show();
        f.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form));
        QCOMPARE(f.activations, 1);
    }

    void aFormStartedMinimisedIsActivatedWhenRestored() {
        Fixture f(/*minimised=*/true);
        QCOMPARE(f.activations, 0);
        f.form->setWindowState(Qt::WindowNoState);
        QCOMPARE(f.activations, 1);
        f.form->setWindowState(Qt::WindowMinimized);
        f.form->setWindowState(Qt::WindowNoState);
        QCOMPARE(f.activations, 1);
    }

    // Two presses make a double-click of the form only if both land on its own area. The
    // button's right edge at x = 59 and the gap at x = 62 lie within Qt's pairing distance.
    void doubleClicks_data() {
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("mouseButton");
        QTest::addColumn<int>("doubleClicks");
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::newRow("margin") << QPoint(4, 4) << QPoint(4, 4) << 50 << int(Qt::LeftButton) << 1;
        QTest::newRow("gap") << QPoint(62, 30) << QPoint(62, 30) << 50 << int(Qt::LeftButton) << 1;
        QTest::newRow("empty cell")
            << QPoint(200, 200) << QPoint(200, 200) << 50 << int(Qt::LeftButton) << 1;
        QTest::newRow("on a button")
            << QPoint(35, 35) << QPoint(35, 35) << 50 << int(Qt::LeftButton) << 0;
        QTest::newRow("button, then gap")
            << QPoint(58, 30) << QPoint(62, 30) << 50 << int(Qt::LeftButton) << 0;
        QTest::newRow("gap, then button")
            << QPoint(62, 30) << QPoint(58, 30) << 50 << int(Qt::LeftButton) << 0;
        QTest::newRow("too slow") << QPoint(4, 4) << QPoint(4, 4) << interval + 50
                                  << int(Qt::LeftButton) << 0;
        QTest::newRow("right button")
            << QPoint(4, 4) << QPoint(4, 4) << 50 << int(Qt::RightButton) << 0;
    }
    void doubleClicks() {
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        QFETCH(int, gap);
        QFETCH(int, mouseButton);
        QFETCH(int, doubleClicks);
        Fixture f;
        const auto button = Qt::MouseButton(mouseButton);
        pressAndRelease(f.window(), first, 1000, button);  // unpaired with anything before
        pressAndRelease(f.window(), second, gap, button);
        QCOMPARE(f.doubleClicks, doubleClicks);
    }

    void dblClickRaisesOnDblClick() {
        Fixture f;
        f.form->DblClick();
        QCOMPARE(f.doubleClicks, 1);
    }

    void theMessageBox_data() {
        QTest::addColumn<int>("closingKey");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void theMessageBox() {
        QFETCH(int, closingKey);
        Fixture f;
        Application.Title = "Заголовок";
        std::vector<std::uintptr_t> hooked;
        Application.OnMessage = [&](TMsg& Msg, bool& Handled) {
            if (Msg.message == toolkit::WM_KEYDOWN) {
                hooked.push_back(Msg.wParam);
            }
            Handled = Msg.wParam == toolkit::VK_LEFT;
        };
        bool inspected = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QCOMPARE(box->windowTitle(), QString("Заголовок"));
            QCOMPARE(box->text(), QString("Привет!"));
            QCOMPARE(box->icon(), QMessageBox::NoIcon);
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->buttons().front()->text(), QString("OK"));
            QVERIFY(box->buttons().front()->icon().isNull());
            QCOMPARE(box->isModal(), true);
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            const QPoint centre = box->screen()->availableGeometry().center();
            QVERIFY((box->frameGeometry().center() - centre).manhattanLength() <= 2);
            // The hook still sees every key; an arrow it swallows leaves the box open.
            QTest::keyClick(box->windowHandle(), Qt::Key_Left);
            QVERIFY(box->isVisible());
            inspected = true;
            QTest::keyClick(box->windowHandle(), Qt::Key(closingKey));
        });
        toolkit::ShowMessage("Привет!");
        QVERIFY(inspected);
        QCOMPARE(hooked,
                 (std::vector<std::uintptr_t>{
                     toolkit::VK_LEFT, std::uintptr_t(closingKey == Qt::Key_Escape ? 27 : 13)}));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void processMessagesHandlesWhatWaits() {
        Fixture f;
        bool ran = false;
        QMetaObject::invokeMethod(
            f.form, [&] { ran = true; }, Qt::QueuedConnection);
        f.button->SetLeft(120);
        QVERIFY(QTest::qWaitForWindowExposed(f.form));
        const int paints = f.button->paints;
        Application.ProcessMessages();
        QVERIFY(ran);
        QVERIFY(f.button->paints > paints);
    }

    // The real pause paints what changed, without handling any input.
    void sleepPaintsButHandlesNoInput() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.form));
        Application.ProcessMessages();
        bool ran = false;
        QMetaObject::invokeMethod(
            f.form, [&] { ran = true; }, Qt::QueuedConnection);
        const int paints = f.button->paints;
        f.button->SetLeft(f.button->Left() + 5);
        toolkit::Sleep(1);
        QVERIFY(f.button->paints > paints);
        QVERIFY(!ran);
    }

    void randomDrawsAreInRangeAndUniform_data() {
        QTest::addColumn<int>("n");
        for (int n : {1, 2, 3, 4}) {
            QTest::addRow("n = %d", n) << n;
        }
    }
    void randomDrawsAreInRangeAndUniform() {
        QFETCH(int, n);
        toolkit::testing::SeedRandom(2024);
        std::vector<int> counts(static_cast<std::size_t>(n));
        const int draws = 40000;
        for (int i = 0; i < draws; ++i) {
            const int r = toolkit::Random(n);
            QVERIFY(r >= 0 && r < n);
            ++counts[static_cast<std::size_t>(r)];
        }
        for (int count : counts) {
            QVERIFY2(std::abs(count - draws / n) < draws / n / 20,
                     qPrintable(QString::number(count)));
        }
    }

    // Re-seeding before each draw is what made the walk repeat itself; Randomize must not.
    void randomizeDoesNotReseed() {
        toolkit::testing::SeedRandom(99);
        std::vector<int> plain;
        plain.reserve(64);
        for (int i = 0; i < 64; ++i) {
            plain.push_back(toolkit::Random(4));
        }
        toolkit::testing::SeedRandom(99);
        std::vector<int> randomized;
        randomized.reserve(64);
        for (int i = 0; i < 64; ++i) {
            toolkit::Randomize();
            randomized.push_back(toolkit::Random(4));
        }
        QCOMPARE(randomized, plain);
    }
};

QTEST_MAIN(ToolkitTest)
#include "toolkit_test.moc"
