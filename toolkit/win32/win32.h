#pragma once

// The Windows headers, as every file of this backend takes them. toolkit.h names some of its
// constants as windows.h does (WM_KEYDOWN, VK_LEFT...), and windows.h makes those names
// macros of the same values: toolkit.h must be read first, and this backend then reaches
// those constants through the macros.

#include "toolkit/toolkit.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <string>
#include <string_view>

namespace toolkit::win32 {

// UTF-8, the program's text, to UTF-16, the system's, and back.
[[nodiscard]] std::wstring Widen(std::string_view text);
[[nodiscard]] std::string Narrow(std::wstring_view text);

// The logical pixels of the description at 96 dpi, in the device pixels of a window at `dpi`.
[[nodiscard]] inline int Scale(int logical, UINT dpi) {
    return MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

}  // namespace toolkit::win32
