// Forms and buttons as records: where they are, whether they are on view, which has the focus.

#include <algorithm>
#include <cstdlib>

#include "toolkit/accessible_grid.h"
#include "toolkit/backend.h"
#include "toolkit/null/peers.h"

namespace toolkit {

namespace {

template <typename Peer>
void Forget(std::vector<Peer*>& peers, const Peer* peer) {
    peers.erase(std::remove(peers.begin(), peers.end(), peer), peers.end());
}

}  // namespace

TForm::TForm() = default;

TForm::~TForm() {
    controls_.clear();
    peer_.reset();
}

void TForm::CreateWindowHandle() {
    peer_ = std::make_unique<Peer>(*this);
    for (TButton* button : InFocusOrder()) {
        button->peer_ = std::make_unique<TButton::Peer>(*button, *peer_);
    }
}

TForm::Peer::Peer(TForm& owner) : owner_(owner) {
    null::TheSession().forms.push_back(this);
}

TForm::Peer::~Peer() {
    null::Session& session = null::TheSession();
    Forget(session.forms, this);
    if (session.active == this) {
        session.active = nullptr;
    }
}

void TForm::Peer::ShowAndActivate() {
    shown_ = true;
    if (!minimised_) {
        null::TheSession().active = this;
        owner_.ActivateOnce();
    }
}

void TForm::Peer::Minimise() {
    minimised_ = true;
    null::Session& session = null::TheSession();
    if (session.active == this) {
        session.active = nullptr;
    }
}

void TForm::Peer::Restore() {
    minimised_ = false;
    if (shown_) {
        null::TheSession().active = this;
        owner_.ActivateOnce();
    }
}

void TForm::Peer::Click(int x, int y, int gapMs, bool left) {
    null::Session& session = null::TheSession();
    // Under a box the program's windows take no mouse input.
    if (!session.boxes.empty() || !shown_ || minimised_) {
        return;
    }
    session.active = this;
    // Windows' pairing: within 500 ms and a 4-pixel square of the press before.
    sincePressMs_ += gapMs;
    const bool paired =
        sincePressMs_ <= 500 && std::abs(x - pressX_) <= 2 && std::abs(y - pressY_) <= 2;
    pressX_ = x;
    pressY_ = y;
    sincePressMs_ = 0;
    const auto under = std::find_if(
        session.buttons.begin(), session.buttons.end(),
        [&](const TButton::Peer* b) { return &b->Form() == this && b->Contains(x, y); });
    const bool onButton = under != session.buttons.end();
    if (presses_.Press(left && !onButton, paired)) {
        owner_.DblClick();
    } else if (onButton && left && (*under)->Owner().Enabled()) {
        session.focused = *under;
        (*under)->Owner().Click();
    }
}

TButton::TButton(TForm& owner) : owner_(owner) {}

TButton::~TButton() = default;

TButton::Peer::Peer(TButton& owner, TForm::Peer& form) : owner_(owner), form_(form) {
    null::TheSession().buttons.push_back(this);
}

TButton::Peer::~Peer() {
    null::Session& session = null::TheSession();
    Forget(session.buttons, this);
    if (session.focused == this) {
        session.focused = nullptr;
    }
    if (session.spacePressedOn == this) {
        session.spacePressedOn = nullptr;
    }
}

bool TButton::Peer::Contains(int x, int y) const {
    return x >= owner_.Left() && x < owner_.Left() + owner_.Width && y >= owner_.Top() &&
           y < owner_.Top() + owner_.Height;
}

namespace backend {

void Move(TButton::Peer& /*button*/) {}

void Enable(TButton::Peer& button, bool enabled) {
    null::Session& session = null::TheSession();
    if (!enabled && session.focused == &button) {
        session.focused = nullptr;
    }
}

void Focus(TButton::Peer& button) {
    if (button.Owner().Enabled()) {
        null::TheSession().focused = &button;
    }
}

void MoveFrame(TForm::Peer& /*form*/) {}

void ShowIcon(TForm::Peer& /*form*/) {}

void ShowAndActivate(TForm::Peer& form) {
    form.ShowAndActivate();
}

// No assistive technology to tell.
void ShowGrid(TForm::Peer& /*form*/) {}

}  // namespace backend

}  // namespace toolkit
