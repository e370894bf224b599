#include "board/shuffle.h"

#include <utility>

#include "board/moves.h"
#include "board/tables.h"

namespace board {

namespace {

constexpr std::int32_t above = -4;
constexpr std::int32_t below = +4;
constexpr std::int32_t left = -1;
constexpr std::int32_t right = +1;

struct Choices {
    std::int32_t count;
    std::array<std::int32_t, 4> sides;
};

// For each blank cell, the sides a neighbour may come from, in the order of the draw.
constexpr std::array<Choices, kCells> kChoices{{
    {2, {right, below}},               // 1
    {3, {left, right, below}},         // 2
    {3, {left, right, below}},         // 3
    {2, {left, below}},                // 4
    {3, {above, below, right}},        // 5
    {4, {above, below, left, right}},  // 6
    {4, {above, below, left, right}},  // 7
    {3, {above, below, left}},         // 8
    {3, {above, below, right}},        // 9
    {4, {above, below, left, right}},  // 10
    {4, {above, below, left, right}},  // 11
    {3, {above, below, left}},         // 12
    {2, {right, above}},               // 13
    {3, {left, right, above}},         // 14
    {3, {left, right, above}},         // 15
    {2, {left, above}},                // 16
}};

const Choices& choices(std::int32_t b) {
    assert(b >= 1 && b <= kCells);
    return kChoices[static_cast<std::size_t>(b - 1)];
}

// The shuffles under way, each inside the one before, and whether one more was asked for
// while the deepest possible was running.
struct Nesting {
    int depth = 0;
    bool again = false;
};

Nesting& nesting() {
    static Nesting state;
    return state;
}

void enabletiles(bool enabled) {
    for (std::int32_t t = 1; t <= kTiles; ++t) {
        tilebutton[t]->SetEnabled(enabled);
    }
}

}  // namespace

std::int32_t neighbourcount(std::int32_t b) {
    return choices(b).count;
}

std::int32_t neighbour(std::int32_t b, std::int32_t r) {
    assert(r >= 0 && r < neighbourcount(b));
    return b + choices(b).sides[static_cast<std::size_t>(r)];
}

void randommove() {
    enabletiles(false);
    toolkit::Randomize();
    const std::int32_t b = blank();
    const std::int32_t n = neighbour(b, toolkit::Random(neighbourcount(b)));
    trymove(*tilebutton[celltile[n]]);
    enabletiles(true);
}

void shuffle() {
    Nesting& state = nesting();
    if (state.depth == kMaxNesting) {
        state.again = true;
        return;
    }
    ++state.depth;
    const bool deepest = state.depth == kMaxNesting;
    do {
        for (int i = 0; i < kShuffleMoves; ++i) {
            randommove();
            toolkit::Application.ProcessMessages();
        }
    } while (deepest && std::exchange(state.again, false));
    --state.depth;
}

}  // namespace board
