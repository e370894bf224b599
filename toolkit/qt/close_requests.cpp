#include "toolkit/qt/close_requests.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include "toolkit/qt/window_manager.h"

#if SDVIGUSHA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace toolkit {

// Both atoms are 0 where there is no X11: nothing is taken over then.
CloseRequests::CloseRequests()
    : protocols_(wm::Atom("WM_PROTOCOLS")), deleteWindow_(wm::Atom("WM_DELETE_WINDOW")) {}

bool CloseRequests::nativeEventFilter(const QByteArray& eventType, void* message,
                                      qintptr* /*result*/) {
#if SDVIGUSHA_HAVE_XCB
    if (deleteWindow_ == 0 || eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
        return false;
    }
    const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (request->type != protocols_ || request->data.data32[0] != deleteWindow_) {
        return false;
    }
    return CloseBlockedWindow(request->window);
#else
    static_cast<void>(eventType);
    static_cast<void>(message);
    return false;
#endif
}

bool CloseRequests::CloseBlockedWindow(WId window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->internalWinId() != window) {
            continue;
        }
        // A box closes as Qt closes it.
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isModal()) {
            return false;
        }
        // Qt would drop the request if a modal box blocked the window by the time it got to
        // it, and a key waiting ahead of the request may open one. The request is taken over:
        // the user asked to close the program's window, so its boxes go first, then the window.
        QMetaObject::invokeMethod(
            widget,
            [widget] {
                for (QWidget* other : QApplication::topLevelWidgets()) {
                    auto* dialog = qobject_cast<QDialog*>(other);
                    if (dialog != nullptr && dialog->isModal() && dialog->isVisible()) {
                        dialog->reject();
                    }
                }
                widget->close();
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}

}  // namespace toolkit
