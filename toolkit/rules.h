#pragma once

// Rules of the contract that every backend applies alike, written once here: a backend calls
// them from its platform's own events.

#include <cstdint>
#include <string_view>

namespace toolkit {
class TButton;
}

namespace toolkit::rules {

// Hands a key press (WM_KEYDOWN) or release (WM_KEYUP) to Application.OnMessage, once per key
// taken from the queue; true when the hook swallowed it.
bool PassToHook(std::uint32_t message, std::uintptr_t vk);

// Whether a key press the hook left clicks the focused button: Enter (Return or the keypad's)
// without Shift, Ctrl or Alt. Space clicks too, when released on the button it was pressed on,
// as every platform's own buttons have it.
[[nodiscard]] bool EnterClicks(std::uintptr_t vk, bool shift, bool control, bool alt);

// Whether a click that comes to a button from outside the program (the mouse, a screen
// reader's press or default action, another program's message) clicks it: only an enabled
// button, and none while a box is open, which takes the input of every other window. The
// program's own Click() is no such click: the hook's arrows still move tiles under a box.
[[nodiscard]] bool TakesClick(const TButton& button);

// Whether a key press the hook left presses a message box's one button: Enter, Esc or Space,
// without Ctrl or Alt.
[[nodiscard]] bool PressesBoxButton(std::uintptr_t vk, bool control, bool alt);

// What a key the hook left does where the backend itself gives the controls their keys (the
// page, no window system), as every platform's own controls have it: Enter, Esc or Space
// press an open box's button; otherwise Enter clicks the focused button (EnterClicks), and
// Space does when it is released on the button it was pressed on.
class KeyClicks {
public:
    enum class Action { None, PressBoxButton, ClickFocused };
    struct Key {
        bool press = false;  // or a release
        std::uintptr_t vk = 0;
        bool repeat = false;  // an auto-repeat of a press
        bool shift = false;
        bool control = false;
        bool alt = false;
    };
    // `focused` tells the focused button by an id that no other button takes during the run;
    // 0 when none has the focus.
    [[nodiscard]] Action Act(const Key& key, bool boxOpen, int focused);

private:
    int spacePressedOn_ = 0;
};

// Pairs presses into the form's double-click. The platform says which press it pairs with the
// one before (within its double-click time and distance, wherever the two land); only a pair
// of left presses both on the form's own area, not on a control, is the form's double-click,
// and the press after one starts anew.
class PressPairing {
public:
    // A press: whether it is a left one on the form's own area, and whether the platform
    // pairs it with the press before; true when it completes the form's double-click.
    bool Press(bool ownLeft, bool paired);

private:
    bool lastWasOwn_ = false;
};

// Whether the system's own sans font draws a family the description names: no family, or the
// designer's MS Sans Serif, a bitmap font of Windows with a few fixed sizes that do not scale
// with the screen. (A family the machine lacks falls back to it too, as each platform finds.)
[[nodiscard]] bool SystemSansFor(std::string_view family);

}  // namespace toolkit::rules
