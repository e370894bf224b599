// The application over Win32: the message loop, the key hook and the pause's painting.

#include <chrono>
#include <cstdint>

#include "toolkit/backend.h"
#include "toolkit/testing.h"
#include "toolkit/win32/peers.h"

// clang-format off
#include <timeapi.h>
// clang-format on

namespace toolkit {

win32::Session& win32::TheSession() {
    static Session session;
    return session;
}

bool win32::FilterKey(const MSG& msg) {
    // Keys pressed with Alt held, and F10, come as the system's keys; the hook sees them as
    // the keys they are.
    const bool press = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool release = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    if ((!press && !release) || !Application.OnMessage) {
        return false;
    }
    Session& session = TheSession();
    const bool repeat = (msg.lParam & (LPARAM{1} << 30)) != 0;
    if (press && msg.wParam == VK_MENU && !repeat) {
        session.swallowedUnderAlt = false;
    }
    // The macros of windows.h have toolkit.h's values.
    TMsg key{static_cast<std::uint32_t>(press ? WM_KEYDOWN : WM_KEYUP), msg.wParam};
    bool handled = false;
    // Copied, so that a hook that replaces itself is not destroyed while it runs.
    const auto onMessage = Application.OnMessage;
    onMessage(key, handled);
    if (handled && GetKeyState(VK_MENU) < 0) {
        session.swallowedUnderAlt = true;
    }
    return handled;
}

void win32::Dispatch(MSG& msg) {
    if (FilterKey(msg)) {
        return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

TApplication::TApplication() = default;

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    if (peer_) {
        return;
    }
    peer_ = std::make_unique<Peer>();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // A pause lasts one 64 Hz tick, timed by the program; Windows' own timer, left at its
    // default period of that same tick, would wake it a tick late, and a slide would take
    // twice as long.
    peer_->finerTimer = timeBeginPeriod(1) == TIMERR_NOERROR;
}

void TApplication::Run() {
    win32::Session& session = win32::TheSession();
    TForm* main = MainForm();
    if (main != nullptr && main->GetPeer() != nullptr) {
        main->ShowAndActivate();
        // The first shuffle runs before the loop; a window closed during it leaves no loop to
        // run.
        MSG msg;
        while (!session.closed) {
            win32::ApplyPendingStates();
            if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
                break;
            }
            win32::Dispatch(msg);
        }
    }
    ReleaseForms();
    session = {};
    if (peer_) {
        if (peer_->finerTimer) {
            timeEndPeriod(1);
        }
        peer_.reset();
    }
}

void TApplication::ProcessMessages() {
    // Everything waiting but the painting, which the screen shows once per tick at most: a
    // shuffle calls this after each of its moves.
    const UINT what = win32::PaintDue()
                          ? PM_REMOVE
                          : PM_REMOVE | PM_QS_INPUT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
    MSG msg;
    for (;;) {
        win32::ApplyPendingStates();
        if (PeekMessageW(&msg, nullptr, 0, 0, what) == FALSE) {
            break;
        }
        if (msg.message == WM_QUIT) {
            win32::TheSession().closed = true;
            break;
        }
        win32::Dispatch(msg);
    }
}

bool win32::PaintDue() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last;
    const Clock::time_point now = Clock::now();
    if (now - last < std::chrono::duration<double, std::milli>(kPauseMilliseconds)) {
        return false;
    }
    last = now;
    return true;
}

namespace {

BOOL CALLBACK PaintWindow(HWND hwnd, LPARAM /*unused*/) {
    if (IsWindowVisible(hwnd) != FALSE) {
        RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    return TRUE;
}

}  // namespace

namespace backend {

void PaintPendingChanges() {
    win32::ApplyPendingStates();
    static_cast<void>(win32::PaintDue());
    EnumThreadWindows(GetCurrentThreadId(), &PaintWindow, 0);
    GdiFlush();
}

}  // namespace backend

namespace testing {

void ShowMainForm() {
    if (TForm* main = Application.MainForm()) {
        main->ShowAndActivate();
    }
}

}  // namespace testing

}  // namespace toolkit
