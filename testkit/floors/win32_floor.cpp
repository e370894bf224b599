// Win32's own floor: a plain window of the game's styles, 235x235 client pixels at 96 dpi,
// with fifteen BUTTON children numbered 1 to 15 in order, in the fonts the game's Win32
// backend picks. Nothing else: what Windows (or Wine) alone costs for such a window. The
// Wine tests also take their pictures of the fifteen tiles from it.

// windows.h first: the other headers of Windows build on it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <iterator>
#include <string>

namespace {

constexpr int kSide = 235;
constexpr int kMargin = 10;
constexpr int kPitch = 55;
constexpr int kTile = 50;
constexpr int kFormFont = 11;
constexpr int kTileFont = 24;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;

int Scale(int logical, UINT dpi) {
    return MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

// The system's sans font, that of its message boxes, as the game's backend takes it.
HFONT MakeFont(int height, UINT dpi) {
    LOGFONTW font{};
    font.lfHeight = -Scale(height, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    const std::wstring face = SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics,
                                                         &metrics, 0, dpi) != FALSE
                                  ? metrics.lfMessageFont.lfFaceName
                                  : L"MS Shell Dlg 2";
    std::copy_n(face.begin(), std::min(face.size(), std::size_t{LF_FACESIZE - 1}),
                std::begin(font.lfFaceName));
    return CreateFontIndirectW(&font);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*command*/, int show) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = L"Win32Floor";
    RegisterClassExW(&windowClass);

    const UINT systemDpi = GetDpiForSystem();
    HWND form =
        CreateWindowExW(0, windowClass.lpszClassName, L"Win32 floor", kStyle, Scale(266, systemDpi),
                        Scale(116, systemDpi), 0, 0, nullptr, nullptr, instance, nullptr);
    if (form == nullptr) {
        return 1;
    }
    // The size for the monitor the window stands on, as the game sizes its own.
    const UINT dpi = GetDpiForWindow(form);
    RECT frame{0, 0, Scale(kSide, dpi), Scale(kSide, dpi)};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi);
    SetWindowPos(form, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    HFONT formFont = MakeFont(kFormFont, dpi);
    HFONT tileFont = MakeFont(kTileFont, dpi);
    SendMessageW(form, WM_SETFONT, reinterpret_cast<WPARAM>(formFont), FALSE);
    for (int tile = 1; tile <= 15; ++tile) {
        const int cell = tile - 1;
        HWND button = CreateWindowExW(
            0, WC_BUTTONW, std::to_wstring(tile).c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
            Scale(kMargin + kPitch * (cell % 4), dpi), Scale(kMargin + kPitch * (cell / 4), dpi),
            Scale(kTile, dpi), Scale(kTile, dpi), form,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(tile)), instance, nullptr);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(tileFont), FALSE);
    }
    ShowWindow(form, show);
    UpdateWindow(form);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DeleteObject(tileFont);
    DeleteObject(formFont);
    return static_cast<int>(msg.wParam);
}
