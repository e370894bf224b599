// The board on the buttons of a plain form that has no window: set-up, the moves with their
// slide, the congratulation, the shuffle. Pauses and the box are counted, never sat through.
// Only the last cases, which watch the event loop between two moves, need the window system.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <doctest/doctest.h>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "board/moves.h"
#include "board/shuffle.h"
#include "board/tables.h"
#include "testkit/positions.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

using board::cellxy;
using board::Point;
using board::tilebutton;
using board::tilecell;
using support::arrange;
using support::layout;

template <>
struct doctest::StringMaker<Point> {
    static doctest::String convert(Point point) {
        // Appended piece by piece: MinGW's GCC 12 sees a false overlap in "(" + std::string.
        std::string text = "(";
        text += std::to_string(point.x);
        text += ", ";
        text += std::to_string(point.y);
        text += ")";
        return text.c_str();
    }
};

namespace {

const std::string kSolved{support::kSolved};

Point home(int t) {
    return {10 + 55 * ((t - 1) % 4), 10 + 55 * ((t - 1) / 4)};
}

Point at(const toolkit::TButton& button) {
    return {button.Left(), button.Top()};
}

int cellsChanged(const std::string& from, const std::string& to) {
    int changed = 0;
    for (std::size_t c = 0; c < from.size(); ++c) {
        changed += from[c] != to[c] ? 1 : 0;
    }
    return changed;
}

// Fifteen buttons on a form, placed as the window's description places them, taken by the
// board; the box and the pauses counted.
class Board {
public:
    Board() {
        for (int t = 1; t <= board::kTiles; ++t) {
            toolkit::TButton& button = form_.AddButton();
            button.Caption = std::to_string(t);
            button.SetLeft(home(t).x);
            button.SetTop(home(t).y);
            buttons[static_cast<std::size_t>(t - 1)] = &button;
        }
        board::setup(buttons);
        toolkit::testing::InterceptMessages(
            [this](std::string_view text) { messages.emplace_back(text); });
        toolkit::testing::InterceptPauses([this] { atPauses.push_back(at(*moving_)); });
    }
    ~Board() {
        toolkit::testing::InterceptMessages({});
        toolkit::testing::InterceptPauses({});
    }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;
    Board(Board&&) = delete;
    Board& operator=(Board&&) = delete;

    // The move as a click of the tile makes it: with the buttons' enabled state as it is.
    void move(int tile) {
        moving_ = tilebutton[tile];
        board::trymove(*tilebutton[tile]);
    }

    void setEnabledAll(bool enabled) {
        for (auto* button : buttons) {
            button->SetEnabled(enabled);
        }
    }

    std::array<toolkit::TButton*, board::kTiles> buttons{};
    std::vector<std::string> messages;
    std::vector<Point> atPauses;  // where the moving tile stood at each pause

private:
    toolkit::TForm form_;
    toolkit::TButton* moving_ = nullptr;
};

const std::vector<std::string> kCongratulated{board::kCongratulation};

}  // namespace

TEST_CASE("set-up leaves the board solved and the buttons where they were") {
    const Board b;
    for (int i = 1; i <= board::kCells; ++i) {
        CAPTURE(i);
        CHECK(tilecell[i] == i);
        CHECK(board::celltile[i] == i);
    }
    for (int t = 1; t <= board::kTiles; ++t) {
        CAPTURE(t);
        CHECK(tilebutton[t] == b.buttons[static_cast<std::size_t>(t - 1)]);
        CHECK(at(*tilebutton[t]) == home(t));
    }
    CHECK(support::brokenInvariant() == "");
}

TEST_CASE("each cell's corner, row by row from the top-left") {
    const Board b;
    for (int c = 1; c <= board::kCells; ++c) {
        CAPTURE(c);
        CHECK(cellxy[c].x == 10 + 55 * ((c - 1) % 4));
        CHECK(cellxy[c].y == 10 + 55 * ((c - 1) / 4));
    }
}

TEST_CASE("reset puts a shuffled board home and leaves Enabled alone") {
    const Board b;
    arrange("FE.DCBA987654321");
    tilebutton[3]->SetEnabled(false);
    board::reset();
    CHECK(layout() == kSolved);
    CHECK(support::brokenInvariant() == "");
    CHECK_FALSE(tilebutton[3]->Enabled());
    CHECK(tilebutton[4]->Enabled());
}

