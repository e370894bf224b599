// The tests' input, delivered at once as a window system would deliver it.

#include <utility>

#include "toolkit/backend.h"
#include "toolkit/null/peers.h"
#include "toolkit/testing.h"

namespace toolkit::testing {

void Click(TForm& form, int x, int y, int gapMs, MouseButton button) {
    if (null::FormPeer* peer = backend::PeerOf<null::FormPeer>(form)) {
        peer->Click(x, y, gapMs, button == MouseButton::Left);
    }
}

void Key(std::uintptr_t vk, Modifiers modifiers) {
    null::Session& session = null::TheSession();
    session.shift = modifiers.shift;
    session.control = modifiers.control;
    session.alt = modifiers.alt;
    null::DeliverKey(true, vk, false);
    null::DeliverKey(false, vk, false);
    session.shift = session.control = session.alt = false;
}

void KeyDown(std::uintptr_t vk, bool repeat) {
    null::DeliverKey(true, vk, repeat);
}

void KeyUp(std::uintptr_t vk) {
    null::DeliverKey(false, vk, false);
}

TButton* FocusedButton() {
    const null::ButtonPeer* focused = null::TheSession().focused;
    return focused != nullptr ? &focused->Owner() : nullptr;
}

bool IsActive(const TForm& form) {
    const null::FormPeer* active = null::TheSession().active;
    return active != nullptr && active == form.GetPeer() && !active->Minimised();
}

void Activate(TForm& form) {
    if (null::FormPeer* peer = backend::PeerOf<null::FormPeer>(form);
        peer != nullptr && !peer->Minimised()) {
        null::TheSession().active = peer;
    }
}

void Minimise(TForm& form) {
    if (null::FormPeer* peer = backend::PeerOf<null::FormPeer>(form)) {
        peer->Minimise();
    }
}

void Restore(TForm& form) {
    if (null::FormPeer* peer = backend::PeerOf<null::FormPeer>(form)) {
        peer->Restore();
    }
}

void Post(std::function<void()> action) {
    null::TheSession().actions.push_back(std::move(action));
}

void WhenBoxOpens(std::function<void(const BoxView& box)> action) {
    null::TheSession().whenBoxOpens = [action = std::move(action)](const null::Box& box) {
        action(BoxView{box.title, box.text, {"OK"}, false, true, 0});
    };
}

bool BoxOpen() {
    return !null::TheSession().boxes.empty();
}

}  // namespace toolkit::testing
