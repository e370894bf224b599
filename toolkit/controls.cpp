// What the toolkit's objects do alike on every platform: keep what is set, and hand it to their
// native peer, once there is one.

#include <algorithm>
#include <utility>
#include <vector>

#include "toolkit/accessible_grid.h"
#include "toolkit/backend.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace {

// The controls in their focus order, in which their native peers are made.
std::vector<TButton*> InFocusOrder(const TForm& form) {
    std::vector<TButton*> ordered;
    ordered.reserve(form.Controls().size());
    for (const auto& control : form.Controls()) {
        ordered.push_back(control.get());
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TButton* a, const TButton* b) { return a->TabOrder < b->TabOrder; });
    return ordered;
}

}  // namespace

TButton::TButton(TForm& owner) : owner_(owner) {}

TButton::~TButton() = default;

TForm::TForm() = default;

TForm::~TForm() = default;

void TForm::CreateWindowHandle() {
    // A form needs the window system.
    Application.Initialize();
    peer_ = Application.GetPeer()->MakeForm(*this);
    for (TButton* button : InFocusOrder(*this)) {
        button->peer_ = peer_->MakeButton(*button);
    }
    peer_->ButtonsMade();
}

void TButton::SetLeft(int value) {
    left_ = value;
    if (peer_) {
        peer_->Move();
        owner_.UpdateGrid();
    }
}

void TButton::SetTop(int value) {
    top_ = value;
    if (peer_) {
        peer_->Move();
        owner_.UpdateGrid();
    }
}

void TButton::SetEnabled(bool value) {
    enabled_ = value;
    if (peer_) {
        peer_->Enable(value);
    }
}

void TButton::SetFocus() {
    if (peer_) {
        peer_->Focus();
    }
}

void TForm::SetLeft(int value) {
    left_ = value;
    if (peer_) {
        peer_->MoveFrame();
    }
}

void TForm::SetTop(int value) {
    top_ = value;
    if (peer_) {
        peer_->MoveFrame();
    }
}

void TForm::SetIcon(const char* const xpm[]) {
    icon_ = xpm;
    if (peer_) {
        peer_->ShowIcon();
    }
}

void TForm::UpdateGrid() {
    if (grid_ && grid_->Update() && peer_) {
        peer_->ShowGrid();
    }
}

void TForm::ShowAndActivate() {
    if (peer_) {
        peer_->Show();
    }
}

void TForm::Shown(bool minimised) {
    awaitingRestore_ = minimised;
    if (!minimised) {
        ActivateOnce();
    }
}

void TForm::Restored() {
    if (std::exchange(awaitingRestore_, false)) {
        ActivateOnce();
    }
}

void TForm::ActivateOnce() {
    if (activated_) {
        return;
    }
    activated_ = true;
    if (const TNotifyEvent onActivate = OnActivate) {
        onActivate();
    }
}

}  // namespace toolkit
