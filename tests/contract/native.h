#pragma once

// What the platform's own objects say, beside what the toolkit says of itself: each backend
// answers from its window system (native_<backend>.cpp), so that the contract's rows check the
// real controls too. Windows and controls are found by their captions, the way the platform's
// own tools find them, not through the toolkit's peers.

#include "toolkit/toolkit.h"

namespace contract {

// Whether the platform's control of the button takes input.
[[nodiscard]] bool NativeEnabled(const toolkit::TButton& button);

// Whether the platform's keyboard focus is on the button's own control.
[[nodiscard]] bool NativeFocusOnButton(const toolkit::TButton& button);

// Whether the platform's keyboard focus is on the form's window itself: neither on one of its
// controls nor on nothing at all.
[[nodiscard]] bool NativeFocusOnForm(const toolkit::TForm& form);

// Hides the form's window and shows it again behind the toolkit's back, as the platform lets a
// program do.
void NativeHideAndShow(toolkit::TForm& form);

// A press of the button as a screen reader asks the platform for one, handled before it
// returns: the Press action of Qt's accessible interface for it, BM_CLICK to its window (which
// any program may send), the element's mouse events as a browser's accessibility interface
// sends them. The null backend models no reader: its mouse's click stands in.
void NativePress(const toolkit::TButton& button);

// The platform's double-click time, in milliseconds: presses further apart do not pair.
[[nodiscard]] int NativeDoubleClickMs();

}  // namespace contract
