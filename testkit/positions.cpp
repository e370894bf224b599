/*
 * Converts between the board's shared tables and a 16-character text, and checks both. Reading
 * uses celltile alone, while writing fills both tables and moves the buttons to match. The
 * solvability test works on the text only and touches no board state.
 */
#include "testkit/positions.h"

#include <cassert>

#include "board/tables.h"

using board::celltile;
using board::cellxy;
using board::kBlank;
using board::kCells;
using board::kTiles;
using board::tilebutton;
using board::tilecell;

namespace support {

namespace {

char symbol(std::int32_t tile) {
    return tile == kBlank ? '.' : "0123456789ABCDEF"[tile];
}

std::int32_t tileOf(char symbol) {
    if (symbol == '.') {
        return kBlank;
    }
    // Upper case only: 'A' gives 10 and 'F' gives 15.
    return symbol <= '9' ? symbol - '0' : symbol - 'A' + 10;
}

}  // namespace

std::string layout() {
    std::string position;
    for (std::int32_t c = 1; c <= kCells; ++c) {
        position += symbol(celltile[c]);
    }
    return position;
}

void arrange(std::string_view position) {
    assert(position.size() == static_cast<std::size_t>(kCells));
    for (std::int32_t c = 1; c <= kCells; ++c) {
        const std::int32_t t = tileOf(position[static_cast<std::size_t>(c - 1)]);
        // The tables come out inverse only if each of the 16 symbols occurs exactly once.
        celltile[c] = t;
        tilecell[t] = c;
        if (t != kBlank) {
            tilebutton[t]->SetLeft(cellxy[c].x);
            tilebutton[t]->SetTop(cellxy[c].y);
        }
    }
}

std::string brokenInvariant() {
    for (std::int32_t i = 1; i <= kCells; ++i) {
        const std::int32_t c = tilecell[i];
        // The range is tested first because celltile asserts on an index outside 1..16.
        if (c < 1 || c > kCells || celltile[c] != i) {
            return "tilecell[" + std::to_string(i) + "] = " + std::to_string(c) +
                   " is not inverse to celltile";
        }
    }
    for (std::int32_t t = 1; t <= kTiles; ++t) {
        // The loop above has already proved this index to be in range.
        const board::Point at = cellxy[tilecell[t]];
        if (tilebutton[t]->Left() != at.x || tilebutton[t]->Top() != at.y) {
            return "button " + std::to_string(t) + " stands at (" +
                   std::to_string(tilebutton[t]->Left()) + ", " +
                   std::to_string(tilebutton[t]->Top()) + "), its cell at (" +
                   std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
        }
    }
    return {};
}

bool solvable(std::string_view position) {
    // The blank's taxicab distance from the last cell and the permutation's parity agree
    // for every position a slide can reach.
    int inversions = 0;
    int blankDistance = 0;
    for (int i = 0; i < kCells; ++i) {
        if (position[static_cast<std::size_t>(i)] == '.') {
            blankDistance = (3 - i / 4) + (3 - i % 4);
        }
        for (int j = i + 1; j < kCells; ++j) {
            // The blank counts as 16, so it forms an inversion with each tile after it.
            if (tileOf(position[static_cast<std::size_t>(i)]) >
                tileOf(position[static_cast<std::size_t>(j)])) {
                ++inversions;
            }
        }
    }
    // A slide swaps the blank with a tile, which flips both parities. "123456789ABCDE.F" has 1
    // inversion and distance 1, so it is solvable; "123456789ABCDFE." has 1 and 0, so it is not.
    return inversions % 2 == blankDistance % 2;
}

}  // namespace support
