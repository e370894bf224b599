// The main window as its description builds it, with its handlers and the keyboard hook,
// driven as the window system drives it: presses at points of the window, keys to whatever
// has the focus, the box as the user sees it. Written against the toolkit's contract alone.

#include <algorithm>
#include <cstdint>
#include <doctest/doctest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/tables.h"
#include "testkit/positions.h"
#include "toolkit/accessible_grid.h"
#include "toolkit/description.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"
#include "ui/form1.h"

namespace tt = toolkit::testing;

using board::cellxy;
using board::tilebutton;
using support::arrange;
using support::layout;
using toolkit::Application;
using toolkit::VK_DOWN;
using toolkit::VK_F2;
using toolkit::VK_LEFT;
using toolkit::VK_RETURN;
using toolkit::VK_RIGHT;
using toolkit::VK_TAB;
using toolkit::VK_UP;

namespace {

const std::string kSolved{support::kSolved};
const std::string kTitle = "Сдвигуша by Drovnik";

// The tile's button, found by the name the description gives it.
toolkit::TButton* button(int tile) {
    const std::string name = "Button" + std::to_string(tile);
    for (const auto& control : Form1->Controls()) {
        if (control->Name == name) {
            return control.get();
        }
    }
    return nullptr;
}

struct Point {
    int x;
    int y;
};

Point centreOf(int tile) {
    const toolkit::TButton& b = *tilebutton[tile];
    return {b.Left() + b.Width / 2, b.Top() + b.Height / 2};
}

void click(Point at, int gapMs = 1000) {
    tt::Click(*Form1, at.x, at.y, gapMs);
}

void clickTile(int tile) {
    click(centreOf(tile));
}

int cellsChanged(const std::string& from, const std::string& to) {
    int changed = 0;
    for (std::size_t c = 0; c < from.size(); ++c) {
        changed += from[c] != to[c] ? 1 : 0;
    }
    return changed;
}

// The window system set up once, the pauses skipped and the box's text collected; the form
// released after each case.
class Game {
public:
    Game() {
        Application.Initialize();
        Application.Title = kTitle;
        tt::SeedRandom(1);
        tt::InterceptPauses([] {});
        tt::InterceptMessages([this](std::string_view text) { messages.emplace_back(text); });
    }
    ~Game() {
        Application.ReleaseForms();
        Form1 = nullptr;
        tt::InterceptPauses({});
        tt::InterceptMessages({});
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    Game(Game&&) = delete;
    Game& operator=(Game&&) = delete;

    // Starts the game as Application.Run does, without its loop, and waits for the window to
    // take the keyboard.
    static void start() {
        Application.CreateForm(Form1);
        tt::ShowMainForm();
        tt::Activate(*Form1);
        REQUIRE(tt::IsActive(*Form1));
    }

    std::vector<std::string> messages;
};

const std::vector<std::string> kCongratulated{"Поздравляю!"};

void collectNames(const toolkit::DescriptionObject& object, std::set<std::string>& objects,
                  std::set<std::string>& handlers) {
    for (const toolkit::DescriptionProperty& property : object.properties) {
        if (property.name.rfind("On", 0) == 0) {
            handlers.insert(property.value.text);
        }
    }
    for (const toolkit::DescriptionObject& child : object.children) {
        objects.insert(child.name);
        collectNames(child, objects, handlers);
    }
}

}  // namespace

// ---- The names the description binds by ----

TEST_CASE("the description names exactly the fields and handlers the form publishes") {
    const toolkit::DescriptionObject root = toolkit::ReadDescription(TForm1::Published.description);
    CHECK(root.className == TForm1::Published.className);
    std::set<std::string> objects;
    std::set<std::string> handlers;
    collectNames(root, objects, handlers);
    std::set<std::string> fields;
    for (const auto& field : TForm1::Published.fields) {
        fields.emplace(field.first);
    }
    std::set<std::string> published;
    for (const auto& handler : TForm1::Published.handlers) {
        published.emplace(handler.first);
    }
    CHECK(fields.size() == TForm1::Published.fields.size());  // each name once
    CHECK(published.size() == TForm1::Published.handlers.size());
    CHECK(objects == fields);
    CHECK(handlers == published);
    // Each event names the handler of its own object.
    for (const toolkit::DescriptionObject& child : root.children) {
        CAPTURE(child.name);
        std::string onClick;
        for (const toolkit::DescriptionProperty& property : child.properties) {
            if (property.name == "OnClick") {
                onClick = property.value.text;
            }
        }
        CHECK(onClick == child.name + "Click");
    }
}

TEST_CASE_FIXTURE(Game, "building the form fills every field and binds every event") {
    Application.CreateForm(Form1);
    REQUIRE(Form1 != nullptr);
    CHECK(Application.MainForm() == Form1);
    CHECK(Form1->Controls().size() == TForm1::Published.fields.size());
    for (const auto& field : TForm1::Published.fields) {
        const std::string name{field.first};
        CAPTURE(name);
        toolkit::TButton* tile = Form1->*field.second;
        REQUIRE(tile != nullptr);
        CHECK(tile->Name == name);
        CHECK(static_cast<bool>(tile->OnClick));
    }
    // OnCreate ran FormCreate: the hook is in place and the board has the buttons.
    CHECK(static_cast<bool>(Application.OnMessage));
    for (int n = 1; n <= board::kTiles; ++n) {
        CAPTURE(n);
        CHECK(tilebutton[n] == button(n));
    }
    // Each button's OnClick moves that very button: tile n alone next to the blank.
    for (int n = 1; n <= board::kTiles; ++n) {
        CAPTURE(n);
        std::string position = kSolved;
        const int cell = n % 4 == 0 ? n - 1 : n + 1;  // a neighbour in the same row
        std::swap(position[static_cast<std::size_t>(cell - 1)], position[15]);
        arrange(position);
        button(n)->OnClick();
        CHECK(tilebutton[n]->Left() == cellxy[cell].x);
        CHECK(tilebutton[n]->Top() == cellxy[cell].y);
    }
    // The form's own events shuffle.
    for (const auto* event : {&Form1->OnActivate, &Form1->OnDblClick}) {
        board::reset();
        REQUIRE(static_cast<bool>(*event));
        (*event)();
        CHECK(cellsChanged(layout(), kSolved) > 2);
    }
}

TEST_CASE_FIXTURE(Game, "the window and its tiles as described") {
    Application.CreateForm(Form1);
    CHECK(Form1->Caption == kTitle);
    CHECK(Form1->ClientWidth == 235);
    CHECK(Form1->ClientHeight == 235);
    CHECK(Form1->Left() == 266);
    CHECK(Form1->Top() == 116);
    CHECK(Form1->BorderStyle == toolkit::TBorderStyle::bsSingle);
    CHECK(Form1->BorderIcons.biSystemMenu);
    CHECK(Form1->BorderIcons.biMinimize);
    CHECK_FALSE(Form1->BorderIcons.biMaximize);
    CHECK(Form1->Font.Height == 11);
    for (int n = 1; n <= board::kTiles; ++n) {
        CAPTURE(n);
        const toolkit::TButton& tile = *button(n);
        CHECK(tile.Left() == 10 + 55 * ((n - 1) % 4));
        CHECK(tile.Top() == 10 + 55 * ((n - 1) / 4));
        CHECK(tile.Width == 50);
        CHECK(tile.Height == 50);
        CHECK(tile.Caption == std::to_string(n));
        CHECK_FALSE(tile.ParentFont);
        CHECK(tile.Font.Height == 24);
        CHECK(tile.TabOrder == n - 1);
        CHECK_FALSE(tile.TabStop);
    }
}

// ---- Clicks ----

// Each tile's click reaches its own handler, which moves that tile and focuses it.
TEST_CASE_FIXTURE(Game, "every tile's click moves that tile and focuses it") {
    start();
    for (int n = 1; n <= board::kTiles; ++n) {
        CAPTURE(n);
        // Tile n alone next to the blank in its row: the blank goes beside it.
        std::string position = kSolved;
        const int cell = n % 4 == 0 ? n - 1 : n + 1;
        std::swap(position[static_cast<std::size_t>(cell - 1)], position[15]);
        arrange(position);
        clickTile(n);
        CHECK(tilebutton[n]->Left() == cellxy[cell].x);
        CHECK(tilebutton[n]->Top() == cellxy[cell].y);
        CHECK(tt::FocusedButton() == button(n));
    }
}

TEST_CASE_FIXTURE(Game, "a click on a tile away from the blank only focuses it") {
    start();
    arrange("12345.6789ABCDEF");
    clickTile(1);
    clickTile(15);
    CHECK(layout() == "12345.6789ABCDEF");
    CHECK(tt::FocusedButton() == button(15));
    // A click on the blank cell or a gap does nothing either.
    click({cellxy[6].x + 25, cellxy[6].y + 25});
    click({62, 30});
    CHECK(layout() == "12345.6789ABCDEF");
    CHECK(messages.empty());
}

// ---- Activation ----

// The shuffle runs as the window is first shown, before the queue, and the first paint that
// waits in it, is handled: what was posted before sees the board one move on.
TEST_CASE_FIXTURE(Game, "the first showing shuffles before anything waiting is handled") {
    Application.CreateForm(Form1);
    CHECK(layout() == kSolved);
    std::string firstHandled;
    tt::Post([&] { firstHandled = layout(); });
    tt::ShowMainForm();
    REQUIRE(firstHandled.size() == kSolved.size());
    CHECK(cellsChanged(firstHandled, kSolved) == 2);
    CHECK(cellsChanged(layout(), kSolved) > 2);
    CHECK(support::solvable(layout()));
}

TEST_CASE_FIXTURE(Game, "later activations do not shuffle") {
    start();
    const std::string shuffled = layout();
    tt::Minimise(*Form1);
    tt::Restore(*Form1);
    tt::Activate(*Form1);
    CHECK(tt::IsActive(*Form1));
    CHECK(layout() == shuffled);
}

// ---- Double-clicks ----

// From the solved board. A tile next to the blank slides away under the pointer at the first
// press; the second then lands on the empty cell, which pairs with nothing.
TEST_CASE_FIXTURE(Game, "double-clicks") {
    struct Row {
        std::string name;
        Point at;
        std::string after;  // empty where the board is shuffled
    };
    const std::vector<Row> rows = {
        {"on the margin", {3, 120}, ""},
        {"on a gap between tiles", {62, 90}, ""},
        {"on the blank cell", {200, 200}, ""},
        {"on a tile next to the blank", {200, 145}, "123456789AB.DEFC"},
        {"on a tile far from the blank", {35, 35}, kSolved},
    };
    start();
    for (const Row& row : rows) {
        CAPTURE(row.name);
        board::reset();
        click(row.at);
        click(row.at, 50);
        if (row.after.empty()) {
            CHECK(cellsChanged(layout(), kSolved) > 2);
        } else {
            CHECK(layout() == row.after);
        }
        CHECK(support::brokenInvariant() == "");
    }
}

TEST_CASE_FIXTURE(Game, "after a shuffle no tile has the focus") {
    start();
    clickTile(1);
    CHECK(tt::FocusedButton() == button(1));
    Form1->DblClick();
    CHECK(tt::FocusedButton() == nullptr);
}

// ---- Keys ----

// Each arrow key moves the tile on the blank's far side, if there is one.
TEST_CASE_FIXTURE(Game, "arrow keys") {
    struct Row {
        std::string start;
        std::uintptr_t key;
        std::string after;
    };
    const std::string inside = "12345.6789ABCDEF";
    const std::string topLeft = ".123456789ABCDEF";
    const std::string bottomRight = "123456789ABCDEF.";
    const std::string topRight = "123.456789ABCDEF";
    const std::string bottomLeft = "123456789ABC.DEF";
    const std::vector<Row> rows = {
        {inside, VK_LEFT, "123456.789ABCDEF"},
        {inside, VK_RIGHT, "1234.56789ABCDEF"},
        {inside, VK_UP, "123459678.ABCDEF"},
        {inside, VK_DOWN, "1.34526789ABCDEF"},
        {topLeft, VK_LEFT, "1.23456789ABCDEF"},
        {topLeft, VK_UP, "4123.56789ABCDEF"},
        {topLeft, VK_RIGHT, topLeft},
        {topLeft, VK_DOWN, topLeft},
        {bottomRight, VK_RIGHT, "123456789ABCDE.F"},
        {bottomRight, VK_DOWN, "123456789AB.DEFC"},
        {bottomRight, VK_LEFT, bottomRight},
        {bottomRight, VK_UP, bottomRight},
        {topRight, VK_LEFT, topRight},
        {topRight, VK_UP, "1237456.89ABCDEF"},
        {bottomLeft, VK_RIGHT, bottomLeft},
        {bottomLeft, VK_DOWN, "12345678.ABC9DEF"},
    };
    start();
    for (const Row& row : rows) {
        CAPTURE(row.start);
        CAPTURE(row.key);
        arrange(row.start);
        tt::Key(row.key);
        CHECK(layout() == row.after);
        CHECK(support::brokenInvariant() == "");
    }
}

TEST_CASE_FIXTURE(Game, "modifiers make no difference to an arrow key") {
    const std::vector<std::pair<std::string, tt::Modifiers>> rows = {
        {"Shift", {true, false, false, false}},
        {"Ctrl", {false, true, false, false}},
        {"keypad", {false, false, false, true}},
    };
    start();
    for (const auto& row : rows) {
        CAPTURE(row.first);
        arrange("12345.6789ABCDEF");
        tt::Key(VK_LEFT, row.second);
        CHECK(layout() == "123456.789ABCDEF");
    }
}

// The hook swallows the four arrows, moved or not, and F2, and nothing else.
TEST_CASE_FIXTURE(Game, "the hook swallows the arrow keys and F2, and only those") {
    struct Row {
        std::string name;
        std::uint32_t message;
        std::uintptr_t key;
        bool handled;
    };
    const std::uint32_t down = toolkit::WM_KEYDOWN;
    const std::uint32_t up = toolkit::WM_KEYUP;
    const std::vector<Row> rows = {
        {"Left, moves", down, 37, true},
        {"Up, moves", down, 38, true},
        {"Right, nothing to move", down, 39, true},
        {"Down, nothing to move", down, 40, true},
        {"release of an arrow", up, 37, false},
        {"Enter", down, 13, false},
        {"Tab", down, 9, false},
        {"Space", down, 32, false},
        {"Home, below the arrows", down, 36, false},
        {"Select, above the arrows", down, 41, false},
        {"no code", down, 0, false},
        {"F2, a new game", down, 113, true},
        {"release of F2", up, 113, false},
    };
    start();
    for (const Row& row : rows) {
        CAPTURE(row.name);
        arrange("123456789ABCDEF.");
        toolkit::TMsg msg{row.message, row.key};
        bool handled = false;
        Form1->HandleMessages(msg, handled);
        CHECK(handled == row.handled);
    }
}

// Qt, for one, would move the focus between the buttons with the arrows; here only a move
// does, to the tile that moved.
TEST_CASE_FIXTURE(Game, "arrow keys never move the focus but by a move") {
    start();
    arrange(".123456789ABCDEF");
    clickTile(5);  // diagonal: no move
    CHECK(tt::FocusedButton() == button(5));
    tt::Key(VK_RIGHT);
    tt::Key(VK_DOWN);
    CHECK(tt::FocusedButton() == button(5));
    CHECK(layout() == ".123456789ABCDEF");
    tt::Key(VK_LEFT);
    CHECK(layout() == "1.23456789ABCDEF");
    CHECK(tt::FocusedButton() == button(1));
}

// Handled is set only after the click has returned: after the move and its box.
TEST_CASE_FIXTURE(Game, "Handled is set after the move and its box") {
    start();
    arrange("123456789ABCDE.F");
    toolkit::TMsg msg{toolkit::WM_KEYDOWN, VK_LEFT};
    bool handled = false;
    bool handledWhileBoxOpen = true;
    tt::InterceptMessages([&](std::string_view) { handledWhileBoxOpen = handled; });
    Form1->HandleMessages(msg, handled);
    CHECK_FALSE(handledWhileBoxOpen);
    CHECK(handled);
    CHECK(layout() == kSolved);
}

TEST_CASE_FIXTURE(Game, "Enter moves the last moved tile back, without Shift") {
    start();
    arrange("12345.6789ABCDEF");
    clickTile(6);
    CHECK(layout() == "123456.789ABCDEF");
    tt::Key(VK_RETURN);
    CHECK(layout() == "12345.6789ABCDEF");
    tt::Key(VK_UP);  // a key's move focuses its tile, too
    CHECK(layout() == "123459678.ABCDEF");
    tt::Key(VK_RETURN, {false, false, false, true});  // the keypad's Enter
    CHECK(layout() == "12345.6789ABCDEF");
    tt::Key(VK_RETURN, {true, false, false, false});
    CHECK(layout() == "12345.6789ABCDEF");
    tt::Key(VK_RETURN, {false, true, false, false});
    CHECK(layout() == "12345.6789ABCDEF");
}

TEST_CASE_FIXTURE(Game, "Tab does nothing") {
    start();
    arrange("12345.6789ABCDEF");
    clickTile(6);
    tt::Key(VK_TAB);
    tt::Key(VK_TAB, {true, false, false, false});
    CHECK(tt::FocusedButton() == button(6));
    CHECK(layout() == "123456.789ABCDEF");
}

// ---- The box ----

TEST_CASE_FIXTURE(Game, "solving shows the box, and the board stays solved") {
    start();
    arrange("123456789ABCDE.F");
    tt::Key(VK_LEFT);
    CHECK(messages == kCongratulated);
    CHECK(layout() == kSolved);
    // The window gets the keyboard back without a new shuffle.
    tt::Activate(*Form1);
    CHECK(tt::IsActive(*Form1));
    CHECK(layout() == kSolved);
    CHECK(messages == kCongratulated);
}

// F2 is the keyboard's double-click on the free area: a new game, but not under the box.
TEST_CASE_FIXTURE(Game, "F2 starts a new game, except under the box") {
    tt::InterceptMessages({});
    start();
    board::reset();
    tt::Key(VK_F2);
    CHECK(cellsChanged(layout(), kSolved) > 2);
    CHECK(support::brokenInvariant() == "");
    arrange("123456789ABCDE.F");
    std::string underBox;
    tt::WhenBoxOpens([&](const tt::BoxView& /*box*/) {
        CHECK_FALSE(Form1->Enabled());
        tt::Key(VK_F2);
        underBox = layout();
        tt::Key(VK_RETURN);
    });
    tt::Key(VK_LEFT);
    CHECK(underBox == kSolved);
    CHECK(Form1->Enabled());
    tt::Key(VK_F2);
    CHECK(cellsChanged(layout(), kSolved) > 2);
}

// With the real box: arrow keys still move tiles beneath it, and solving again opens a second
// box on top of the first. Esc closes the second, Enter the first.
TEST_CASE_FIXTURE(Game, "arrow keys work under the box") {
    tt::InterceptMessages({});
    start();
    arrange("123456789ABCDE.F");
    std::vector<std::string> seen;
    std::string beneath;
    tt::WhenBoxOpens([&](const tt::BoxView& first) {
        seen.push_back("open: " + first.title + ": " + first.text);
        tt::Key(VK_RIGHT);
        beneath = layout();
        tt::WhenBoxOpens([&](const tt::BoxView& second) {
            seen.push_back("open: " + second.title + ": " + second.text);
            tt::Key(toolkit::VK_ESCAPE);
            seen.emplace_back("escaped");
        });
        tt::Key(VK_LEFT);  // solves again
        tt::Key(VK_RETURN);
        seen.emplace_back("entered");
    });
    tt::Key(VK_LEFT);
    const std::string box = "open: " + kTitle + ": Поздравляю!";
    CHECK(seen == std::vector<std::string>{box, box, "escaped", "entered"});
    CHECK(beneath == "123456789ABCDE.F");
    CHECK(layout() == kSolved);
    // The boxes are gone: keys reach the window again.
    tt::Key(VK_RIGHT);
    CHECK(layout() == "123456789ABCDE.F");
    tt::Activate(*Form1);
    CHECK(layout() == "123456789ABCDE.F");
}

// ---- A move during a shuffle ----

// A click between two random moves is the user's: it pauses, and the board stays whole.
TEST_CASE_FIXTURE(Game, "a move during a shuffle is the user's") {
    start();
    board::reset();
    int pauses = 0;
    tt::InterceptPauses([&] { ++pauses; });
    bool clicked = false;
    tt::Post([&] {
        const std::int32_t b = board::blank();
        tilebutton[board::celltile[b - 1]]->Click();
        clicked = true;
    });
    Form1->DblClick();
    CHECK(clicked);
    CHECK(pauses == 10);
    CHECK(support::brokenInvariant() == "");
    for (int t = 1; t <= board::kTiles; ++t) {
        CHECK(tilebutton[t]->Enabled());
    }
}

// ---- The table assistive technology reads ----

namespace {

// The board as the table shows it, in layout()'s letters.
std::string tableLayout() {
    const toolkit::AccessibleGrid& grid = Form1->Grid();
    std::string cells;
    for (int row = 0; row < grid.Rows(); ++row) {
        for (int column = 0; column < grid.Columns(); ++column) {
            char symbol = '.';
            for (int t = 1; t <= board::kTiles; ++t) {
                if (grid.At(row, column) == tilebutton[t]) {
                    symbol = "0123456789ABCDEF"[t];
                }
            }
            cells += symbol;
        }
    }
    return cells;
}

}  // namespace

TEST_CASE_FIXTURE(Game, "the table follows the board, and a slide changes it once, halfway") {
    start();
    const toolkit::AccessibleGrid& grid = Form1->Grid();
    CHECK(grid.Rows() == 4);
    CHECK(grid.Columns() == 4);
    CHECK(tableLayout() == layout());
    for (const std::string_view position :
         {".123456789ABCDEF", "FEDCBA987654321.", "12345.6789ABCDEF"}) {
        arrange(position);
        CHECK(tableLayout() == position);
    }
    // Tile 6 slides right into the blank: the table is read at each of the slide's pauses.
    std::vector<std::string> seen;
    tt::InterceptPauses([&] { seen.push_back(tableLayout()); });
    clickTile(6);
    REQUIRE(seen.size() == 10);
    const auto before = std::count(seen.begin(), seen.end(), "12345.6789ABCDEF");
    const auto after = std::count(seen.begin(), seen.end(), "123456.789ABCDEF");
    CHECK(before == 5);
    CHECK(after == 5);
    CHECK(tableLayout() == "123456.789ABCDEF");
    const auto cell = grid.CellOf(*button(6));
    REQUIRE(cell.has_value());
    CHECK(cell->row == 1);
    CHECK(cell->column == 1);
    CHECK(grid.At(1, 2) == nullptr);
    CHECK(grid.At(4, 0) == nullptr);
}
