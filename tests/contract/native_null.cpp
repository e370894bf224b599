// The contract's native checks with no window system: there is nothing native to look at, so
// each answers what the toolkit says.

#include "contract/native.h"
#include "toolkit/testing.h"

namespace contract {

bool NativeEnabled(const toolkit::TButton& button) {
    return button.Enabled();
}

bool NativeFocusOnButton(const toolkit::TButton& button) {
    return toolkit::testing::FocusedButton() == &button;
}

bool NativeFocusOnForm(const toolkit::TForm& form) {
    return toolkit::testing::FocusedButton() == nullptr && toolkit::testing::IsActive(form);
}

void NativeHideAndShow(toolkit::TForm& /*form*/) {
    // No window to hide.
}

void NativePress(const toolkit::TButton& button) {
    toolkit::testing::Click(button.Owner(), button.Left() + button.Width / 2,
                            button.Top() + button.Height / 2);
}

// The null backend pairs presses as Windows does by default.
int NativeDoubleClickMs() {
    return 500;
}

}  // namespace contract
