#pragma once

// How assistive technology reads a form: its buttons as a table. The rows and columns are the
// lattice the buttons' design positions make (their distinct tops and lefts, when the window is
// made); each cell holds the button that stands in it now, or is empty. A screen reader can then
// tell where each button lies and read the form row by row, while the buttons themselves stay
// the native controls they are. Every backend shows this one table in its platform's terms.

#include <cstddef>
#include <optional>
#include <vector>

#include "toolkit/toolkit.h"

namespace toolkit {

class AccessibleGrid {
public:
    explicit AccessibleGrid(const TForm& form);

    [[nodiscard]] int Rows() const { return static_cast<int>(tops_.size()); }
    [[nodiscard]] int Columns() const { return static_cast<int>(lefts_.size()); }

    // Where a cell lies in the form: its column's left and its row's top, from 0.
    [[nodiscard]] int ColumnLeft(int column) const {
        return lefts_[static_cast<std::size_t>(column)];
    }
    [[nodiscard]] int RowTop(int row) const { return tops_[static_cast<std::size_t>(row)]; }

    // The button in a cell, or null for an empty one; row and column count from 0.
    [[nodiscard]] TButton* At(int row, int column) const;

    struct Cell {
        int row = 0;
        int column = 0;
    };
    // Where a button stands, or nothing while another stands nearer to its cell (for the
    // moment of a move when two share one).
    [[nodiscard]] std::optional<Cell> CellOf(const TButton& button) const;

    // Reads the buttons' positions anew; true when any cell's button changed. A button belongs
    // to the cell nearest its position; a button halfway through a slide belongs to the cell
    // it is nearer to.
    bool Update();

private:
    const TForm& form_;
    std::vector<int> lefts_;       // the columns' lefts, ascending
    std::vector<int> tops_;        // the rows' tops, ascending
    std::vector<TButton*> cells_;  // row by row
    // Each button's place when last read, in the form's order: only a button that moved since
    // is placed anew.
    struct Placed {
        int left = 0;
        int top = 0;
        std::size_t cell = 0;
        int distance = -1;  // none yet
    };
    std::vector<Placed> placed_;
    std::vector<TButton*> scratchCells_;
    std::vector<int> scratchDistances_;
};

}  // namespace toolkit
