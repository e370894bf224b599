#pragma once

// Seams for tests, for what a test cannot sit through or cannot reach without a person: the
// modal box, the pause, the generator's seed, and input as the window system delivers it. The
// program itself never calls these. The first part is the same on every platform; the input
// part is each backend's, in a library of its own (toolkit_testing), so that one test source
// drives every backend.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/toolkit.h"

namespace toolkit::testing {

// While set, ShowMessage hands its text here and returns at once instead of opening the box.
void InterceptMessages(std::function<void(std::string_view text)> sink);

// While set, Sleep calls this instead of painting and pausing.
void InterceptPauses(std::function<void()> onPause);

// What the real pause does besides waiting: puts every pending change of the windows on the
// screen at once.
void PaintPendingChanges();

// Seeds the one generator; Randomize then keeps this seed.
void SeedRandom(std::uint64_t seed);

// ShowMainForm(), declared in toolkit.h: what Application.Run does before its event loop,
// showing the main form and activating it.

// ---- Input, as the window system delivers it (each backend's toolkit_testing) ----

enum class MouseButton { Left, Right };

// A press and a release at a point of the form's client area, `gapMs` milliseconds of the
// window system's clock after the previous ones: presses closer than the platform's
// double-click time pair into a double-click. Handled before it returns.
void Click(TForm& form, int x, int y, int gapMs = 1000, MouseButton button = MouseButton::Left);

// Modifier keys held during a key press.
struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool keypad = false;  // the key of the numeric keypad (Enter there)
};

// A press and release of a virtual key, sent to whichever window has the focus. Handled
// before it returns.
void Key(std::uintptr_t vk, Modifiers modifiers = {});
// A press alone: an auto-repeat when `repeat`, as a held key sends; and a release.
void KeyDown(std::uintptr_t vk, bool repeat = false);
void KeyUp(std::uintptr_t vk);

// The button with the keyboard focus, or null when none has it.
[[nodiscard]] TButton* FocusedButton();
// Whether the form is the active window of the program.
[[nodiscard]] bool IsActive(const TForm& form);
// Makes the form the active window and waits until it is.
void Activate(TForm& form);
// Minimises or restores the form, as the user does through its title bar.
void Minimise(TForm& form);
void Restore(TForm& form);

// Runs the action once from the event loop, the next time it takes what waits in the queue:
// in Application.ProcessMessages, Run's loop or a box's. An action posted while posted actions
// run waits for the next time, so an action that posts itself anew runs once each time.
void Post(std::function<void()> action);

// A message box as the user sees it.
struct BoxView {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;  // their captions
    bool hasIcon = false;              // an icon in the box's body
    bool modal = false;                // the program's other windows take no mouse input
    int centreOffset = 0;              // how far, in pixels, the frame's centre is off the screen's
};

// Runs once in the next message box's own loop, as soon as it is on the screen. Keys sent from
// there (Key) go to the box.
void WhenBoxOpens(std::function<void(const BoxView& box)> action);
// Whether a message box is open.
[[nodiscard]] bool BoxOpen();

}  // namespace toolkit::testing
