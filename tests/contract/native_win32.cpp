// The contract's native checks over Win32: the windows of this thread found by their captions.

#include <string>
#include <string_view>

#include "contract/native.h"

// After the toolkit's header, which has windows.h's names as constants of its own.
#include <windows.h>

namespace contract {

namespace {

std::wstring Widen(std::string_view text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::wstring TextOf(HWND hwnd) {
    std::wstring text(256, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), 256)));
    return text;
}

// Only this thread's windows: a test under Wine may share the screen with another's.
HWND WindowOf(const toolkit::TForm& form) {
    struct Search {
        std::wstring caption;
        HWND found = nullptr;
    } search{Widen(form.Caption)};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto& wanted = *reinterpret_cast<Search*>(lParam);
            wchar_t kind[32] = {};
            GetClassNameW(hwnd, kind, 32);
            // A message box is a dialog, #32770; the form is not.
            if (TextOf(hwnd) == wanted.caption && std::wstring_view(kind) != L"#32770") {
                wanted.found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WindowOf(const toolkit::TButton& button) {
    HWND form = WindowOf(button.Owner());
    return form != nullptr ? FindWindowExW(form, nullptr, L"Button", Widen(button.Caption).c_str())
                           : nullptr;
}

}  // namespace

bool NativeEnabled(const toolkit::TButton& button) {
    HWND hwnd = WindowOf(button);
    return hwnd != nullptr && IsWindowEnabled(hwnd) != FALSE;
}

bool NativeFocusOnButton(const toolkit::TButton& button) {
    HWND hwnd = WindowOf(button);
    return hwnd != nullptr && GetFocus() == hwnd;
}

// Not no window at all: then keys would come as system keys.
bool NativeFocusOnForm(const toolkit::TForm& form) {
    HWND hwnd = WindowOf(form);
    return hwnd != nullptr && GetFocus() == hwnd;
}

void NativeHideAndShow(toolkit::TForm& form) {
    if (HWND hwnd = WindowOf(form)) {
        ShowWindow(hwnd, SW_HIDE);
        ShowWindow(hwnd, SW_SHOW);
    }
}

void NativePress(const toolkit::TButton& button) {
    if (HWND hwnd = WindowOf(button)) {
        SendMessageW(hwnd, BM_CLICK, 0, 0);
    }
}

int NativeDoubleClickMs() {
    return static_cast<int>(GetDoubleClickTime());
}

}  // namespace contract
