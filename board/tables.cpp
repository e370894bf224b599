#include "board/tables.h"

#include <utility>

namespace board {

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
Table<std::int32_t, kCells> tilecell;
Table<std::int32_t, kCells> celltile;
Table<Point, kCells> cellxy;
Table<toolkit::TButton*, kTiles> tilebutton;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

void swap(std::int32_t& a, std::int32_t& b) {
    std::swap(a, b);
}

void settop(std::int32_t& a, std::int32_t& b, std::int32_t& c, std::int32_t& d,
            std::int32_t value) {
    a = b = c = d = value;
}

void setleft(std::int32_t& a, std::int32_t& b, std::int32_t& c, std::int32_t& d,
             std::int32_t value) {
    a = b = c = d = value;
}

void reset() {
    for (std::int32_t i = 1; i <= kTiles; ++i) {
        tilecell[i] = i;
        celltile[i] = i;
        tilebutton[i]->SetLeft(cellxy[i].x);
        tilebutton[i]->SetTop(cellxy[i].y);
    }
    celltile[kBlank] = kBlank;
    tilecell[kBlank] = kCells;
}

void setup(const std::array<toolkit::TButton*, kTiles>& buttons) {
    for (std::int32_t t = 1; t <= kTiles; ++t) {
        tilebutton[t] = buttons[static_cast<std::size_t>(t - 1)];
    }
    settop(cellxy[1].y, cellxy[2].y, cellxy[3].y, cellxy[4].y, kMargin);
    settop(cellxy[5].y, cellxy[6].y, cellxy[7].y, cellxy[8].y, kMargin + kPitch);
    settop(cellxy[9].y, cellxy[10].y, cellxy[11].y, cellxy[12].y, kMargin + 2 * kPitch);
    settop(cellxy[13].y, cellxy[14].y, cellxy[15].y, cellxy[16].y, kMargin + 3 * kPitch);
    setleft(cellxy[1].x, cellxy[5].x, cellxy[9].x, cellxy[13].x, kMargin);
    setleft(cellxy[2].x, cellxy[6].x, cellxy[10].x, cellxy[14].x, kMargin + kPitch);
    setleft(cellxy[3].x, cellxy[7].x, cellxy[11].x, cellxy[15].x, kMargin + 2 * kPitch);
    setleft(cellxy[4].x, cellxy[8].x, cellxy[12].x, cellxy[16].x, kMargin + 3 * kPitch);
    reset();
}

}  // namespace board
