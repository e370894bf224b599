// The message box: the system's own, watched from its creation to its end by two thread hooks.

#include <algorithm>
#include <cwchar>

#include "toolkit/backend.h"
#include "toolkit/win32/peers.h"

namespace toolkit {

namespace {

HHOOK creationHook = nullptr;
HHOOK filterHook = nullptr;
int openCalls = 0;
bool awaitingBox = false;

bool IsDialog(HWND hwnd) {
    wchar_t name[8] = {};
    return GetClassNameW(hwnd, name, 8) > 0 && std::wcscmp(name, L"#32770") == 0;
}

void Prepare(HWND box) {
    HWND owner = GetWindow(box, GW_OWNER);
    // The box disables its owner, and the system then drops the owner's close requests. The
    // owner stays enabled instead, and takes no mouse input while a box is open (see
    // WM_MOUSEACTIVATE and BlockedByBox), so that the user can still close the program.
    if (owner != nullptr) {
        EnableWindow(owner, TRUE);
    }
    if (TForm* main = Application.MainForm(); main != nullptr && main->GetPeer() != nullptr) {
        const TForm::Peer& form = *main->GetPeer();
        SendMessageW(box, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(form.Icon(true)));
        SendMessageW(box, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(form.Icon(false)));
    }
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

// Notes the box when it is first activated, laid out and about to be shown.
LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && awaitingBox) {
        auto* window = reinterpret_cast<HWND>(wParam);
        if (IsDialog(window)) {
            awaitingBox = false;
            win32::TheSession().boxes.push_back(window);
            Prepare(window);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The box's own loop hands each message here before the box sees it.
LRESULT CALLBACK FilterBoxMessages(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_DIALOGBOX) {
        win32::ApplyPendingStates();
        const auto& msg = *reinterpret_cast<const MSG*>(lParam);
        if (win32::BlockedByBox(msg) || win32::FilterKey(msg)) {
            return TRUE;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Hooks the thread for as long as a box is open; boxes may nest.
class BoxWatch {
public:
    BoxWatch() : outer_(win32::TheSession().boxes.size()) {
        if (openCalls++ == 0) {
            const DWORD thread = GetCurrentThreadId();
            creationHook = SetWindowsHookExW(WH_CBT, &WatchCreation, nullptr, thread);
            filterHook = SetWindowsHookExW(WH_MSGFILTER, &FilterBoxMessages, nullptr, thread);
        }
        awaitingBox = true;
    }
    ~BoxWatch() {
        awaitingBox = false;
        auto& boxes = win32::TheSession().boxes;
        boxes.resize(std::min(boxes.size(), outer_));
        if (--openCalls == 0) {
            UnhookWindowsHookEx(creationHook);
            UnhookWindowsHookEx(filterHook);
        }
    }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;
    BoxWatch(BoxWatch&&) = delete;
    BoxWatch& operator=(BoxWatch&&) = delete;

private:
    std::size_t outer_;
};

}  // namespace

HWND win32::OpenBox() {
    const auto& boxes = TheSession().boxes;
    const auto shown = std::find_if(boxes.rbegin(), boxes.rend(),
                                    [](HWND box) { return IsWindowVisible(box) != FALSE; });
    return shown != boxes.rend() ? *shown : nullptr;
}

bool win32::BlockedByBox(const MSG& msg) {
    if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST || OpenBox() == nullptr) {
        return false;
    }
    const auto& boxes = TheSession().boxes;
    return std::find(boxes.begin(), boxes.end(), GetAncestor(msg.hwnd, GA_ROOT)) == boxes.end();
}

void win32::CloseBoxes() {
    const auto& boxes = TheSession().boxes;
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box) {
        EndDialog(*box, IDOK);
    }
}

namespace backend {

void ShowMessageBox(std::string_view title, std::string_view text) {
    // Once the user has closed the window, nothing opens again.
    if (win32::TheSession().closed) {
        return;
    }
    HWND owner = nullptr;
    if (TForm* main = Application.MainForm(); main != nullptr && main->GetPeer() != nullptr &&
                                              IsWindowVisible(main->GetPeer()->Handle())) {
        owner = main->GetPeer()->Handle();
    }
    const BoxWatch watch;
    win32::ApplyPendingStates();
    // No icon; OK answers Enter and Esc. Owned by the main form, it stays above it; with no
    // form to own it, it holds up the program's every window.
    MessageBoxW(owner, win32::Widen(text).c_str(), win32::Widen(title).c_str(),
                static_cast<UINT>(MB_OK | (owner == nullptr ? MB_TASKMODAL : 0)));
}

}  // namespace backend

}  // namespace toolkit
