#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/accessible_grid.h"
#include "toolkit/backend.h"
#include "toolkit/rules.h"
#include "toolkit/web/peers.h"

namespace toolkit::web {

// The CSS family of a font of the description: the system's sans font where it stands in, at
// the same pixel size, and so for any family the machine lacks.
std::string FamilyFor(const std::string& name) {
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

FormPeer::FormPeer(TForm& owner) : owner_(owner) {
    id_ = page_form_create(owner.Caption.c_str(), owner.ClientWidth, owner.ClientHeight,
                           FamilyFor(owner.Font.Name).c_str(), owner.Font.Height);
    TheSession().forms.push_back(this);
}

FormPeer::~FormPeer() {
    std::erase(TheSession().forms, this);
    page_element_remove(id_);
}

std::unique_ptr<backend::ButtonPeer> FormPeer::MakeButton(TButton& button) {
    // Made in their focus order, which is the page's order.
    return std::make_unique<ButtonPeer>(button, *this);
}

void FormPeer::Show() {
    // A page opened in the background is activated when it first comes into view, as a
    // window first shown minimised is when restored.
    Shown(owner_, page_hidden() != 0);
    if (!AwaitsRestore(owner_)) {
        ShowOnPage();
    }
}

void FormPeer::PageShown() {
    if (AwaitsRestore(owner_)) {
        Restored(owner_);
        ShowOnPage();
    }
}

void FormPeer::ShowOnPage() {
    // The page paints between the moves of a shuffle, which may pass the solved board on
    // its way: the form shows once its activation is done, so that the first board seen is
    // the one it made.
    ShowState();
    page_form_show(id_);
    visible_ = true;
}

void FormPeer::ShowState() {
    // While the form was hidden its controls kept their state to themselves (its first
    // shuffle moves and enables the tiles thousands of times): the page gets the last of it,
    // all in one call.
    std::vector<std::int32_t> buttons;
    for (const ButtonPeer* button : TheSession().buttons) {
        if (&button->Form() == this) {
            const TButton& owner = button->Owner();
            buttons.insert(buttons.end(),
                           {button->Id(), owner.Left(), owner.Top(), owner.Enabled() ? 1 : 0});
        }
    }
    page_buttons_set(buttons.data(), static_cast<int>(buttons.size() / 4));
    SendGrid();
}

void FormPeer::Press(ButtonPeer* tile, int mouseButton, int count) {
    constexpr int kLeft = 0;
    // The browser counts the presses of one place within its double-click time, wherever
    // they land: a count past 1 pairs the press with the one before.
    if (presses_.Press(tile == nullptr && mouseButton == kLeft, count > 1)) {
        owner_.DblClick();
    } else if (tile != nullptr && mouseButton == kLeft) {
        tile->Focus();
    }
}

void FormPeer::ShowGrid() {
    // A hidden form's table goes to the page with the rest of its state when it shows.
    if (visible_) {
        SendGrid();
    }
}

void FormPeer::SendGrid() {
    const AccessibleGrid& grid = owner_.Grid();
    std::vector<int> cells;
    for (int row = 0; row < grid.Rows(); ++row) {
        for (int column = 0; column < grid.Columns(); ++column) {
            const TButton* button = grid.At(row, column);
            cells.push_back(button != nullptr ? backend::PeerOf<ButtonPeer>(*button)->Id() : 0);
        }
    }
    page_form_grid(id_, grid.Rows(), grid.Columns(), cells.data());
}

}  // namespace toolkit::web
