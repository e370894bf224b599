#pragma once

// The state of the 4x4 board. Cells are numbered 1..16 row by row from the top-left, tiles
// 1..15, and the number 16 stands for the blank. The tables exist once and are indexed from 1.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "toolkit/toolkit.h"

namespace board {

inline constexpr std::int32_t kTiles = 15;
inline constexpr std::int32_t kCells = 16;
inline constexpr std::int32_t kBlank = 16;  // the tile number that stands for the blank

// Pixels in the window's client area: a margin, then 50x50 tiles 5 apart.
inline constexpr std::int32_t kMargin = 10;
inline constexpr std::int32_t kPitch = 55;

// A table indexed from 1 to Last, as the board's numbers are.
template <typename T, std::int32_t Last>
class Table {
public:
    constexpr T& operator[](std::int32_t i) {
        assert(i >= 1 && i <= Last);
        return items_[static_cast<std::size_t>(i - 1)];
    }
    constexpr const T& operator[](std::int32_t i) const {
        assert(i >= 1 && i <= Last);
        return items_[static_cast<std::size_t>(i - 1)];
    }

private:
    std::array<T, static_cast<std::size_t>(Last)> items_{};
};

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

// Whenever no slide is under way: tilecell and celltile are inverse permutations of 1..16,
// and the button of tile t stands with its top-left corner at cellxy[tilecell[t]].
// The tables only refer to the buttons; the window owns them. The program has one board,
// so the tables are its shared state.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
extern Table<std::int32_t, kCells> tilecell;  // the cell of each tile; [16] is the blank's cell
extern Table<std::int32_t, kCells> celltile;  // the tile in each cell; 16 where the blank is
extern Table<Point, kCells> cellxy;           // each cell's top-left corner; fixed after set-up
extern Table<toolkit::TButton*, kTiles> tilebutton;  // the button that shows each tile
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

[[nodiscard]] inline std::int32_t blank() {
    return tilecell[kBlank];
}

void swap(std::int32_t& a, std::int32_t& b);

// Give the four cells of one row their y, or of one column their x.
void settop(std::int32_t& a, std::int32_t& b, std::int32_t& c, std::int32_t& d, std::int32_t value);
void setleft(std::int32_t& a, std::int32_t& b, std::int32_t& c, std::int32_t& d,
             std::int32_t value);

// Puts every tile in its home cell, in the tables and on the screen. Leaves the buttons'
// enabled state alone.
void reset();

// Runs once, while the window is created: takes the fifteen buttons, tile 1 first, lays out
// the cells and puts the tiles home. The buttons' design positions are their home cells.
void setup(const std::array<toolkit::TButton*, kTiles>& buttons);

}  // namespace board
