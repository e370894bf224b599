#include <algorithm>
#include <string>

#include "toolkit/backend.h"
#include "toolkit/web/peers.h"

namespace toolkit {

// The CSS family of a font of the description. The designer's MS Sans Serif is a bitmap font
// of Windows that no browser should use: the system's sans font takes its place, at the same
// pixel size, and so it does for any family the machine lacks.
std::string web::FamilyFor(const std::string& name) {
    if (name.empty() || name == "MS Sans Serif") {
        return "sans-serif";
    }
    std::string quoted = "\"";
    for (const char c : name) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\", sans-serif";
}

TForm::TForm() = default;

TForm::~TForm() {
    // The controls' elements go first, then the form's.
    controls_.clear();
    peer_.reset();
}

void TForm::CreateWindowHandle() {
    peer_ = std::make_unique<Peer>(*this);
    // Controls are made in their focus order, which is the page's order.
    for (TButton* button : InFocusOrder()) {
        button->peer_ = std::make_unique<TButton::Peer>(*button, *peer_);
    }
}

TForm::Peer::Peer(TForm& owner) : owner_(owner) {
    id_ = page_form_create(owner.Caption.c_str(), owner.ClientWidth, owner.ClientHeight,
                           web::FamilyFor(owner.Font.Name).c_str(), owner.Font.Height);
    web::TheSession().forms.push_back(this);
}

TForm::Peer::~Peer() {
    std::erase(web::TheSession().forms, this);
    page_element_remove(id_);
}

void TForm::Peer::ShowAndActivate() {
    // A page opened in the background is activated when it first comes into view; until then
    // nothing of the form is shown, so that the first thing seen is what its activation made.
    if (page_hidden() != 0) {
        waitingForView_ = true;
        return;
    }
    page_form_show(id_);
    owner_.ActivateOnce();
}

void TForm::Peer::Shown() {
    if (waitingForView_) {
        waitingForView_ = false;
        page_form_show(id_);
        owner_.ActivateOnce();
    }
}

void TForm::Peer::Press(TButton::Peer* tile, int mouseButton, int count) {
    constexpr int kLeft = 0;
    if (tile != nullptr) {
        lastPressWasOwn_ = false;
        if (mouseButton == kLeft) {
            tile->SetFocus();
        }
        return;
    }
    if (mouseButton != kLeft) {
        lastPressWasOwn_ = false;
        return;
    }
    // The browser counts the presses of one place within its double-click time: every second
    // one completes a double-click, if the press before it was on the form's own area too.
    const bool pair = count >= 2 && count % 2 == 0 && lastPressWasOwn_;
    lastPressWasOwn_ = true;
    if (pair) {
        owner_.DblClick();
    }
}

namespace backend {

void MoveFrame(TForm::Peer& /*form*/) {
    // A page places its elements itself: the form's position is only kept.
}

void ShowIcon(TForm::Peer& /*form*/) {
    // The page's icons are the site's own files.
}

void ShowAndActivate(TForm::Peer& form) {
    form.ShowAndActivate();
}

}  // namespace backend

}  // namespace toolkit