// The blank in cell 6 has tiles on all four sides; the rest are diagonal or further away.
TEST_CASE("only a tile next to the blank moves") {
    struct Row {
        std::string name;
        int tile;
        std::string after;
    };
    const std::string start = "12345.6789ABCDEF";
    const std::vector<Row> rows = {
        {"left of the blank", 5, "1234.56789ABCDEF"},
        {"right of the blank", 6, "123456.789ABCDEF"},
        {"above the blank", 2, "1.34526789ABCDEF"},
        {"below the blank", 9, "123459678.ABCDEF"},
        {"diagonal, above left", 1, start},
        {"diagonal, above right", 3, start},
        {"diagonal, below left", 8, start},
        {"diagonal, below right", 10, start},
        {"two away in the row", 7, start},
        {"two away in the column", 13, start},
        {"far away", 15, start},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Board b;
        arrange(start);
        b.move(row.tile);
        CHECK(layout() == row.after);
        CHECK(support::brokenInvariant() == "");
        CHECK(b.messages.empty());
        CHECK(b.atPauses.size() == (row.after == start ? 0U : 10U));
    }
}

// Cell 5 is the blank's cell plus one, yet it starts the next row: adjacency comes from the
// pixels, not from the cell numbers.
TEST_CASE("no move across the board's edge") {
    Board b;
    arrange("123.456789ABCDEF");  // the blank in cell 4, tile 4 at the start of row 2
    b.move(4);
    CHECK(layout() == "123.456789ABCDEF");
    arrange("1234.56789ABCDEF");  // the blank in cell 5, tile 4 at the end of row 1
    b.move(4);
    CHECK(layout() == "1234.56789ABCDEF");
}

TEST_CASE("a tile clicked twice moves back") {
    Board b;
    const std::string start = "12345678.9ABCDEF";
    arrange(start);
    b.move(9);
    CHECK(layout() == "123456789.ABCDEF");
    b.move(9);
    CHECK(layout() == start);
    CHECK(support::brokenInvariant() == "");
}

