#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <utility>

#include "toolkit/accessible_grid.h"
#include "toolkit/backend.h"
#include "toolkit/rules.h"
#include "toolkit/win32/accessible_table.h"
#include "toolkit/win32/peers.h"

namespace toolkit::win32 {

namespace {

// Posted to the form when it is first restored: OnActivate is raised from the loop rather
// than from inside the restoring.
constexpr UINT kActivateOnce = WM_APP + 1;
// Posted when the form became active under a message box, which takes the activation back.
constexpr UINT kReturnToBox = WM_APP + 2;

DWORD StyleOf(const TForm& form) {
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (form.BorderIcons.biSystemMenu) {
        style |= WS_SYSMENU;
    }
    if (form.BorderIcons.biMinimize) {
        style |= WS_MINIMIZEBOX;
    }
    if (form.BorderStyle == TBorderStyle::bsSizeable) {
        style |= WS_THICKFRAME;
        if (form.BorderIcons.biMaximize) {
            style |= WS_MAXIMIZEBOX;
        }
    }
    return style;
}

int CALLBACK NoteScalable(const LOGFONTW* /*font*/, const TEXTMETRICW* /*metrics*/, DWORD type,
                          LPARAM found) {
    if ((type & RASTER_FONTTYPE) == 0) {
        *reinterpret_cast<bool*>(found) = true;
        return 0;
    }
    return 1;
}

// Whether the machine has the family in a form that scales to any size.
bool HasScalableFamily(const std::wstring& face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    const std::size_t length = std::min(face.size(), std::size_t{LF_FACESIZE - 1});
    std::copy_n(face.begin(), length, std::begin(query.lfFaceName));
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &query, &NoteScalable, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The family a font of the description is drawn in. Where the system's own sans font stands
// in, it is the one its message boxes use (Segoe UI on Windows 10 and 11, Tahoma under Wine),
// and so it is for any family the machine lacks.
std::wstring FaceFor(const std::string& name, UINT dpi) {
    static std::vector<std::pair<std::string, bool>> known;
    if (!rules::SystemSansFor(name)) {
        auto it = std::find_if(known.begin(), known.end(),
                               [&](const auto& entry) { return entry.first == name; });
        if (it == known.end()) {
            it = known.emplace(known.end(), name, HasScalableFamily(Widen(name)));
        }
        if (it->second) {
            return Widen(name);
        }
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) ==
        FALSE) {
        return L"MS Shell Dlg 2";
    }
    return metrics.lfMessageFont.lfFaceName;
}

}  // namespace

std::unique_ptr<backend::ButtonPeer> FormPeer::MakeButton(TButton& button) {
    return std::make_unique<ButtonPeer>(button, *this, nextControlId_++);
}

FormPeer::FormPeer(TForm& owner) : owner_(owner), style_(StyleOf(owner)) {
    // One window class for every form.
    static const ATOM formClass = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS;  // the form's own double-clicks
        windowClass.lpfnWndProc = &FormPeer::WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = L"TForm";
        return RegisterClassExW(&windowClass);
    }();
    // The description's position is in pixels at 96 dpi, as its sizes are.
    const UINT systemDpi = GetDpiForSystem();
    placing_ = true;
    hwnd_ =
        CreateWindowExW(0, MAKEINTATOM(formClass), Widen(owner.Caption).c_str(), style_,
                        win32::Scale(owner.Left(), systemDpi), win32::Scale(owner.Top(), systemDpi),
                        0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (hwnd_ == nullptr) {
        const std::string line = std::string(TOOLKIT_PROGRAM_NAME) +
                                 ": cannot open its window (error " +
                                 std::to_string(GetLastError()) + ")\n";
        std::fputs(line.c_str(), stderr);
        std::exit(1);  // NOLINT(concurrency-mt-unsafe): start-up, one thread
    }
    // The window takes the dpi of the monitor it stands on.
    dpi_ = GetDpiForWindow(hwnd_);
    const SIZE frame = FrameSize(dpi_);
    SetWindowPos(hwnd_, nullptr, win32::Scale(owner.Left(), dpi_), win32::Scale(owner.Top(), dpi_),
                 frame.cx, frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    placing_ = false;
    ShowIcon();
}

FormPeer::~FormPeer() {
    WithdrawTable();
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    for (const auto& entry : fonts_) {
        DeleteObject(entry.second);
    }
    DestroyIcon(bigIcon_);
    DestroyIcon(smallIcon_);
}

SIZE FormPeer::FrameSize(UINT dpi) const {
    RECT frame{0, 0, win32::Scale(owner_.ClientWidth, dpi), win32::Scale(owner_.ClientHeight, dpi)};
    AdjustWindowRectExForDpi(&frame, style_, FALSE, 0, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

HFONT FormPeer::FontFor(const TFont& font) {
    auto key = std::make_pair(font.Name, font.Height);
    for (const auto& [known, handle] : fonts_) {
        if (known == key) {
            return handle;
        }
    }
    LOGFONTW description{};
    // Negative: the height of the characters themselves, as the description means it.
    description.lfHeight = -Scale(font.Height);
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfQuality = DEFAULT_QUALITY;
    const std::wstring face = FaceFor(font.Name, dpi_);
    const std::size_t length = std::min(face.size(), std::size_t{LF_FACESIZE - 1});
    std::copy_n(face.begin(), length, std::begin(description.lfFaceName));
    HFONT handle = CreateFontIndirectW(&description);
    fonts_.emplace_back(std::move(key), handle);
    return handle;
}

void FormPeer::ApplyDpi(UINT dpi) {
    dpi_ = dpi;
    // The controls take fonts made for the new dpi before the old ones go.
    auto old = std::exchange(fonts_, {});
    for (const auto& control : owner_.Controls()) {
        if (ButtonPeer* peer = backend::PeerOf<ButtonPeer>(*control)) {
            peer->Place();
        }
    }
    for (const auto& entry : old) {
        DeleteObject(entry.second);
    }
    ShowIcon();
}

void FormPeer::MoveFrame() {
    placing_ = true;
    SetWindowPos(hwnd_, nullptr, Scale(owner_.Left()), Scale(owner_.Top()), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    placing_ = false;
}

void FormPeer::ShowIcon() {
    if (owner_.Icon() == nullptr) {
        return;
    }
    HICON large = IconFromXpm(owner_.Icon(), GetSystemMetricsForDpi(SM_CXICON, dpi_));
    HICON little = IconFromXpm(owner_.Icon(), GetSystemMetricsForDpi(SM_CXSMICON, dpi_));
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(little));
    DestroyIcon(std::exchange(bigIcon_, large));
    DestroyIcon(std::exchange(smallIcon_, little));
}

void FormPeer::Show() {
    if (IsWindowVisible(hwnd_) == FALSE) {
        // As the program was asked to start: a shortcut may start it minimised.
        ShowWindow(hwnd_, SW_SHOWDEFAULT);
    }
    // Activation runs at once, without waiting for the system to hand over the focus.
    Shown(owner_, IsIconic(hwnd_) != FALSE);
}

void FormPeer::ShowGrid() {
    AccessibleTable::Changed(hwnd_);
}

void FormPeer::FocusControl(HWND control) {
    // Focusing a control of an inactive window would activate it, even from under a box.
    focus_ = control;
    if (GetActiveWindow() == hwnd_) {
        ::SetFocus(control);
    }
}

void FormPeer::ReleaseFocus(HWND control, bool focused) {
    if (focus_ == control) {
        focus_ = nullptr;
    }
    if (focused) {
        ::SetFocus(hwnd_);
    }
}

void FormPeer::Close() {
    // The user asked to close the program's window: its boxes go first, then the window. Code
    // that waits for a box, or runs a shuffle, carries on to its end; the program's loop ends
    // after it.
    CloseBoxes();
    ShowWindow(hwnd_, SW_HIDE);
    if (Application.MainForm() == &owner_) {
        TheSession().closed = true;
    }
}

void FormPeer::WithdrawTable() {
    table_.reset();
}

bool FormPeer::IsOwnPoint(LPARAM lParam) const {
    const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // Disabled controls count: a press on one is no press on the form's own area.
    return ChildWindowFromPointEx(hwnd_, at, CWP_SKIPINVISIBLE) == hwnd_;
}

LRESULT CALLBACK FormPeer::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* peer =
            static_cast<FormPeer*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        peer->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(peer));
    }
    auto* peer = reinterpret_cast<FormPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (peer == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return peer->Handle(message, wParam, lParam);
}

LRESULT FormPeer::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // The mouse's clicks, and BM_CLICK, which any program, a reader too, may send.
            if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
                if (ButtonPeer* button = ButtonPeer::Of(reinterpret_cast<HWND>(lParam));
                    button != nullptr && rules::TakesClick(button->Owner())) {
                    button->Owner().Click();
                }
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
            presses_.Press(IsOwnPoint(lParam), false);
            break;
        case WM_LBUTTONDBLCLK:
            // The system pairs two presses on the same window; a disabled control passes its
            // presses on to the form, and those are not the form's own.
            if (presses_.Press(IsOwnPoint(lParam), true)) {
                owner_.DblClick();
                return 0;
            }
            break;
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
            presses_.Press(false, false);
            break;
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDBLCLK:
            presses_.Press(false, true);
            break;
        case WM_MOUSEACTIVATE:
            // Under a message box the window takes no mouse input, but its frame still works,
            // so that the user can close the program from there.
            if (OpenBox() != nullptr) {
                return LOWORD(lParam) == HTCLIENT ? MA_NOACTIVATEANDEAT : MA_NOACTIVATE;
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(hwnd_, focus) != FALSE) {
                    focus_ = focus;
                }
                return 0;
            }
            if (HIWORD(wParam) != 0) {
                return 0;  // minimised
            }
            if (OpenBox() != nullptr) {
                PostMessageW(hwnd_, kReturnToBox, 0, 0);
            }
            // The control that had the focus gets it back.
            ::SetFocus(focus_ != nullptr && IsWindowEnabled(focus_) != FALSE ? focus_ : hwnd_);
            return 0;
        case kReturnToBox:
            if (HWND box = OpenBox()) {
                SetActiveWindow(box);
            }
            return 0;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED && AwaitsRestore(owner_)) {
                PostMessageW(hwnd_, kActivateOnce, 0, 0);
            }
            break;
        case kActivateOnce:
            Restored(owner_);
            return 0;
        case WM_WINDOWPOSCHANGED:
            // The user may move the window; Left and Top follow it.
            if (!placing_ && IsIconic(hwnd_) == FALSE) {
                RECT frame{};
                GetWindowRect(hwnd_, &frame);
                const auto dpi = static_cast<int>(dpi_);
                Moved(owner_, MulDiv(frame.left, USER_DEFAULT_SCREEN_DPI, dpi),
                      MulDiv(frame.top, USER_DEFAULT_SCREEN_DPI, dpi));
            }
            break;
        case WM_GETDPISCALEDSIZE:
            *reinterpret_cast<SIZE*>(lParam) = FrameSize(static_cast<UINT>(wParam));
            return TRUE;
        case WM_DPICHANGED: {
            // Moved to a monitor of another dpi: the same logical window, at its new scale.
            const RECT suggested = *reinterpret_cast<const RECT*>(lParam);
            ApplyDpi(LOWORD(wParam));
            SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top,
                         suggested.right - suggested.left, suggested.bottom - suggested.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_GETOBJECT:
            // A screen reader asks for the form's client object: the table of its buttons.
            if (static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT) {
                if (!table_) {
                    table_ = std::make_unique<AccessibleTable>(*this);
                }
                if (const LRESULT answer = table_->Answer(wParam); answer != 0) {
                    return answer;
                }
            }
            break;
        case WM_CLOSE:
            // The close box, Alt+F4, the window menu, the taskbar, a window manager's request
            // under Wine: all come here, through the system's SC_CLOSE.
            Close();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace toolkit::win32
