// The input seams of testing.h over Win32: input handed to the system as a keyboard and a
// mouse hand it (SendInput), then handled by whichever loop of the program would take it from
// the queue, before the seam returns.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/testing.h"
#include "toolkit/win32/peers.h"

namespace toolkit::testing {

namespace {

// The input a seam waits for: its last message, known by its kind, key and time stamp.
struct Awaited {
    UINT message = 0;
    UINT systemMessage = 0;  // the same with Alt held, for keys
    WPARAM wParam = 0;
    DWORD time = 0;
    bool taken = false;
};

Awaited& TheAwaited() {
    static Awaited awaited;
    return awaited;
}

// Every message taken from the queue, by any loop of the program, passes here first.
LRESULT CALLBACK NoteTaken(int code, WPARAM wParam, LPARAM lParam) {
    Awaited& awaited = TheAwaited();
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const auto& msg = *reinterpret_cast<const MSG*>(lParam);
        if ((msg.message == awaited.message || msg.message == awaited.systemMessage) &&
            msg.time == awaited.time && (awaited.wParam == 0 || msg.wParam == awaited.wParam)) {
            awaited.taken = true;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The time stamps of the input sent: a clock of the tests' own, which runs on by each gap.
DWORD Clock(int gapMs) {
    static DWORD clock = GetTickCount();
    clock += static_cast<DWORD>(gapMs);
    return clock;
}

// Handles one message as the loop running now would: a box's, while one is open, or the
// program's own.
void Step(MSG& msg) {
    if (HWND box = win32::OpenBox()) {
        // As the box's loop does; the box hands the message to the thread's filter first.
        if (IsDialogMessageW(box, &msg) != FALSE) {
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        return;
    }
    win32::Dispatch(msg);
}

void HandleWaiting() {
    win32::WakeActions();
    MSG msg;
    for (;;) {
        win32::ApplyPendingStates();
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) == FALSE) {
            break;
        }
        if (msg.message != WM_QUIT) {
            Step(msg);
        }
    }
}

// Sends the input and handles messages until its last one has been taken from the queue and
// handled, and then whatever else it left waiting.
void SendAndHandle(std::vector<INPUT> inputs, UINT message, UINT systemMessage, WPARAM wParam) {
    static const HHOOK hook =
        SetWindowsHookExW(WH_GETMESSAGE, &NoteTaken, nullptr, GetCurrentThreadId());
    static_cast<void>(hook);
    const DWORD time =
        inputs.back().type == INPUT_MOUSE ? inputs.back().mi.time : inputs.back().ki.time;
    Awaited& awaited = TheAwaited();
    awaited = {message, systemMessage, wParam, time, false};
    win32::ApplyPendingStates();
    win32::WakeActions();
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while (!awaited.taken && GetTickCount64() < deadline) {
        MSG msg;
        win32::ApplyPendingStates();
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            if (msg.message != WM_QUIT) {
                Step(msg);
            }
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    HandleWaiting();
}

INPUT KeyInput(std::uintptr_t vk, bool release, bool extended, DWORD time) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(vk);
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (release ? KEYEVENTF_KEYUP : 0U) | (extended ? KEYEVENTF_EXTENDEDKEY : 0U);
    input.ki.time = time;
    return input;
}

// The keys of the navigation block are extended keys; their twins on the keypad are not.
bool IsExtended(std::uintptr_t vk, bool keypad) {
    switch (vk) {
        case VK_RETURN:
            return keypad;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_INSERT:
        case VK_DELETE:
            return !keypad;
        default:
            return false;
    }
}

HWND WindowOf(const TForm& form) {
    const win32::FormPeer* peer = backend::PeerOf<win32::FormPeer>(form);
    return peer != nullptr ? peer->Handle() : nullptr;
}

std::wstring TextOf(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    return {name, static_cast<std::size_t>(GetClassNameW(hwnd, name, 64))};
}

BOOL CALLBACK ReadBoxControl(HWND control, LPARAM data) {
    auto& view = *reinterpret_cast<BoxView*>(data);
    if (IsWindowVisible(control) == FALSE) {
        return TRUE;
    }
    const std::wstring kind = ClassOf(control);
    if (CompareStringOrdinal(kind.c_str(), -1, L"Static", -1, TRUE) == CSTR_EQUAL) {
        if ((GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            view.hasIcon = view.hasIcon || SendMessageW(control, STM_GETICON, 0, 0) != 0;
        } else if (const std::wstring text = TextOf(control); !text.empty()) {
            view.text = win32::Narrow(text);
        }
    } else if (CompareStringOrdinal(kind.c_str(), -1, L"Button", -1, TRUE) == CSTR_EQUAL) {
        std::wstring caption = TextOf(control);
        std::erase(caption, L'&');
        view.buttons.push_back(win32::Narrow(caption));
        view.hasIcon = view.hasIcon || SendMessageW(control, BM_GETIMAGE, IMAGE_ICON, 0) != 0 ||
                       SendMessageW(control, BM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
    }
    return TRUE;
}

// Whether a press on the window would reach it: not while it is disabled, nor while it eats
// the presses that would activate it.
BOOL CALLBACK CheckBlocked(HWND window, LPARAM data) {
    auto& modal = *reinterpret_cast<bool*>(data);
    const auto& boxes = win32::TheSession().boxes;
    if (IsWindowVisible(window) == FALSE ||
        std::find(boxes.begin(), boxes.end(), window) != boxes.end()) {
        return TRUE;
    }
    const LRESULT answer = SendMessageW(window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(window),
                                        MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    if (IsWindowEnabled(window) != FALSE && answer != MA_NOACTIVATEANDEAT) {
        modal = false;
    }
    return TRUE;
}

BoxView ViewOf(HWND box) {
    BoxView view;
    view.title = win32::Narrow(TextOf(box));
    EnumChildWindows(box, &ReadBoxControl, reinterpret_cast<LPARAM>(&view));
    view.modal = true;
    EnumThreadWindows(GetCurrentThreadId(), &CheckBlocked, reinterpret_cast<LPARAM>(&view.modal));
    RECT frame{};
    GetWindowRect(box, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    // Twice the centres, to stay in whole pixels.
    const LONG dx = (frame.left + frame.right) - (work.left + work.right);
    const LONG dy = (frame.top + frame.bottom) - (work.top + work.bottom);
    view.centreOffset = static_cast<int>((std::abs(dx) + std::abs(dy)) / 2);
    return view;
}

// What waits for the next box, and the timer that looks for it.
struct BoxWait {
    std::function<void(const BoxView&)> action;
    UINT_PTR timer = 0;
};

BoxWait& TheBoxWait() {
    static BoxWait wait;
    return wait;
}

// Polled from the loop that runs: once a box is on the screen, this runs in the box's loop.
void CALLBACK PollForBox(HWND /*unused*/, UINT /*unused*/, UINT_PTR /*unused*/, DWORD /*unused*/) {
    HWND box = win32::OpenBox();
    if (box == nullptr) {
        return;
    }
    BoxWait& wait = TheBoxWait();
    KillTimer(nullptr, std::exchange(wait.timer, 0));
    const auto action = std::exchange(wait.action, nullptr);
    if (action) {
        action(ViewOf(box));
    }
}

}  // namespace

void Click(TForm& form, int x, int y, int gapMs, MouseButton button) {
    HWND window = WindowOf(form);
    const win32::FormPeer& peer = *backend::PeerOf<win32::FormPeer>(form);
    POINT at{peer.Scale(x), peer.Scale(y)};
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    const DWORD time = Clock(gapMs);
    const bool left = button == MouseButton::Left;
    std::vector<INPUT> inputs(2);
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.time = time;
    }
    inputs[0].mi.dwFlags = left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN;
    inputs[1].mi.dwFlags = left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP;
    SendAndHandle(std::move(inputs), left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, 0);
}

void Key(std::uintptr_t vk, Modifiers modifiers) {
    std::vector<std::uintptr_t> held;
    if (modifiers.shift) {
        held.push_back(VK_SHIFT);
    }
    if (modifiers.control) {
        held.push_back(VK_CONTROL);
    }
    if (modifiers.alt) {
        held.push_back(VK_MENU);
    }
    std::vector<INPUT> inputs;
    inputs.reserve(2 * held.size() + 2);
    for (const std::uintptr_t modifier : held) {
        inputs.push_back(KeyInput(modifier, false, false, Clock(1)));
    }
    const bool extended = IsExtended(vk, modifiers.keypad);
    inputs.push_back(KeyInput(vk, false, extended, Clock(1)));
    inputs.push_back(KeyInput(vk, true, extended, Clock(1)));
    std::for_each(held.rbegin(), held.rend(), [&](std::uintptr_t modifier) {
        inputs.push_back(KeyInput(modifier, true, false, Clock(1)));
    });
    const WPARAM last = inputs.back().ki.wVk;
    SendAndHandle(std::move(inputs), WM_KEYUP, WM_SYSKEYUP, last);
}

void KeyDown(std::uintptr_t vk, bool repeat) {
    // A key already down repeats when it is pressed again, as a held key does.
    static_cast<void>(repeat);
    SendAndHandle({KeyInput(vk, false, IsExtended(vk, false), Clock(1))}, WM_KEYDOWN, WM_SYSKEYDOWN,
                  vk);
}

void KeyUp(std::uintptr_t vk) {
    SendAndHandle({KeyInput(vk, true, IsExtended(vk, false), Clock(1))}, WM_KEYUP, WM_SYSKEYUP, vk);
}

TButton* FocusedButton() {
    win32::ButtonPeer* peer = win32::ButtonPeer::Of(GetFocus());
    return peer != nullptr ? &peer->Owner() : nullptr;
}

bool IsActive(const TForm& form) {
    HWND window = WindowOf(form);
    return window != nullptr && GetActiveWindow() == window;
}

void Activate(TForm& form) {
    HWND window = WindowOf(form);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while (GetActiveWindow() != window && GetTickCount64() < deadline) {
        HandleWaiting();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    HandleWaiting();
}

void Minimise(TForm& form) {
    ShowWindow(WindowOf(form), SW_MINIMIZE);
    HandleWaiting();
}

void Restore(TForm& form) {
    ShowWindow(WindowOf(form), SW_RESTORE);
    HandleWaiting();
}

void Post(std::function<void()> action) {
    win32::TheSession().actions.push_back(std::move(action));
}

bool BoxOpen() {
    return win32::OpenBox() != nullptr;
}

void WhenBoxOpens(std::function<void(const BoxView& box)> action) {
    BoxWait& wait = TheBoxWait();
    wait.action = std::move(action);
    if (wait.timer == 0) {
        wait.timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &PollForBox);
    }
}

}  // namespace toolkit::testing
