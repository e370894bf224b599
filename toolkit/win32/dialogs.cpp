// The message box: the system's own, watched from its creation to its end by two thread hooks.

#include <algorithm>
#include <cwchar>
#include <string>

#include "toolkit/backend.h"
#include "toolkit/win32/peers.h"

namespace toolkit::win32 {

namespace {

// The main form's window, once it is made.
const FormPeer* MainPeer() {
    const TForm* main = Application.MainForm();
    return main != nullptr ? backend::PeerOf<FormPeer>(*main) : nullptr;
}

// The thread's hooks while a box is open.
struct Watch {
    HHOOK creation = nullptr;
    HHOOK filter = nullptr;
    int openCalls = 0;         // ShowMessageBox calls under way; boxes may nest
    bool awaitingBox = false;  // the next dialog made is the box of the innermost call
};

Watch& TheWatch() {
    static Watch watch;
    return watch;
}

bool IsDialog(HWND hwnd) {
    wchar_t name[8] = {};
    return GetClassNameW(hwnd, name, 8) > 0 && std::wcscmp(name, L"#32770") == 0;
}

BOOL CALLBACK ShiftButton(HWND control, LPARAM by) {
    wchar_t kind[8] = {};
    GetClassNameW(control, kind, 8);
    if (CompareStringOrdinal(kind, -1, L"Button", -1, TRUE) == CSTR_EQUAL) {
        RECT place{};
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
        SetWindowPos(control, nullptr, place.left + static_cast<int>(by), place.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

// Wide enough to show its whole title, as Windows makes a box; Wine sizes it by its text
// alone, and cuts a long title short.
void FitTitle(HWND box) {
    const UINT dpi = GetDpiForWindow(box);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) ==
        FALSE) {
        return;
    }
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
    title.resize(static_cast<std::size_t>(
        GetWindowTextW(box, title.data(), static_cast<int>(title.size()))));
    HDC dc = GetDC(box);
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE text{};
    GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &text);
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(box, dc);
    // The icon, the title and the close button, with a margin on each side of each.
    const int margin = GetSystemMetricsForDpi(SM_CXEDGE, dpi) * 4;
    const int needed = text.cx + GetSystemMetricsForDpi(SM_CXSMICON, dpi) +
                       GetSystemMetricsForDpi(SM_CXSIZE, dpi) +
                       2 * GetSystemMetricsForDpi(SM_CXFIXEDFRAME, dpi) + 4 * margin;
    RECT frame{};
    GetWindowRect(box, &frame);
    const int wider = needed - (frame.right - frame.left);
    if (wider <= 0) {
        return;
    }
    SetWindowPos(box, nullptr, 0, 0, frame.right - frame.left + wider, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The button stays in the middle; the text, at the left, stays where it is.
    EnumChildWindows(box, &ShiftButton, wider / 2);
}

void Prepare(HWND box) {
    HWND owner = GetWindow(box, GW_OWNER);
    // The box disables its owner, and the system then drops the owner's close requests. The
    // owner stays enabled instead, and takes no mouse input while a box is open (see
    // WM_MOUSEACTIVATE and BlockedByBox), so that the user can still close the program.
    if (owner != nullptr) {
        EnableWindow(owner, TRUE);
    }
    if (const FormPeer* form = MainPeer()) {
        SendMessageW(box, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(form->Icon(true)));
        SendMessageW(box, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(form->Icon(false)));
    }
    FitTitle(box);
    // Centred on the screen, whatever the system's own habit.
    RECT frame{};
    GetWindowRect(box, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : box, MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
    const RECT& work = monitor.rcWork;
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    SetWindowPos(box, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Notes the box once it is laid out, before it is shown.
LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam) {
    const auto& call = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    Watch& watch = TheWatch();
    if (code == HC_ACTION && call.message == WM_INITDIALOG && watch.awaitingBox &&
        IsDialog(call.hwnd)) {
        watch.awaitingBox = false;
        TheSession().boxes.push_back(call.hwnd);
        Prepare(call.hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The box's own loop hands each message here before the box sees it.
LRESULT CALLBACK FilterBoxMessages(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_DIALOGBOX) {
        ApplyPendingStates();
        WakeActions();
        const auto& msg = *reinterpret_cast<const MSG*>(lParam);
        if (BlockedByBox(msg) || FilterKey(msg)) {
            return TRUE;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Hooks the thread for as long as a box is open; boxes may nest.
class BoxCall {
public:
    BoxCall() : outer_(TheSession().boxes.size()) {
        Watch& watch = TheWatch();
        if (watch.openCalls++ == 0) {
            const DWORD thread = GetCurrentThreadId();
            watch.creation = SetWindowsHookExW(WH_CALLWNDPROCRET, &WatchCreation, nullptr, thread);
            watch.filter = SetWindowsHookExW(WH_MSGFILTER, &FilterBoxMessages, nullptr, thread);
        }
        watch.awaitingBox = true;
    }
    ~BoxCall() {
        Watch& watch = TheWatch();
        watch.awaitingBox = false;
        auto& boxes = TheSession().boxes;
        boxes.resize(std::min(boxes.size(), outer_));
        if (--watch.openCalls == 0) {
            UnhookWindowsHookEx(watch.creation);
            UnhookWindowsHookEx(watch.filter);
        }
    }
    BoxCall(const BoxCall&) = delete;
    BoxCall& operator=(const BoxCall&) = delete;
    BoxCall(BoxCall&&) = delete;
    BoxCall& operator=(BoxCall&&) = delete;

private:
    std::size_t outer_;
};

}  // namespace

HWND OpenBox() {
    const auto& boxes = TheSession().boxes;
    const auto shown = std::find_if(boxes.rbegin(), boxes.rend(),
                                    [](HWND box) { return IsWindowVisible(box) != FALSE; });
    return shown != boxes.rend() ? *shown : nullptr;
}

bool BlockedByBox(const MSG& msg) {
    if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST || OpenBox() == nullptr) {
        return false;
    }
    const auto& boxes = TheSession().boxes;
    return std::find(boxes.begin(), boxes.end(), GetAncestor(msg.hwnd, GA_ROOT)) == boxes.end();
}

void CloseBoxes() {
    const auto& boxes = TheSession().boxes;
    std::for_each(boxes.rbegin(), boxes.rend(), [](HWND box) { EndDialog(box, IDOK); });
}

void Platform::ShowMessageBox(std::string_view title, std::string_view text) {
    // Once the user has closed the window, nothing opens again.
    if (TheSession().closed) {
        return;
    }
    HWND owner = nullptr;
    if (const FormPeer* form = MainPeer();
        form != nullptr && IsWindowVisible(form->Handle()) != FALSE) {
        owner = form->Handle();
    }
    const BoxCall call;
    ApplyPendingStates();
    // No icon; OK answers Enter and Esc. Owned by the main form, it stays above it; with no
    // form to own it, it holds up the program's every window.
    MessageBoxW(owner, Widen(text).c_str(), Widen(title).c_str(),
                static_cast<UINT>(MB_OK | (owner == nullptr ? MB_TASKMODAL : 0)));
}

}  // namespace toolkit::win32
