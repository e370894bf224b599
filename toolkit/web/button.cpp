#include <algorithm>
#include <string>

#include "toolkit/backend.h"
#include "toolkit/web/peers.h"

namespace toolkit {

TButton::TButton(TForm& owner) : owner_(owner) {}

TButton::~TButton() = default;

TButton::Peer::Peer(TButton& owner, TForm::Peer& form) : owner_(owner), form_(form) {
    // A font of its own, or the form's.
    const bool own = !owner.ParentFont;
    const std::string family = own ? web::FamilyFor(owner.Font.Name) : std::string();
    id_ = page_button_create(form.Id(), owner.Caption.c_str(), owner.Width, owner.Height,
                             own ? family.c_str() : nullptr, owner.Font.Height);
    Move();
    SetEnabled(owner.Enabled());
    web::TheSession().buttons.push_back(this);
}

TButton::Peer::~Peer() {
    std::erase(web::TheSession().buttons, this);
    page_element_remove(id_);
}

void TButton::Peer::Move() {
    // The element moves at once; the page paints it at its next frame. A hidden form's
    // buttons wait for it to show: only where they are then is ever seen.
    if (form_.Visible()) {
        page_button_move(id_, owner_.Left(), owner_.Top());
    }
}

void TButton::Peer::SetEnabled(bool value) {
    if (form_.Visible()) {
        page_button_enable(id_, form_.Id(), value ? 1 : 0);
    }
}

void TButton::Peer::SetFocus() {
    if (owner_.Enabled()) {
        page_button_focus(id_);
    }
}

namespace backend {

void Move(TButton::Peer& button) {
    button.Move();
}

void Enable(TButton::Peer& button, bool enabled) {
    button.SetEnabled(enabled);
}

void Focus(TButton::Peer& button) {
    button.SetFocus();
}

}  // namespace backend

}  // namespace toolkit
