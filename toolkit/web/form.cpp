#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/accessible_grid.h"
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
    // The table is read from the start; the toolkit tells only of its changes.
    peer_->ShowGrid();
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
    // A page opened in the background is activated when it first comes into view.
    if (page_hidden() != 0) {
        waitingForView_ = true;
        return;
    }
    ActivateThenShow();
}

void TForm::Peer::PageShown() {
    if (waitingForView_) {
        waitingForView_ = false;
        ActivateThenShow();
    }
}

void TForm::Peer::ActivateThenShow() {
    // The page paints between the moves of a shuffle, which may pass the solved board on
    // its way: the form shows once its activation is done, so that the first board seen is
    // the one it made.
    owner_.ActivateOnce();
    page_form_show(id_);
    visible_ = true;
}

void TForm::Peer::Press(TButton::Peer* tile, int mouseButton, int count) {
    constexpr int kLeft = 0;
    // The browser counts the presses of one place within its double-click time, wherever
    // they land. A press on the form's own area that follows the first of such a pair there
    // completes a double-click, as the system pairs two presses on one window; the next one
    // starts a pair anew.
    const bool own = tile == nullptr && mouseButton == kLeft;
    const bool pair = own && firstOwnPress_ != 0 && count == firstOwnPress_ + 1;
    firstOwnPress_ = own && !pair ? count : 0;
    if (pair) {
        owner_.DblClick();
    } else if (tile != nullptr && mouseButton == kLeft) {
        tile->SetFocus();
    }
}

void TForm::Peer::ShowGrid() {
    const AccessibleGrid& grid = owner_.Grid();
    std::vector<int> cells;
    for (int row = 0; row < grid.Rows(); ++row) {
        for (int column = 0; column < grid.Columns(); ++column) {
            const TButton* button = grid.At(row, column);
            cells.push_back(button != nullptr ? button->GetPeer()->Id() : 0);
        }
    }
    page_form_grid(id_, grid.Rows(), grid.Columns(), cells.data());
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

void ShowGrid(TForm::Peer& form) {
    form.ShowGrid();
}

}  // namespace backend

}  // namespace toolkit
