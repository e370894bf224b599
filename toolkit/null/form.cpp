// Forms and buttons as records: where they are, whether they are on view, which has the focus.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "toolkit/null/peers.h"

namespace toolkit::null {

// The session holds plain pointers to the peers, so each one enters itself here and the destructor
// must take it out again.
FormPeer::FormPeer(TForm& owner) : owner_(owner) {
    TheSession().forms.push_back(this);
}

FormPeer::~FormPeer() {
    Session& session = TheSession();
    std::erase(session.forms, this);
    if (session.active == this) {
        session.active = nullptr;
    }
}

std::unique_ptr<backend::ButtonPeer> FormPeer::MakeButton(TButton& button) {
    return std::make_unique<ButtonPeer>(button, *this);
}

void FormPeer::Show() {
    shown_ = true;
    if (!minimised_) {
        TheSession().active = this;
    }
    // Passing the minimised state on lets the form put off its activation until Restore.
    Shown(owner_, minimised_);
}

void FormPeer::Minimise() {
    minimised_ = true;
    Session& session = TheSession();
    if (session.active == this) {
        session.active = nullptr;
    }
}

void FormPeer::Restore() {
    minimised_ = false;
    // Before Show, a restore only clears the flag; the later Show then activates the form
    // directly.
    if (shown_) {
        TheSession().active = this;
        Restored(owner_);
    }
}

void FormPeer::Click(int x, int y, int gapMs, bool left) {
    Session& session = TheSession();
    // Under a box the program's windows take no mouse input.
    if (!session.boxes.empty() || !shown_ || minimised_) {
        return;
    }
    session.active = this;
    // Windows' pairing: within 500 ms and a 4-pixel square of the press before.
    sincePressMs_ += gapMs;
    // After a press at (10, 10), one at (12, 8) 500 ms later is paired; one at (13, 10), or after
    // 501 ms, is not.
    const bool paired =
        sincePressMs_ <= 500 && std::abs(x - pressX_) <= 2 && std::abs(y - pressY_) <= 2;
    // Recorded for right presses and presses on buttons too, so the next click is measured from
    // this one whatever it hit.
    pressX_ = x;
    pressY_ = y;
    sincePressMs_ = 0;
    const auto under =
        std::find_if(session.buttons.begin(), session.buttons.end(),
                     [&](const ButtonPeer* b) { return &b->Form() == this && b->Contains(x, y); });
    const bool onButton = under != session.buttons.end();
    // Press is told of every click that gets this far, with false for one that is not a left press
    // on the form itself. A click on a button therefore reaches the pairing before the button is
    // considered.
    if (presses_.Press(left && !onButton, paired)) {
        owner_.DblClick();
    } else if (onButton && left && rules::TakesClick((*under)->Owner())) {
        // The focus moves before Click, so the handler already finds its button focused.
        session.focused = *under;
        (*under)->Owner().Click();
    }
}

ButtonPeer::ButtonPeer(TButton& owner, FormPeer& form) : owner_(owner), form_(form) {
    static int made = 0;
    // Counting starts at 1, which leaves 0 free for the key handling to mean that no button is
    // focused.
    id_ = ++made;
    TheSession().buttons.push_back(this);
}

ButtonPeer::~ButtonPeer() {
    Session& session = TheSession();
    std::erase(session.buttons, this);
    if (session.focused == this) {
        session.focused = nullptr;
    }
}

bool ButtonPeer::Contains(int x, int y) const {
    // The right and bottom edges are excluded: Left 10 and Width 50 cover 10 to 59, so a neighbour
    // starting at 60 does not overlap.
    return x >= owner_.Left() && x < owner_.Left() + owner_.Width && y >= owner_.Top() &&
           y < owner_.Top() + owner_.Height;
}

void ButtonPeer::Enable(bool enabled) {
    Session& session = TheSession();
    // A disabled button gives up the focus, and enabling it again does not bring the focus back.
    if (!enabled && session.focused == this) {
        session.focused = nullptr;
    }
}

void ButtonPeer::Focus() {
    // For a disabled button the request is ignored and the focus stays where it was.
    if (owner_.Enabled()) {
        TheSession().focused = this;
    }
}

}  // namespace toolkit::null
