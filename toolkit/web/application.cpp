// The application over the page: the program's loop, the only place where handlers run; the
// routing of the page's input; the pause's wait.

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "toolkit/backend.h"
#include "toolkit/rules.h"
#include "toolkit/web/peers.h"

namespace toolkit::web {

Session& TheSession() {
    static Session session;
    return session;
}

namespace {

template <typename Peer>
Peer* Find(const std::vector<Peer*>& peers, int id) {
    const auto found = std::find_if(peers.begin(), peers.end(),
                                    [id](const Peer* peer) { return peer->Id() == id; });
    return found != peers.end() ? *found : nullptr;
}

ButtonPeer* FocusedButton() {
    return Find(TheSession().buttons, page_focused());
}

// What a key the hook left does to a box or the focused button.
void ActOnKey(const PageEvent& event) {
    Session& session = TheSession();
    ButtonPeer* focused = FocusedButton();
    const rules::KeyClicks::Key key{
        event.kind == EventKind::KeyDown, static_cast<std::uintptr_t>(event.a),
        (event.b & kRepeat) != 0,         (event.b & kShift) != 0,
        (event.b & kControl) != 0,        (event.b & kAlt) != 0};
    switch (session.keys.Act(key, !session.boxes.empty(), focused != nullptr ? focused->Id() : 0)) {
        case rules::KeyClicks::Action::PressBoxButton:
            session.closedBoxes.push_back(session.boxes.back());
            break;
        case rules::KeyClicks::Action::ClickFocused:
            focused->Owner().Click();
            break;
        case rules::KeyClicks::Action::None:
            break;
    }
}

void Dispatch(const PageEvent& event) {
    Session& session = TheSession();
    switch (event.kind) {
        case EventKind::KeyDown:
        case EventKind::KeyUp:
            if (!rules::PassToHook(event.kind == EventKind::KeyDown ? WM_KEYDOWN : WM_KEYUP,
                                   static_cast<std::uintptr_t>(event.a))) {
                ActOnKey(event);
            }
            break;
        case EventKind::Press:
            // Under a box the page takes no pointer input; presses queued before it opened
            // go nowhere either.
            if (session.boxes.empty()) {
                if (FormPeer* form = Find(session.forms, event.c)) {
                    form->Press(Find(session.buttons, event.target), event.a, event.b);
                }
            }
            break;
        case EventKind::Click:
            // The mouse's, a finger's, or one the browser's accessibility interface sends.
            if (ButtonPeer* button = Find(session.buttons, event.target);
                button != nullptr && rules::TakesClick(button->Owner())) {
                button->Owner().Click();
            }
            break;
        case EventKind::BoxClose:
            session.closedBoxes.push_back(event.target);
            break;
        case EventKind::Shown:
            for (FormPeer* form : std::vector(session.forms)) {
                form->PageShown();
            }
            break;
        case EventKind::None:
            break;
    }
}

}  // namespace

void HandleQueued() {
    for (const auto& action : std::exchange(TheSession().actions, {})) {
        action();
    }
    PageEvent event;
    while (page_next_event(&event) != 0) {
        Dispatch(event);
    }
}

void HandleUntil(const std::function<bool()>& done) {
    for (;;) {
        HandleQueued();
        if (done()) {
            return;
        }
        if (TheSession().actions.empty()) {
            page_wait_event();
        }
    }
}

Platform::Platform() {
    // The page's listeners, once: a next run takes them up again.
    static const bool started = [] {
        page_start();
        return true;
    }();
    static_cast<void>(started);
}

void Platform::RunLoop(TForm& /*main*/) {
    // A page is never closed by its program: the loop runs until the page goes.
    HandleUntil([] { return false; });
}

void Platform::ProcessMessages() {
    // The browser's turn first: it paints and hands its listeners the input that waits. Until
    // a form is on view there is nothing to paint nor to press, and the first shuffle runs
    // through at once.
    const auto& forms = TheSession().forms;
    if (std::any_of(forms.begin(), forms.end(),
                    [](const FormPeer* form) { return form->Visible(); })) {
        page_yield();
    }
    HandleQueued();
}

void Platform::PaintPendingChanges() {
    // The page paints what changed at its next frame by itself; the pause waits for it.
}

void Platform::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    const std::chrono::duration<double, std::milli> left =
        deadline - std::chrono::steady_clock::now();
    page_wait_frame(page_now() + left.count());
}

}  // namespace toolkit::web

namespace toolkit {

std::unique_ptr<backend::Platform> backend::Open() {
    return std::make_unique<web::Platform>();
}

}  // namespace toolkit
