#pragma once

#include "toolkit/toolkit.h"

namespace board {

// The text shown when a move of the user's solves the board.
inline constexpr const char* kCongratulation = "Поздравляю!";

// Slides the tile into the blank if it stands next to it, else does nothing. "Next to" is
// read from the button's position on the screen, not from the tables. While Button1 is
// enabled the move is the user's: the slide pauses between its steps, and a move that solves
// the board shows the congratulation and returns when the box is closed. While Button1 is
// disabled the move is a shuffle's: no pauses and no congratulation.
void trymove(toolkit::TButton& tile);

}  // namespace board
