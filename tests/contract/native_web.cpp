// The contract's native checks over the page: its elements found by their labels and texts.

#include <emscripten/em_js.h>

#include "contract/native.h"

namespace {

// The form's element, labelled by its caption; and a tile of it, by its caption.
// NOLINTBEGIN: the page's side, in JavaScript
EM_JS(int, native_button_state, (const char* form, const char* caption), {
    const label = UTF8ToString(form);
    const text = UTF8ToString(caption);
    const section = Array.from(document.querySelectorAll('section.form'))
                        .find((element) = > element.getAttribute('aria-label') == = label);
    if (!section)
        return -1;
    const button = Array.from(section.querySelectorAll('button.tile'))
                       .find((element) = > element.textContent == = text);
    if (!button)
        return -1;
    return (button.disabled ? 0 : 1) | (document.activeElement == = button ? 2 : 0);
});

EM_JS(int, native_form_state, (const char* form, int hideAndShow), {
    const label = UTF8ToString(form);
    const section = Array.from(document.querySelectorAll('section.form'))
                        .find((element) = > element.getAttribute('aria-label') == = label);
    if (!section)
        return -1;
    if (hideAndShow) {
        section.hidden = true;
        section.hidden = false;
    }
    return document.activeElement == = section ? 1 : 0;
});
// NOLINTEND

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
    return native_form_state(form.Caption.c_str(), 0) == 1;
}

void NativeHideAndShow(toolkit::TForm& form) {
    static_cast<void>(native_form_state(form.Caption.c_str(), 1));
}

// The browser pairs presses by the system's time, which a page cannot read; the tests' input
// pairs them by Windows' default, as the seam over the page does.
int NativeDoubleClickMs() {
    return 500;
}

}  // namespace contract
