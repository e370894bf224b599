/*
 * Translates Qt key events into virtual-key messages for the toolkit's hook. The filter picks out
 * presses and releases arriving at a window, VirtualKey turns each into a code, and
 * rules::PassToHook decides the result: true stops the event there, false lets Qt deliver it.
 * Nothing is remembered between events.
 */
#include "toolkit/qt/key_hook.h"

#include <cstdint>

#include <QKeyEvent>

#include "toolkit/rules.h"
#include "toolkit/toolkit.h"

namespace toolkit::qt {

namespace {

std::uintptr_t VirtualKey(const QKeyEvent& event) {
    const int key = event.key();
    // Qt's codes for letters and digits are their ASCII codes, as the virtual keys' are.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return static_cast<std::uintptr_t>(key);
    }
    // Relies on Qt numbering the function keys consecutively: F5 is 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        return 112 + static_cast<std::uintptr_t>(key - Qt::Key_F1);
    }
    switch (key) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Backtab, though it is the same key.
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            // A key without a mapping still reaches the hook, as code 0.
            return 0;
    }
}

}  // namespace

bool KeyHook::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    // isWindowType is true for a QWindow only; a top-level QWidget fails it too.
    if ((!press && event->type() != QEvent::KeyRelease) || !watched->isWindowType()) {
        return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    // X11 reports each auto-repeat as a release and a press; a held key is one release.
    if (!press && key.isAutoRepeat()) {
        return false;
    }
    // Repeated presses do get here, so a held key gives many WM_KEYDOWN but one WM_KEYUP.
    return rules::PassToHook(press ? WM_KEYDOWN : WM_KEYUP, VirtualKey(key));
}

}  // namespace toolkit::qt
