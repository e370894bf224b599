// The input seams of testing.h over the page: events handed to the elements the browser finds
// at a point, or to the focused one, as the pointer and the keyboard hand them; then handled by
// whichever loop of the program would take them from the queue, before the seam returns.

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

#include "toolkit/backend.h"
#include "toolkit/testing.h"
#include "toolkit/web/peers.h"

namespace toolkit::testing {

namespace {

constexpr int kDoubleClickMs = 500;      // Windows' default, which browsers take from the system
constexpr int kDoubleClickDistance = 4;  // pixels either way

struct LastPress {
    long long time = -1'000'000;  // the tests' own clock, which runs on by each gap
    int x = 0;
    int y = 0;
    MouseButton button = MouseButton::Left;
    int count = 0;
};

// A text of the box: its title (0), its text (1) or its buttons' captions, a line each (2).
std::string BoxText(int box, int part) {
    const int length = page_test_box_text(box, part, nullptr, 0);
    std::string text(static_cast<std::size_t>(length), '\0');
    page_test_box_text(box, part, text.data(), length);
    return text;
}

BoxView ViewOf(int box) {
    BoxView view;
    view.title = BoxText(box, 0);
    view.text = BoxText(box, 1);
    std::istringstream buttons(BoxText(box, 2));
    for (std::string caption; std::getline(buttons, caption);) {
        view.buttons.push_back(caption);
    }
    std::int32_t seen[3] = {};
    page_test_box_view(box, seen);
    view.centreOffset = seen[0];
    view.modal = seen[1] != 0;
    view.hasIcon = seen[2] != 0;
    return view;
}

std::int32_t ModifierBits(Modifiers modifiers) {
    return (modifiers.shift ? web::kShift : 0) | (modifiers.control ? web::kControl : 0) |
           (modifiers.alt ? web::kAlt : 0) | (modifiers.keypad ? web::kKeypad : 0);
}

constexpr int kKeyDown = 1;
constexpr int kKeyUp = 2;

}  // namespace

void Click(TForm& form, int x, int y, int gapMs, MouseButton button) {
    const web::FormPeer* peer = backend::PeerOf<web::FormPeer>(form);
    if (peer == nullptr) {
        return;
    }
    static LastPress last;
    const long long now = last.time + gapMs;
    const bool pairs = gapMs < kDoubleClickMs && button == last.button &&
                       std::abs(x - last.x) <= kDoubleClickDistance &&
                       std::abs(y - last.y) <= kDoubleClickDistance;
    last = {now, x, y, button, pairs ? last.count + 1 : 1};
    page_test_click(peer->Id(), x, y, button == MouseButton::Left ? 0 : 2, last.count);
    web::HandleQueued();
}

void Key(std::uintptr_t vk, Modifiers modifiers) {
    const auto code = static_cast<int>(vk);
    page_test_key(kKeyDown, code, ModifierBits(modifiers));
    web::HandleQueued();
    page_test_key(kKeyUp, code, ModifierBits(modifiers));
    web::HandleQueued();
}

void KeyDown(std::uintptr_t vk, bool repeat) {
    page_test_key(kKeyDown, static_cast<int>(vk), repeat ? web::kRepeat : 0);
    web::HandleQueued();
}

void KeyUp(std::uintptr_t vk) {
    page_test_key(kKeyUp, static_cast<int>(vk), 0);
    web::HandleQueued();
}

TButton* FocusedButton() {
    const int focused = page_focused();
    for (web::ButtonPeer* button : web::TheSession().buttons) {
        if (button->Id() == focused) {
            return &button->Owner();
        }
    }
    return nullptr;
}

bool IsActive(const TForm& form) {
    const web::FormPeer* peer = backend::PeerOf<web::FormPeer>(form);
    return peer != nullptr && page_test_form_active(peer->Id()) != 0;
}

void Activate(TForm& form) {
    const web::FormPeer* peer = backend::PeerOf<web::FormPeer>(form);
    if (peer != nullptr && !IsActive(form)) {
        page_form_focus(peer->Id());
    }
    web::HandleQueued();
}

void Minimise(TForm& /*form*/) {
    // A page in a background tab is the browser's minimised window.
    page_test_set_hidden(1);
    web::HandleQueued();
}

void Restore(TForm& /*form*/) {
    page_test_set_hidden(0);
    web::HandleQueued();
}

void Post(std::function<void()> action) {
    web::TheSession().actions.push_back(std::move(action));
}

void WhenBoxOpens(std::function<void(const BoxView& box)> action) {
    web::TheSession().whenBoxOpens = [action = std::move(action)](int box) { action(ViewOf(box)); };
}

bool BoxOpen() {
    const web::Session& session = web::TheSession();
    return std::any_of(session.boxes.begin(), session.boxes.end(), [&](int box) {
        return std::find(session.closedBoxes.begin(), session.closedBoxes.end(), box) ==
               session.closedBoxes.end();
    });
}

}  // namespace toolkit::testing
