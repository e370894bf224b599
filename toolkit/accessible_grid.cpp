/*
 * Builds a fixed lattice from the button positions a form has at construction, then tracks which
 * button stands in which cell. Update alone fills the cell table, once from the constructor and
 * again whenever positions may have changed; At and CellOf only read its last result. The table is
 * flat, row by row, so both convert with Columns().
 */
#include "toolkit/accessible_grid.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>

namespace toolkit {

namespace {

// Sorting comes first because std::unique drops only adjacent repeats: 60, 10, 60 becomes 10, 60.
std::vector<int> Distinct(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The index of the value nearest to `value`, the lower one on a tie, and how far it is.
std::pair<std::size_t, int> Nearest(const std::vector<int>& values, int value) {
    std::size_t best = 0;
    int distance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int d = std::abs(values[i] - value);
        if (d < distance) {
            best = i;
            distance = d;
        }
    }
    return {best, distance};
}

}  // namespace

AccessibleGrid::AccessibleGrid(const TForm& form) : form_(form) {
    std::vector<int> lefts;
    std::vector<int> tops;
    for (const auto& button : form.Controls()) {
        lefts.push_back(button->Left());
        tops.push_back(button->Top());
    }
    lefts_ = Distinct(std::move(lefts));
    tops_ = Distinct(std::move(tops));
    cells_.assign(lefts_.size() * tops_.size(), nullptr);
    Update();
}

TButton* AccessibleGrid::At(int row, int column) const {
    if (row < 0 || column < 0 || row >= Rows() || column >= Columns()) {
        return nullptr;
    }
    return cells_[static_cast<std::size_t>(row * Columns() + column)];
}

std::optional<AccessibleGrid::Cell> AccessibleGrid::CellOf(const TButton& button) const {
    const auto found = std::find(cells_.begin(), cells_.end(), &button);
    if (found == cells_.end()) {
        return std::nullopt;
    }
    const auto index = static_cast<int>(found - cells_.begin());
    return Cell{index / Columns(), index % Columns()};
}

bool AccessibleGrid::Update() {
    // With no lattice there is no cell to index, so the loop below must not run.
    if (cells_.empty()) {
        return false;
    }
    // Called on every step of every move: the scratch tables are the grid's own, not made anew.
    std::vector<TButton*>& cells = scratchCells_;
    std::vector<int>& distances = scratchDistances_;
    cells.assign(cells_.size(), nullptr);
    distances.assign(cells_.size(), std::numeric_limits<int>::max());
    const auto& buttons = form_.Controls();
    placed_.resize(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const TButton& button = *buttons[i];
        Placed& place = placed_[i];
        // A cached place stays valid while its button stands still, since the lattice never
        // changes after construction. The -1 of a fresh entry forces its first placing.
        if (place.distance < 0 || place.left != button.Left() || place.top != button.Top()) {
            const auto [column, dx] = Nearest(lefts_, button.Left());
            const auto [row, dy] = Nearest(tops_, button.Top());
            // The cell is a flat index: with four columns, row 2 and column 1 give 9.
            place = {button.Left(), button.Top(), row * lefts_.size() + column, dx + dy};
        }
        // On equal distances the earlier button in the form's order keeps the cell; the loser is
        // in no cell, so CellOf returns nothing for it.
        if (place.distance < distances[place.cell]) {
            cells[place.cell] = buttons[i].get();
            distances[place.cell] = place.distance;
        }
    }
    if (cells == cells_) {
        return false;
    }
    // The old table becomes the scratch one, and its storage serves the next call.
    cells_.swap(cells);
    return true;
}

}  // namespace toolkit
