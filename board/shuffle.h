#pragma once

#include <cstdint>

namespace board {

inline constexpr int kShuffleMoves = 150;

// How many tiles stand next to a blank in cell b: 2 in a corner, 3 on an edge, 4 inside.
[[nodiscard]] std::int32_t neighbourcount(std::int32_t b);
// The cell of the r-th of them, r in 0..neighbourcount(b)-1, in the order the draw uses.
[[nodiscard]] std::int32_t neighbour(std::int32_t b, std::int32_t r);

// One random legal move, made with all fifteen buttons disabled, so it neither pauses nor
// congratulates. Leaves the buttons enabled.
void randommove();

// 150 random moves; between two of them every waiting event is handled, so the user's clicks
// and keys, and a nested shuffle, run in between.
void shuffle();

}  // namespace board
