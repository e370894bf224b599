/*
 * Finds a sliding sequence by best-first search over boards packed into 64-bit integers. The solve
 * function first refuses unsolvable input, then grows a map of reached boards, each remembering
 * its parent and the tile moved. A priority queue picks the next board to expand, and the parent
 * links are walked back from the goal to give the tiles in order.
 */
#include "testkit/solver.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include <queue>

#include "testkit/positions.h"

namespace support {

namespace {

using State = std::uint64_t;  // four bits a cell, cell 1 lowest; 0 stands for the blank

int tileAt(State state, int cell) {
    return static_cast<int>((state >> (4 * cell)) & 0xF);
}

State withTile(State state, int cell, int tile) {
    // The mask is built in 64 bits because cell 15 shifts by 60, beyond an int.
    const State mask = State{0xF} << (4 * cell);
    return (state & ~mask) | (static_cast<State>(tile) << (4 * cell));
}

State encode(std::string_view position) {
    State state = 0;
    for (int cell = 0; cell < 16; ++cell) {
        const char c = position[static_cast<std::size_t>(cell)];
        const int tile = c == '.' ? 0 : (c <= '9' ? c - '0' : c - 'A' + 10);
        state = withTile(state, cell, tile);
    }
    return state;
}

int blankOf(State state) {
    for (int cell = 0; cell < 16; ++cell) {
        if (tileAt(state, cell) == 0) {
            return cell;
        }
    }
    return -1;
}

int distance(State state) {
    int sum = 0;
    for (int cell = 0; cell < 16; ++cell) {
        const int tile = tileAt(state, cell);
        if (tile != 0) {
            // Rows plus columns to the tile's home: tile 1 in cell 5 (counted from 0) adds 1 + 1 =
            // 2.
            sum += std::abs((tile - 1) / 4 - cell / 4) + std::abs((tile - 1) % 4 - cell % 4);
        }
    }
    return sum;
}

}  // namespace

std::vector<int> solve(std::string_view position) {
    if (!solvable(position)) {
        return {};
    }
    const State start = encode(position);
    const State goal = encode(kSolved);
    struct Step {
        State from;
        int tile;
        int moves;
    };
    std::unordered_map<State, Step> seen{{start, {start, 0, 0}}};
    using Entry = std::pair<int, State>;  // weighted estimate, state
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    open.emplace(0, start);
    while (!open.empty() && !seen.contains(goal)) {
        const State state = open.top().second;
        open.pop();
        const int moves = seen.at(state).moves;
        const int blank = blankOf(state);
        for (const int offset : {-4, 4, -1, 1}) {
            const int cell = blank + offset;
            // The range check misses steps round the side: blank 3 plus 1 is cell 4, in the next
            // row.
            if (cell < 0 || cell >= 16 || (offset == -1 && blank % 4 == 0) ||
                (offset == 1 && blank % 4 == 3)) {
                continue;
            }
            const int tile = tileAt(state, cell);
            const State next = withTile(withTile(state, cell, 0), blank, tile);
            // The first path to reach a board is kept, and a later one is dropped even if shorter.
            if (seen.emplace(next, Step{state, tile, moves + 1}).second) {
                open.emplace(moves + 1 + 3 * distance(next), next);
            }
        }
    }
    std::vector<int> tiles;
    // When start equals goal, neither loop runs and the list stays empty.
    for (State state = goal; state != start; state = seen.at(state).from) {
        tiles.insert(tiles.begin(), seen.at(state).tile);
    }
    return tiles;
}

}  // namespace support
