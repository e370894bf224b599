#include "toolkit/qt/window_manager.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include <QGuiApplication>
#include <QPointer>

#if SDVIGUSHA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace toolkit::wm {

namespace {

#if SDVIGUSHA_HAVE_XCB

xcb_connection_t* Connection() {
    // Other platforms than xcb answer with no connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The fields of _MOTIF_WM_HINTS that matter here. Where the "all" bit is set, the other bits
// name what is taken away rather than what is given.
constexpr std::uint32_t kFunctionsGiven = 1U << 0U;
constexpr std::uint32_t kDecorationsGiven = 1U << 1U;
constexpr std::uint32_t kFunctionAll = 1U << 0U;
constexpr std::uint32_t kFunctionResize = 1U << 1U;
constexpr std::uint32_t kFunctionMaximize = 1U << 4U;
constexpr std::uint32_t kDecorationAll = 1U << 0U;
constexpr std::uint32_t kDecorationResizeHandles = 1U << 2U;
constexpr std::uint32_t kDecorationMaximize = 1U << 6U;

std::uint32_t Without(std::uint32_t bits, std::uint32_t all, std::uint32_t unwanted) {
    return (bits & all) != 0 ? bits | unwanted : bits & ~unwanted;
}

#endif

// The states in which a window manager sizes a window to the screen.
constexpr Qt::WindowStates kStretched = Qt::WindowMaximized | Qt::WindowFullScreen;

}  // namespace

std::uint32_t Atom(const char* name) {
#if SDVIGUSHA_HAVE_XCB
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        return 0;
    }
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);  // NOLINT(cppcoreguidelines-no-malloc): xcb allocates its replies
    return atom;
#else
    static_cast<void>(name);
    return 0;
#endif
}

void MarkNotResizable(QWidget& window) {
#if SDVIGUSHA_HAVE_XCB
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !window.isWindow() ||
        window.minimumSize() != window.maximumSize()) {
        return;
    }
    const xcb_atom_t hints = Atom("_MOTIF_WM_HINTS");
    const auto id = static_cast<xcb_window_t>(window.winId());
    // Qt's own hints, read back on its connection, so after it wrote them.
    std::array<std::uint32_t, 5> fields{};
    const auto cookie = xcb_get_property(connection, 0, id, hints, hints, 0, fields.size());
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) > 0) {
        const auto length = std::min<std::size_t>(
            static_cast<std::size_t>(xcb_get_property_value_length(reply)) / 4, fields.size());
        std::memcpy(fields.data(), xcb_get_property_value(reply), length * 4);
    }
    std::free(reply);  // NOLINT(cppcoreguidelines-no-malloc): xcb allocates its replies
    std::uint32_t& flags = fields[0];
    std::uint32_t& functions = fields[1];
    std::uint32_t& decorations = fields[2];
    // No functions named means all of them: name them all but the two.
    if ((flags & kFunctionsGiven) == 0) {
        flags |= kFunctionsGiven;
        functions = kFunctionAll;
    }
    functions = Without(functions, kFunctionAll, kFunctionResize | kFunctionMaximize);
    if ((flags & kDecorationsGiven) != 0) {
        decorations =
            Without(decorations, kDecorationAll, kDecorationResizeHandles | kDecorationMaximize);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hints, hints, 32, fields.size(),
                        fields.data());
    xcb_flush(connection);
#else
    static_cast<void>(window);
#endif
}

void KeepFixedSize(QWidget& window, const QEvent& event) {
    if (!window.isWindow() || window.minimumSize() != window.maximumSize()) {
        return;
    }
    if (event.type() != QEvent::WindowStateChange && event.type() != QEvent::Resize) {
        return;
    }
    if ((window.windowState() & kStretched) == 0 && window.size() == window.minimumSize()) {
        return;
    }
    // Once Qt has finished with the window manager's change.
    QMetaObject::invokeMethod(
        &window,
        [guarded = QPointer<QWidget>(&window)] {
            if (guarded.isNull()) {
                return;
            }
            if ((guarded->windowState() & kStretched) != 0) {
                // The window manager gives back the size the window had before.
                guarded->setWindowState(guarded->windowState() & ~kStretched);
            } else if (guarded->size() != guarded->minimumSize()) {
                guarded->resize(guarded->minimumSize());
            }
        },
        Qt::QueuedConnection);
}

}  // namespace toolkit::wm
