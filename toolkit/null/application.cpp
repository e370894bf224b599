// The application with no window system: its loop runs what the tests post, and keys go where
// a window system would send them.

#include <memory>
#include <thread>
#include <utility>

#include "toolkit/backend.h"
#include "toolkit/null/peers.h"
#include "toolkit/rules.h"

namespace toolkit {

null::Session& null::TheSession() {
    static Session session;
    return session;
}

namespace {

// What a key the hook left does: Enter, Esc and Space press a box's OK; Enter without Shift,
// Ctrl or Alt clicks the focused button, and Space does when it is released on it.
void ActOnKey(bool press, std::uintptr_t vk, bool repeat) {
    null::Session& session = null::TheSession();
    if (!session.boxes.empty()) {
        if (press && rules::PressesBoxButton(vk, session.control, session.alt)) {
            session.boxes.back()->closed = true;
        }
        return;
    }
    null::ButtonPeer* focused = session.focused;
    if (vk == VK_SPACE) {
        if (press && !repeat) {
            session.spacePressedOn = focused;
        } else if (!press && focused != nullptr &&
                   std::exchange(session.spacePressedOn, nullptr) == focused) {
            focused->Owner().Click();
        }
        return;
    }
    if (press && focused != nullptr &&
        rules::EnterClicks(vk, session.shift, session.control, session.alt)) {
        focused->Owner().Click();
    }
}

}  // namespace

void null::DeliverKey(bool press, std::uintptr_t vk, bool repeat) {
    if (!rules::PassToHook(press ? WM_KEYDOWN : WM_KEYUP, vk)) {
        ActOnKey(press, vk, repeat);
    }
}

bool null::RunPosted() {
    const auto actions = std::exchange(TheSession().actions, {});
    for (const auto& action : actions) {
        action();
    }
    return !actions.empty();
}

std::unique_ptr<backend::Platform> backend::Open() {
    return std::make_unique<null::Platform>();
}

void null::Platform::RunLoop(TForm& /*main*/) {
    // Nothing but what was posted can ever arrive: the run ends when that is done.
    while (RunPosted()) {
    }
}

void null::Platform::ProcessMessages() {
    RunPosted();
}

void null::Platform::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::this_thread::sleep_until(deadline);
}

}  // namespace toolkit
