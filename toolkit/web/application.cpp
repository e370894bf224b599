// The application over the page: the program's loop, the only place where handlers run; the
// routing of the page's input; the pause's wait.

#include <algorithm>
#include <chrono>
#include <utility>

#include "toolkit/backend.h"
#include "toolkit/rules.h"
#include "toolkit/testing.h"
#include "toolkit/web/peers.h"

namespace toolkit {

web::Session& web::TheSession() {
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

TButton::Peer* FocusedButton() {
    return Find(web::TheSession().buttons, page_focused());
}

// The button Space was pressed on, which clicks when the key is released on it.
int& SpacePressedOn() {
    static int button = 0;
    return button;
}

// What a key the hook left does: Enter, Esc and Space press a box's OK; Enter without Shift,
// Ctrl or Alt clicks the focused button, and Space does when it is released on it.
void ActOnKey(const web::PageEvent& event) {
    web::Session& session = web::TheSession();
    const bool press = event.kind == web::EventKind::KeyDown;
    const auto vk = static_cast<std::uintptr_t>(event.a);
    if (!session.boxes.empty()) {
        if (press && rules::PressesBoxButton(vk, (event.b & web::kControl) != 0,
                                             (event.b & web::kAlt) != 0)) {
            session.closedBoxes.push_back(session.boxes.back());
        }
        return;
    }
    TButton::Peer* focused = FocusedButton();
    if (vk == VK_SPACE) {
        if (press && (event.b & web::kRepeat) == 0) {
            SpacePressedOn() = focused != nullptr ? focused->Id() : 0;
        } else if (!press && focused != nullptr &&
                   std::exchange(SpacePressedOn(), 0) == focused->Id()) {
            focused->Owner().Click();
        }
        return;
    }
    if (press && focused != nullptr &&
        rules::EnterClicks(vk, (event.b & web::kShift) != 0, (event.b & web::kControl) != 0,
                           (event.b & web::kAlt) != 0)) {
        focused->Owner().Click();
    }
}

void Dispatch(const web::PageEvent& event) {
    web::Session& session = web::TheSession();
    switch (event.kind) {
        case web::EventKind::KeyDown:
        case web::EventKind::KeyUp:
            if (!rules::PassToHook(event.kind == web::EventKind::KeyDown ? WM_KEYDOWN : WM_KEYUP,
                                   static_cast<std::uintptr_t>(event.a))) {
                ActOnKey(event);
            }
            break;
        case web::EventKind::Press:
            // Under a box the page takes no pointer input; presses queued before it opened
            // go nowhere either.
            if (session.boxes.empty()) {
                if (TForm::Peer* form = Find(session.forms, event.c)) {
                    form->Press(Find(session.buttons, event.target), event.a, event.b);
                }
            }
            break;
        case web::EventKind::Click:
            if (TButton::Peer* button = Find(session.buttons, event.target);
                button != nullptr && session.boxes.empty() && button->Owner().Enabled()) {
                button->Owner().Click();
            }
            break;
        case web::EventKind::BoxClose:
            session.closedBoxes.push_back(event.target);
            break;
        case web::EventKind::Shown:
            for (TForm::Peer* form : std::vector(session.forms)) {
                form->PageShown();
            }
            break;
        case web::EventKind::None:
            break;
    }
}

}  // namespace

void web::HandleQueued() {
    for (const auto& action : std::exchange(TheSession().actions, {})) {
        action();
    }
    PageEvent event;
    while (page_next_event(&event) != 0) {
        Dispatch(event);
    }
}

void web::HandleUntil(const std::function<bool()>& done) {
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

TApplication::TApplication() = default;

TApplication::~TApplication() {
    // The page goes with its program: nothing to release after main.
    for (auto& form : forms_) {
        static_cast<void>(form.release());
    }
}

void TApplication::Initialize() {
    if (peer_) {
        return;
    }
    peer_ = std::make_unique<Peer>();
    page_start();
}

void TApplication::Run() {
    TForm* main = MainForm();
    if (main == nullptr || main->GetPeer() == nullptr) {
        ReleaseForms();
        return;
    }
    main->ShowAndActivate();
    // A page is never closed by its program: the loop runs until the page goes.
    web::HandleUntil([] { return false; });
}

void TApplication::ProcessMessages() {
    // The browser's turn first: it paints and hands its listeners the input that waits. Until
    // a form is on view there is nothing to paint nor to press, and the first shuffle runs
    // through at once.
    const auto& forms = web::TheSession().forms;
    if (std::any_of(forms.begin(), forms.end(),
                    [](const TForm::Peer* form) { return form->Visible(); })) {
        page_yield();
    }
    web::HandleQueued();
}

namespace backend {

void PaintPendingChanges() {
    // The page paints what changed at its next frame by itself; the pause waits for it.
}

void WaitUntil(std::chrono::steady_clock::time_point deadline) {
    const std::chrono::duration<double, std::milli> left =
        deadline - std::chrono::steady_clock::now();
    page_wait_frame(page_now() + left.count());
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
