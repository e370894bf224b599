// The application over Win32: the message loop, the key hook and the pause's painting.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "toolkit/backend.h"
#include "toolkit/rules.h"
#include "toolkit/win32/peers.h"
#include "toolkit/win32/system_dlls.h"

// clang-format off
#include <timeapi.h>
// clang-format on

namespace toolkit::win32 {

Session& TheSession() {
    static Session session;
    return session;
}

bool FilterKey(const MSG& msg) {
    // Keys pressed with Alt held, and F10, come as the system's keys; the hook sees them as
    // the keys they are.
    const bool press = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool release = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    if (!press && !release) {
        return false;
    }
    // The macros of windows.h have toolkit.h's values.
    return rules::PassToHook(press ? WM_KEYDOWN : WM_KEYUP, msg.wParam);
}

void Dispatch(MSG& msg) {
    if (FilterKey(msg)) {
        return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

namespace {

constexpr UINT kRunActions = WM_APP + 1;

LRESULT CALLBACK ActionWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRunActions) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    Session& session = TheSession();
    session.actionsWoken = false;
    for (const auto& action : std::exchange(session.actions, {})) {
        action();
    }
    return 0;
}

// A window of no appearance that runs the posted actions: every loop dispatches its
// messages, a box's too.
HWND ActionWindow() {
    static const HWND window = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &ActionWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"toolkit.Actions";
        RegisterClassExW(&windowClass);
        return CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, windowClass.hInstance, nullptr);
    }();
    return window;
}

// The system timer's period, set through winmm's functions; both or neither, so that a period
// lowered is raised again.
struct TimerPeriod {
    decltype(&timeBeginPeriod) begin =
        SystemFunction<decltype(&timeBeginPeriod)>(L"winmm.dll", "timeBeginPeriod");
    decltype(&timeEndPeriod) end =
        SystemFunction<decltype(&timeEndPeriod)>(L"winmm.dll", "timeEndPeriod");
};

const TimerPeriod& Timer() {
    static const TimerPeriod timer;
    return timer;
}

}  // namespace

void WakeActions() {
    Session& session = TheSession();
    if (!session.actions.empty() && !session.actionsWoken) {
        session.actionsWoken = PostMessageW(ActionWindow(), kRunActions, 0, 0) != FALSE;
    }
}

Platform::Platform() {
    // First, before any window: from here on no DLL is looked for in the program's folder.
    LoadDllsFromSystemOnly();
    // Windows always has a desktop for a program a user starts; Wine has none without an X
    // display, and opens no window.
    HWND trial = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (trial == nullptr) {
        const std::string line =
            std::string(TOOLKIT_PROGRAM_NAME) + ": no display to open a window on\n";
        std::fputs(line.c_str(), stderr);
        std::exit(1);  // NOLINT(concurrency-mt-unsafe): start-up, one thread
    }
    DestroyWindow(trial);
    // The manifest names comctl32's version 6, which the loader takes from WinSxS before any
    // search.
    const auto initCommonControls =
        SystemFunction<decltype(&InitCommonControlsEx)>(L"comctl32.dll", "InitCommonControlsEx");
    if (initCommonControls != nullptr) {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        initCommonControls(&controls);
    }
    // A pause lasts one 64 Hz tick, timed by the program; Windows' own timer, left at its
    // default period of that same tick, would wake it a tick late, and a slide would take
    // twice as long.
    const TimerPeriod& timer = Timer();
    finerTimer_ =
        timer.begin != nullptr && timer.end != nullptr && timer.begin(1) == TIMERR_NOERROR;
}

Platform::~Platform() {
    if (finerTimer_) {
        Timer().end(1);
    }
}

void Platform::RunLoop(TForm& /*main*/) {
    Session& session = TheSession();
    MSG msg;
    while (!session.closed) {
        ApplyPendingStates();
        WakeActions();
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            break;
        }
        Dispatch(msg);
    }
    // A next run starts afresh.
    session.closed = false;
}

void Platform::OutliveMain() {
    // The timer's period goes back with the ending process, whatever the toolkit's statics.
    finerTimer_ = false;
}

void Platform::ProcessMessages() {
    // Everything waiting but the painting, which the screen shows once per tick at most: a
    // shuffle calls this after each of its moves.
    const UINT what =
        PaintDue() ? PM_REMOVE : PM_REMOVE | PM_QS_INPUT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
    WakeActions();
    MSG msg;
    for (;;) {
        ApplyPendingStates();
        if (PeekMessageW(&msg, nullptr, 0, 0, what) == FALSE) {
            break;
        }
        if (msg.message == WM_QUIT) {
            TheSession().closed = true;
            break;
        }
        Dispatch(msg);
    }
}

bool PaintDue() {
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

void Platform::PaintPendingChanges() {
    ApplyPendingStates();
    // This paint is the tick's: the next ProcessMessages does not paint again within it.
    static_cast<void>(PaintDue());
    EnumThreadWindows(GetCurrentThreadId(), &PaintWindow, 0);
    GdiFlush();
}

void Platform::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    // A wait on no handle and no input: it handles nothing, yet it is the thread idling, which
    // is when Wine puts the window's drawing on the X screen. Sleep is not, to Wine.
    // Whole milliseconds, which the finer timer keeps to; the last fraction of one waits
    // with a timeout of 0, so that the pause ends on time rather than a millisecond late.
    for (auto now = std::chrono::steady_clock::now(); now < deadline;
         now = std::chrono::steady_clock::now()) {
        const auto left = std::chrono::floor<std::chrono::milliseconds>(deadline - now);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), 0);
    }
}

}  // namespace toolkit::win32

namespace toolkit {

std::unique_ptr<backend::Platform> backend::Open() {
    return std::make_unique<win32::Platform>();
}

}  // namespace toolkit
