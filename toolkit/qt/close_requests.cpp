#include "toolkit/qt/close_requests.h"

#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QDialog>
#include <QWidget>

#if SDVIGUSHA_HAVE_XCB
#include <xcb/xcb.h>

#include <QGuiApplication>
#endif

namespace toolkit {

namespace {

#if SDVIGUSHA_HAVE_XCB

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);  // NOLINT(cppcoreguidelines-no-malloc): xcb allocates its replies
    return atom;
}

#endif

}  // namespace

CloseRequests::CloseRequests() {
#if SDVIGUSHA_HAVE_XCB
    // Other platforms than xcb may answer with no connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && x11->connection() != nullptr) {
        protocols_ = Atom(x11->connection(), "WM_PROTOCOLS");
        deleteWindow_ = Atom(x11->connection(), "WM_DELETE_WINDOW");
    }
#endif
}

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
