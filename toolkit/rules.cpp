// The rules every backend applies alike.

#include "toolkit/rules.h"

#include <utility>

#include "toolkit/toolkit.h"

namespace toolkit {

bool rules::PassToHook(std::uint32_t message, std::uintptr_t vk) {
    // Calling an empty std::function throws, so with no hook bound the key counts as not
    // swallowed.
    if (!Application.OnMessage) {
        return false;
    }
    TMsg key{message, vk};
    bool handled = false;
    // Copied, so that a hook that replaces itself is not destroyed while it runs.
    const auto onMessage = Application.OnMessage;
    onMessage(key, handled);
    return handled;
}

bool rules::EnterClicks(std::uintptr_t vk, bool shift, bool control, bool alt) {
    return vk == VK_RETURN && !shift && !control && !alt;
}

bool rules::TakesClick(const TButton& button) {
    return button.Enabled() && button.Owner().Enabled();
}

bool rules::PressesBoxButton(std::uintptr_t vk, bool control, bool alt) {
    return (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_SPACE) && !control && !alt;
}

rules::KeyClicks::Action rules::KeyClicks::Act(const Key& key, bool boxOpen, int focused) {
    if (boxOpen) {
        return key.press && PressesBoxButton(key.vk, key.control, key.alt) ? Action::PressBoxButton
                                                                           : Action::None;
    }
    if (key.vk == VK_SPACE) {
        if (key.press) {
            // Auto-repeats leave the stored id alone: with Space held on button 3 while the focus
            // moves to 5, it stays 3, so the release on 5 clicks nothing.
            if (!key.repeat) {
                spacePressedOn_ = focused;
            }
            return Action::None;
        }
        // The release clears the id whatever the outcome, so one press yields at most one click.
        // With no press stored and no focus, 0 equals 0, hence the separate test of focused below.
        const bool pressedHere = std::exchange(spacePressedOn_, 0) == focused;
        return focused != 0 && pressedHere ? Action::ClickFocused : Action::None;
    }
    return key.press && focused != 0 && EnterClicks(key.vk, key.shift, key.control, key.alt)
               ? Action::ClickFocused
               : Action::None;
}

bool rules::PressPairing::Press(bool ownLeft, bool paired) {
    // Four quick left presses on the form, each after the first reported as paired, return false,
    // true, false, true: completing a pair clears lastWasOwn_, so the third press cannot pair with
    // the second. A press on a control clears it too.
    const bool pair = paired && ownLeft && lastWasOwn_;
    lastWasOwn_ = ownLeft && !pair;
    return pair;
}

bool rules::SystemSansFor(std::string_view family) {
    return family.empty() || family == "MS Sans Serif";
}

}  // namespace toolkit
