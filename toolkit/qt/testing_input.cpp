// The input seams of testing.h over Qt: events handed to the window as the window system
// hands them, through Qt's own test tools.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "toolkit/qt/native.h"
#include "toolkit/testing.h"

namespace toolkit::testing {

namespace {

Qt::Key QtKey(std::uintptr_t vk, bool keypad) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        return static_cast<Qt::Key>(vk);
    }
    switch (vk) {
        case VK_TAB:
            return Qt::Key_Tab;
        case VK_RETURN:
            return keypad ? Qt::Key_Enter : Qt::Key_Return;
        case VK_ESCAPE:
            return Qt::Key_Escape;
        case VK_SPACE:
            return Qt::Key_Space;
        case VK_LEFT:
            return Qt::Key_Left;
        case VK_UP:
            return Qt::Key_Up;
        case VK_RIGHT:
            return Qt::Key_Right;
        case VK_DOWN:
            return Qt::Key_Down;
        case 36:
            return Qt::Key_Home;
        case VK_F2:
            return Qt::Key_F2;
        case 116:
            return Qt::Key_F5;
        default:
            return Qt::Key_Launch0;  // a key without a virtual-key code
    }
}

Qt::KeyboardModifiers QtModifiers(Modifiers modifiers) {
    Qt::KeyboardModifiers held;
    held.setFlag(Qt::ShiftModifier, modifiers.shift);
    held.setFlag(Qt::ControlModifier, modifiers.control);
    held.setFlag(Qt::AltModifier, modifiers.alt);
    held.setFlag(Qt::KeypadModifier, modifiers.keypad);
    return held;
}

// Keys go where the window system would send them: the modal box if one is open, else the
// active window.
QWindow* KeyTarget() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal->windowHandle();
    }
    QWidget* active = QApplication::activeWindow();
    return active != nullptr ? active->windowHandle() : nullptr;
}

}  // namespace

void Click(TForm& form, int x, int y, int gapMs, MouseButton button) {
    QWindow* window = qt::Widget(form)->windowHandle();
    const Qt::MouseButton qbutton = button == MouseButton::Left ? Qt::LeftButton : Qt::RightButton;
    // The clock is set before each event: QTest steps it on by a millisecond first, and after a
    // release Qt 6.4 adds an interval of its own, so that its clicks never pair (6.8 only where
    // no delay is given).
    const int pressedAt = QTest::lastMouseTimestamp + gapMs;
    QTest::lastMouseTimestamp = pressedAt - 1;
    QTest::mousePress(window, qbutton, {}, QPoint(x, y), 1);
    QTest::lastMouseTimestamp = pressedAt;
    QTest::mouseRelease(window, qbutton, {}, QPoint(x, y), 1);
    QTest::lastMouseTimestamp = pressedAt + 1;
}

void Key(std::uintptr_t vk, Modifiers modifiers) {
    QTest::keyClick(KeyTarget(), QtKey(vk, modifiers.keypad), QtModifiers(modifiers));
}

void KeyDown(std::uintptr_t vk, bool repeat) {
    // X11 sends each auto-repeat as a release and a press, both marked as repeats.
    if (repeat) {
        QTest::simulateEvent(KeyTarget(), false, QtKey(vk, false), {}, QString(), true);
    }
    QTest::simulateEvent(KeyTarget(), true, QtKey(vk, false), {}, QString(), repeat);
}

void KeyUp(std::uintptr_t vk) {
    QTest::simulateEvent(KeyTarget(), false, QtKey(vk, false), {}, QString(), false);
}

TButton* FocusedButton() {
    return qt::ButtonOf(QApplication::focusWidget());
}

bool IsActive(const TForm& form) {
    return QApplication::activeWindow() == qt::Widget(form);
}

void Activate(TForm& form) {
    QWidget* widget = qt::Widget(form);
    widget->activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(widget));
}

void Minimise(TForm& form) {
    qt::Widget(form)->setWindowState(Qt::WindowMinimized);
}

void Restore(TForm& form) {
    qt::Widget(form)->setWindowState(Qt::WindowNoState);
}

bool BoxOpen() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible();
}

void Post(std::function<void()> action) {
    QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
}

void WhenBoxOpens(std::function<void(const BoxView& box)> action) {
    // Polled from the box's own loop: a timer posted now fires there, once the box is up.
    auto* poll = new QTimer(qApp);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, action = std::move(action)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || !QTest::qWaitForWindowExposed(box)) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        BoxView view;
        view.title = box->windowTitle().toStdString();
        view.text = box->text().toStdString();
        for (QAbstractButton* button : box->buttons()) {
            view.buttons.push_back(button->text().toStdString());
            view.hasIcon = view.hasIcon || !button->icon().isNull();
        }
        view.hasIcon = view.hasIcon || box->icon() != QMessageBox::NoIcon;
        view.modal = box->isModal() && box->windowModality() == Qt::ApplicationModal;
        const QPoint centre = box->screen()->availableGeometry().center();
        view.centreOffset = (box->frameGeometry().center() - centre).manhattanLength();
        action(view);
    });
    poll->start();
}

}  // namespace toolkit::testing
