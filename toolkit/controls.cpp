// What the toolkit's objects do alike on every platform: keep what is set, and hand it to their
// native peer, once there is one.

#include <algorithm>

#include "toolkit/accessible_grid.h"
#include "toolkit/backend.h"
#include "toolkit/toolkit.h"

namespace toolkit {

void TButton::SetLeft(int value) {
    left_ = value;
    if (peer_) {
        backend::Move(*peer_);
        owner_.UpdateGrid();
    }
}

void TButton::SetTop(int value) {
    top_ = value;
    if (peer_) {
        backend::Move(*peer_);
        owner_.UpdateGrid();
    }
}

void TButton::SetEnabled(bool value) {
    enabled_ = value;
    if (peer_) {
        backend::Enable(*peer_, value);
    }
}

void TButton::SetFocus() {
    if (peer_) {
        backend::Focus(*peer_);
    }
}

void TForm::SetLeft(int value) {
    left_ = value;
    if (peer_) {
        backend::MoveFrame(*peer_);
    }
}

void TForm::SetTop(int value) {
    top_ = value;
    if (peer_) {
        backend::MoveFrame(*peer_);
    }
}

void TForm::SetIcon(const char* const xpm[]) {
    icon_ = xpm;
    if (peer_) {
        backend::ShowIcon(*peer_);
    }
}

void TForm::UpdateGrid() {
    if (grid_ && grid_->Update() && peer_) {
        backend::ShowGrid(*peer_);
    }
}

void TForm::ShowAndActivate() {
    if (peer_) {
        backend::ShowAndActivate(*peer_);
    }
}

std::vector<TButton*> TForm::InFocusOrder() const {
    std::vector<TButton*> ordered;
    ordered.reserve(controls_.size());
    for (const auto& control : controls_) {
        ordered.push_back(control.get());
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TButton* a, const TButton* b) { return a->TabOrder < b->TabOrder; });
    return ordered;
}

}  // namespace toolkit
