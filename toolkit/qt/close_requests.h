#pragma once

#include <cstdint>

#include <QAbstractNativeEventFilter>
#include <QWidget>

namespace toolkit {

// Lets the window manager close a window while a modal box blocks it, or comes to block it
// before the request is handled: Qt would drop the request, and the program could then be
// ended only through the box.
class CloseRequests : public QAbstractNativeEventFilter {
public:
    CloseRequests();
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    static bool CloseBlockedWindow(WId window);

    std::uint32_t protocols_;
    std::uint32_t deleteWindow_;
};

}  // namespace toolkit