TEST_CASE("a user's slide takes eleven steps of 5 pixels with a pause between two") {
    struct Row {
        std::string name;
        int tile;
        Point direction;
    };
    const std::vector<Row> rows = {
        {"down", 2, {0, 1}},
        {"up", 9, {0, -1}},
        {"left", 6, {-1, 0}},
        {"right", 5, {1, 0}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Board b;
        arrange("12345.6789ABCDEF");
        const Point from = at(*tilebutton[row.tile]);
        b.move(row.tile);
        // A pause after each of the first ten steps, none before the first or after the last.
        REQUIRE(b.atPauses.size() == 10U);
        for (int i = 0; i < 10; ++i) {
            CAPTURE(i);
            const Point expected{from.x + row.direction.x * 5 * (i + 1),
                                 from.y + row.direction.y * 5 * (i + 1)};
            CHECK(b.atPauses[static_cast<std::size_t>(i)] == expected);
        }
        CHECK(at(*tilebutton[row.tile]) ==
              Point{from.x + row.direction.x * 55, from.y + row.direction.y * 55});
    }
}

TEST_CASE("a shuffle's move neither pauses nor congratulates") {
    Board b;
    arrange("123456789ABCDE.F");
    b.setEnabledAll(false);
    b.move(15);
    CHECK(layout() == kSolved);
    CHECK(b.atPauses.empty());
    CHECK(b.messages.empty());
}

// Button1 alone is read as the flag.
TEST_CASE("Button1's enabled state stands for all the buttons") {
    Board b;
    arrange("123456789ABCDE.F");
    tilebutton[1]->SetEnabled(false);
    b.move(15);
    CHECK(layout() == kSolved);
    CHECK(b.atPauses.empty());
    CHECK(b.messages.empty());

    arrange("123456789ABCDE.F");
    tilebutton[1]->SetEnabled(true);
    tilebutton[15]->SetEnabled(false);
    b.move(15);
    CHECK(layout() == kSolved);
    CHECK(b.atPauses.size() == 10U);
    CHECK(b.messages == kCongratulated);
}

TEST_CASE("the congratulation follows only a user's move that solves the board") {
    struct Row {
        std::string name;
        std::string start;
        int tile;
        bool congratulated;
    };
    const std::vector<Row> rows = {
        {"the last tile slides left", "123456789ABCDE.F", 15, true},
        {"the last tile slides up", "123456789AB.DEFC", 12, true},
        {"the blank ends in cell 16, unsolved", "213456789ABCDE.F", 15, false},
        {"leaving the solved board sideways", kSolved, 15, false},
        {"leaving the solved board downwards", kSolved, 12, false},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Board b;
        arrange(row.start);
        b.move(row.tile);
        CHECK(b.messages == (row.congratulated ? kCongratulated : std::vector<std::string>{}));
    }
}

// The neighbours a random move chooses from, by blank cell, in the order the draw uses.
TEST_CASE("the neighbours of each cell, in the order of the draw") {
    // clang-format off
    const std::vector<std::vector<int>> expected = {
        {2, 5},      {1, 3, 6},      {2, 4, 7},       {3, 8},
        {1, 9, 6},   {2, 10, 5, 7},  {3, 11, 6, 8},   {4, 12, 7},
        {5, 13, 10}, {6, 14, 9, 11}, {7, 15, 10, 12}, {8, 16, 11},
        {14, 9},     {13, 15, 10},   {14, 16, 11},    {15, 12},
    };
    // clang-format on
    for (int blank = 1; blank <= board::kCells; ++blank) {
        CAPTURE(blank);
        std::vector<int> offered;
        offered.reserve(4);
        for (int r = 0; r < board::neighbourcount(blank); ++r) {
            offered.push_back(board::neighbour(blank, r));
        }
        CHECK(offered == expected[static_cast<std::size_t>(blank - 1)]);
        // Exactly the cells that share a side with the blank's cell.
        std::set<int> sides;
        for (int c = 1; c <= board::kCells; ++c) {
            const int rows = std::abs((c - 1) / 4 - (blank - 1) / 4);
            const int columns = std::abs((c - 1) % 4 - (blank - 1) % 4);
            if (rows + columns == 1) {
                sides.insert(c);
            }
        }
        CHECK(std::set<int>(offered.begin(), offered.end()) == sides);
    }
}

TEST_CASE("long random walks keep the invariants and reach every cell") {
    Board b;
    for (const std::uint64_t seed : {1U, 2U, 3U}) {
        CAPTURE(seed);
        toolkit::testing::SeedRandom(seed);
        std::set<int> blanks;
        for (int i = 0; i < 5000; ++i) {
            const std::string before = layout();
            board::randommove();
            // Exactly one tile moved, into the blank.
            if (cellsChanged(before, layout()) != 2 || !support::brokenInvariant().empty()) {
                CAPTURE(i);
                CHECK(cellsChanged(before, layout()) == 2);
                CHECK(support::brokenInvariant() == "");
                break;
            }
            blanks.insert(board::blank());
        }
        CHECK(blanks.size() == 16U);
    }
    for (const auto* button : b.buttons) {
        CHECK(button->Enabled());
    }
    CHECK(b.atPauses.empty());
    CHECK(b.messages.empty());
}

TEST_CASE("a shuffle leaves every button enabled and the board solvable") {
    const Board b;
    toolkit::testing::SeedRandom(7);
    board::shuffle();
    for (int t = 1; t <= board::kTiles; ++t) {
        CAPTURE(t);
        CHECK(tilebutton[t]->Enabled());
    }
    CHECK(support::solvable(layout()));
    CHECK(layout() != kSolved);
    CHECK(support::brokenInvariant() == "");
    CHECK(b.atPauses.empty());
    CHECK(b.messages.empty());
}

TEST_CASE("different seeds shuffle differently, the same seed alike") {
    const Board b;
    std::vector<std::string> results;
    for (const std::uint64_t seed : {1U, 2U, 1U}) {
        board::reset();
        toolkit::testing::SeedRandom(seed);
        board::shuffle();
        results.push_back(layout());
    }
    CHECK(results[0] != results[1]);
    CHECK(results[0] == results[2]);
}

// With the same draws, a shuffle ends where 150 random moves end. Seeds whose walk comes back
// there within two moves, or four moves earlier, could not tell a shuffle of 146, 148 or 152
// moves from one of 150, and are passed over (which seeds those are depends on the standard
// library's distribution); an odd number off, the blank would stand elsewhere.
TEST_CASE("a shuffle is 150 random moves") {
    const Board b;
    int telling = 0;
    for (std::uint64_t seed = 1; seed <= 20 && telling < 3; ++seed) {
        CAPTURE(seed);
        board::reset();
        toolkit::testing::SeedRandom(seed);
        std::vector<std::string> walk{kSolved};  // walk[i]: after i random moves
        for (int i = 0; i < board::kShuffleMoves + 2; ++i) {
            board::randommove();
            walk.push_back(layout());
        }
        if (walk[146] == walk[150] || walk[148] == walk[150] || walk[152] == walk[150]) {
            continue;
        }
        ++telling;
        board::reset();
        toolkit::testing::SeedRandom(seed);
        board::shuffle();
        CHECK(layout() == walk[150]);
    }
    CHECK(telling == 3);
}

// From here on the cases watch the event loop, which needs the window system.

// Between two random moves, waiting events run: one posted before the shuffle sees the board
// exactly one move on, with the buttons enabled.
TEST_CASE("events run between two random moves") {
    toolkit::Application.Initialize();
    const Board b;
    toolkit::testing::SeedRandom(11);
    std::string seen;
    bool enabledThen = false;
    toolkit::testing::Post([&] {
        seen = layout();
        enabledThen = tilebutton[1]->Enabled() && tilebutton[15]->Enabled();
    });
    board::shuffle();
    REQUIRE(seen.size() == kSolved.size());
    CHECK(cellsChanged(seen, kSolved) == 2);
    CHECK(enabledThen);
}

// An action that posts itself anew runs once each time the queue is handled, so it sees every
// move, as each moves the blank.
TEST_CASE("a shuffle handles the queue after each of its 150 moves") {
    toolkit::Application.Initialize();
    const Board b;
    int moves = 0;
    int rounds = 0;
    bool counting = true;
    std::int32_t lastBlank = board::blank();
    std::function<void()> count = [&] {
        ++rounds;
        if (board::blank() != lastBlank) {
            ++moves;
            lastBlank = board::blank();
        }
        if (counting) {
            toolkit::testing::Post(count);
        }
    };
    toolkit::testing::Post(count);
    toolkit::testing::SeedRandom(5);
    board::shuffle();
    counting = false;
    toolkit::Application.ProcessMessages();
    CHECK(moves == board::kShuffleMoves);
    CHECK(rounds == board::kShuffleMoves + 1);
}

// A double-click during a shuffle starts another inside it, which runs its 150 moves before
// the outer one goes on. Here an action posted once stands for the double-click.
TEST_CASE("a shuffle asked for during a shuffle runs inside it") {
    toolkit::Application.Initialize();
    const Board b;
    int moves = 0;
    bool counting = true;
    std::int32_t lastBlank = board::blank();
    std::function<void()> count = [&] {
        moves += board::blank() != lastBlank ? 1 : 0;
        lastBlank = board::blank();
        if (counting) {
            toolkit::testing::Post(count);
        }
    };
    toolkit::testing::Post(count);
    int nestedMoves = -1;
    toolkit::testing::Post([&] {
        const int before = moves;
        // Posted while this runs, the count runs in the loops of the shuffle it starts.
        toolkit::testing::Post(count);
        board::shuffle();
        nestedMoves = moves - before;
    });
    toolkit::testing::SeedRandom(9);
    board::shuffle();
    counting = false;
    toolkit::Application.ProcessMessages();
    CHECK(nestedMoves == board::kShuffleMoves);
    CHECK(moves == 2 * board::kShuffleMoves);
    CHECK(support::brokenInvariant() == "");
}

// A flood: after every move a shuffle is asked for again, 10,000 times. Unbounded, each would
// nest inside the last until the stack ran out. They nest kMaxNesting deep at most, and the
// last request is still followed by a whole shuffle.
TEST_CASE("a flood of shuffles nests no deeper than the limit") {
    toolkit::Application.Initialize();
    const Board b;
    constexpr int kRequests = 10000;
    int requests = 0;
    int inside = 0;  // requests being handled, one inside another
    int deepest = 0;
    int moves = 0;
    int movesAtLastRequest = 0;
    std::int32_t lastBlank = board::blank();
    bool counting = true;
    // Runs each time the queue is handled, in the deepest loop, and counts the moves; until
    // the requests run out, it asks for a shuffle each time.
    std::function<void()> request = [&] {
        moves += board::blank() != lastBlank ? 1 : 0;
        lastBlank = board::blank();
        if (!counting) {
            return;
        }
        toolkit::testing::Post(request);
        if (requests == kRequests) {
            return;
        }
        ++requests;
        movesAtLastRequest = moves;
        deepest = std::max(deepest, ++inside);
        board::shuffle();
        --inside;
    };
    toolkit::testing::SeedRandom(4);
    toolkit::testing::Post(request);
    board::shuffle();
    counting = false;
    toolkit::Application.ProcessMessages();
    CHECK(requests == kRequests);
    // The first shuffle is the test's own; the request handled inside the deepest is folded.
    CHECK(deepest == board::kMaxNesting);
    CHECK(moves - movesAtLastRequest >= board::kShuffleMoves);
    CHECK(support::brokenInvariant() == "");
    CHECK(support::solvable(layout()));
    for (int t = 1; t <= board::kTiles; ++t) {
        CAPTURE(t);
        CHECK(tilebutton[t]->Enabled());
    }
}
