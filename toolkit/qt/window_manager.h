#pragma once

// What the Qt backend tells a window manager, or takes back from one, where Qt alone leaves
// a fixed-size window open to resizing.

#include <cstdint>

#include <QEvent>
#include <QWidget>

namespace toolkit::wm {

// The X11 atom of the name, on Qt's own connection; 0 where there is no X11.
[[nodiscard]] std::uint32_t Atom(const char* name);

// Qt's xcb plugin offers the window manager the resize function and resize handles for every
// decorated window, fixed in size or not, and some window managers take it at its word:
// they resize, maximise or tile a window whose minimum and maximum size agree. For a window
// of fixed size the Motif hints lose the resize and maximise functions and decorations. Call
// before the window is mapped (from its show event), after Qt has written its own hints.
void MarkNotResizable(QWidget& window);

// A window of fixed size takes its size back where a window manager changed it anyway: some
// obey another program's request to resize any window, and some make any window full-screen.
// Call from the window's event handler with each event it gets.
void KeepFixedSize(QWidget& window, const QEvent& event);

}  // namespace toolkit::wm
