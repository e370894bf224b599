#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/accessible_grid.h"
#include "toolkit/backend.h"
#include "toolkit/rules.h"
#include "toolkit/web/peers.h"

namespace toolkit {

// The CSS family of a font of the description: the system's sans font where it stands in, at
// the same pixel size, and so for any family the machine lacks.
std::string web::FamilyFor(const std::string& name) {
    if (rules::SystemSansFor(name)) {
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
    ShowState();
    page_form_show(id_);
    visible_ = true;
}

void TForm::Peer::ShowState() {
    // While the form was hidden its controls kept their state to themselves (its first
    // shuffle moves and enables the tiles thousands of times): the page gets the last of it,
    // all in one call.
    std::vector<std::int32_t> buttons;
    for (const TButton::Peer* button : web::TheSession().buttons) {
        if (&button->Form() == this) {
            const TButton& owner = button->Owner();
            buttons.insert(buttons.end(),
                           {button->Id(), owner.Left(), owner.Top(), owner.Enabled() ? 1 : 0});
        }
    }
    page_buttons_set(buttons.data(), static_cast<int>(buttons.size() / 4));
    ShowGrid();
}

void TForm::Peer::Press(TButton::Peer* tile, int mouseButton, int count) {
    constexpr int kLeft = 0;
    // The browser counts the presses of one place within its double-click time, wherever
    // they land: a count past 1 pairs the press with the one before.
    if (presses_.Press(tile == nullptr && mouseButton == kLeft, count > 1)) {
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
    // A hidden form's table goes to the page with the rest of its state when it shows.
    if (form.Visible()) {
        form.ShowGrid();
    }
}

}  // namespace backend

}  // namespace toolkit
