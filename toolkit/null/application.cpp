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

// What a key the hook left does to a box or the focused button.
void ActOnKey(bool press, std::uintptr_t vk, bool repeat) {
    null::Session& session = null::TheSession();
    null::ButtonPeer* focused = session.focused;
    const rules::KeyClicks::Key key{press, vk, repeat, session.shift, session.control, session.alt};
    switch (session.keys.Act(key, !session.boxes.empty(), focused != nullptr ? focused->Id() : 0)) {
        case rules::KeyClicks::Action::PressBoxButton:
            session.boxes.back()->closed = true;
            break;
        case rules::KeyClicks::Action::ClickFocused:
            focused->Owner().Click();
            break;
        case rules::KeyClicks::Action::None:
            break;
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
