#include <algorithm>
#include <string>

#include "toolkit/web/peers.h"

namespace toolkit::web {

ButtonPeer::ButtonPeer(TButton& owner, FormPeer& form) : owner_(owner), form_(form) {
    // A font of its own, or the form's.
    const bool own = !owner.ParentFont;
    const std::string family = own ? FamilyFor(owner.Font.Name) : std::string();
    id_ = page_button_create(form.Id(), owner.Caption.c_str(), owner.Width, owner.Height,
                             own ? family.c_str() : nullptr, owner.Font.Height);
    Move();
    Enable(owner.Enabled());
    TheSession().buttons.push_back(this);
}

ButtonPeer::~ButtonPeer() {
    std::erase(TheSession().buttons, this);
    page_element_remove(id_);
}

void ButtonPeer::Move() {
    // The element moves at once; the page paints it at its next frame. A hidden form's
    // buttons wait for it to show: only where they are then is ever seen.
    if (form_.Visible()) {
        page_button_move(id_, owner_.Left(), owner_.Top());
    }
}

void ButtonPeer::Enable(bool enabled) {
    if (form_.Visible()) {
        page_button_enable(id_, form_.Id(), enabled ? 1 : 0);
    }
}

void ButtonPeer::Focus() {
    if (owner_.Enabled()) {
        page_button_focus(id_);
    }
}

}  // namespace toolkit::web
