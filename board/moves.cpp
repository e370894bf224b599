#include "board/moves.h"

#include "board/tables.h"

namespace board {

namespace {

// A slide is 11 steps of 5 pixels: one cell pitch.
constexpr std::int32_t kStep = 5;
constexpr std::int32_t kSteps = kPitch / kStep;

// Button1's enabled state stands for all fifteen: the shuffle disables them all for its moves.
bool interactive() {
    return tilebutton[1]->Enabled();
}

struct Slide {
    std::int32_t dx;  // pixels per step
    std::int32_t dy;
    std::int32_t neighbour;  // where, from the blank, the tile came from
};

void step(toolkit::TButton& tile, const Slide& slide) {
    if (slide.dx != 0) {
        tile.SetLeft(tile.Left() + slide.dx);
    } else {
        tile.SetTop(tile.Top() + slide.dy);
    }
}

void slidetile(toolkit::TButton& tile, const Slide& slide) {
    // Each step moves from wherever the button stands; there is no final snap to the cell.
    step(tile, slide);
    for (std::int32_t i = 1; i < kSteps; ++i) {
        if (interactive()) {
            toolkit::Sleep(1);
        }
        step(tile, slide);
    }
    // The tile is taken from the tables rather than from the button: trymove slides only the
    // button it found next to the blank, so the two are the same tile.
    const std::int32_t b = blank();
    const std::int32_t n = b + slide.neighbour;
    const std::int32_t t = celltile[n];
    swap(tilecell[kBlank], tilecell[t]);
    swap(celltile[b], celltile[n]);
}

void slidedown(toolkit::TButton& tile) {
    slidetile(tile, {0, +kStep, -4});
}
void slideup(toolkit::TButton& tile) {
    slidetile(tile, {0, -kStep, +4});
}
void slideleft(toolkit::TButton& tile) {
    slidetile(tile, {-kStep, 0, +1});
}
void slideright(toolkit::TButton& tile) {
    slidetile(tile, {+kStep, 0, -1});
}

bool solved() {
    for (std::int32_t i = 1; i <= kCells; ++i) {
        if (tilecell[i] != i) {
            return false;
        }
    }
    return true;
}

}  // namespace

void trymove(toolkit::TButton& tile) {
    const Point at = cellxy[blank()];
    const std::int32_t dx = tile.Left() - at.x;
    const std::int32_t dy = tile.Top() - at.y;
    if (dx == -kPitch && dy == 0) {
        slideright(tile);
    } else if (dx == 0 && dy == -kPitch) {
        slidedown(tile);
    } else if (dx == 0 && dy == kPitch) {
        slideup(tile);
    } else if (dx == kPitch && dy == 0) {
        slideleft(tile);
    } else {
        return;
    }
    if (blank() == kCells && interactive() && solved()) {
        toolkit::ShowMessage(kCongratulation);
    }
}

}  // namespace board
