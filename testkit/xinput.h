#pragma once

// Input sent through the X server with XTest, and window-manager requests sent as a window
// manager would: the real road from the server to the program.

#include <cstdint>

#include <QPoint>
#include <QRect>
#include <QString>

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace support {

class XInput {
public:
    XInput();  // opens its own connection to $DISPLAY
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    XInput(XInput&&) = delete;
    XInput& operator=(XInput&&) = delete;

    [[nodiscard]] bool connected() const { return display_ != nullptr; }

    void moveTo(QPoint screen);
    void click(QPoint screen, int button = 1);
    void doubleClick(QPoint screen);
    // A key by its X keysym name ("Left", "Return", "a"), held down with the named modifiers
    // ("Shift_L", "Control_L").
    void key(const char* name, const char* modifier = nullptr);
    void keyDown(const char* name);
    void keyUp(const char* name);
    // What a window manager sends when the user closes a window: WM_DELETE_WINDOW.
    void requestClose(std::uint64_t window);
    // The window's position on the screen and its size, without a frame.
    [[nodiscard]] QRect geometry(std::uint64_t window);
    // The first top-level window whose _NET_WM_NAME is exactly the title, or 0.
    [[nodiscard]] std::uint64_t findWindow(const QString& title);
    // The window's title as the X server's older readers see it (WM_NAME, in the encoding its
    // type names), or a null string where it has none that decodes.
    [[nodiscard]] QString legacyName(std::uint64_t window);
    void flush();
    // Waits until the server has taken everything sent so far.
    void sync();

private:
    ::_XDisplay* display_ = nullptr;
};

}  // namespace support
