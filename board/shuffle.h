#pragma once

#include <cstdint>

namespace board {

inline constexpr int kShuffleMoves = 150;

// How many shuffles may run one inside another. A double-click during a shuffle starts another
// inside it, on the same stack, each a few KiB deep. A person nests two or three at most, as a
// shuffle lasts milliseconds; a flood of double-clicks would nest until the stack ran out.
inline constexpr int kMaxNesting = 32;

// How many tiles stand next to a blank in cell b: 2 in a corner, 3 on an edge, 4 inside.
[[nodiscard]] std::int32_t neighbourcount(std::int32_t b);
// The cell of the r-th of them, r in 0..neighbourcount(b)-1, in the order the draw uses.
[[nodiscard]] std::int32_t neighbour(std::int32_t b, std::int32_t r);

// One random legal move, made with all fifteen buttons disabled, so it neither pauses nor
// congratulates. Leaves the buttons enabled.
void randommove();

// 150 random moves; between two of them every waiting event is handled, so the user's clicks
// and keys, and a nested shuffle, run in between. Asked for while kMaxNesting shuffles run, it
// does not start but has the deepest of them run once more when it ends, so that the board is
// still shuffled after the last double-click of a flood, as it is after a person's.
void shuffle();

}  // namespace board
