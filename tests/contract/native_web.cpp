// The contract's native checks over the page: its elements, read by native_web.js.

#include "contract/native.h"

extern "C" {
int native_button_state(const char* form, const char* caption);
int native_form_focused(const char* form);
void native_form_hide_and_show(const char* form);
void native_button_press(const char* form, const char* caption);
}

namespace {

constexpr int kEnabled = 1;
constexpr int kFocused = 2;

int StateOf(const toolkit::TButton& button) {
    return native_button_state(button.Owner().Caption.c_str(), button.Caption.c_str());
}

}  // namespace

namespace contract {

bool NativeEnabled(const toolkit::TButton& button) {
    const int state = StateOf(button);
    return state >= 0 && (state & kEnabled) != 0;
}

bool NativeFocusOnButton(const toolkit::TButton& button) {
    const int state = StateOf(button);
    return state >= 0 && (state & kFocused) != 0;
}

bool NativeFocusOnForm(const toolkit::TForm& form) {
    return native_form_focused(form.Caption.c_str()) != 0;
}

void NativeHideAndShow(toolkit::TForm& form) {
    native_form_hide_and_show(form.Caption.c_str());
}

void NativePress(const toolkit::TButton& button) {
    native_button_press(button.Owner().Caption.c_str(), button.Caption.c_str());
    // The page's listeners only queue what they are given; the loop handles it.
    toolkit::Application.ProcessMessages();
}

// A page cannot read the system's double-click time, by which the browser pairs presses; the
// tests' input over the page pairs them by Windows' default.
int NativeDoubleClickMs() {
    return 500;
}

}  // namespace contract
