// A blind player's game, as a screen reader would play it: the real game started beside this
// program, its board read from its MSAA tree alone (table, rows, cells, each cell's button),
// checked against the places the buttons' own objects give, and solved with the arrow keys
// sent through the system's input, the tree read again after every move. Then the box, read
// from the top-level windows; F2 under it does nothing; Enter closes it; F2 deals a new board.
//
//   msaa_play_test GAME.exe

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testkit/msaa.h"
#include "testkit/positions.h"
#include "testkit/solver.h"

// clang-format off
#include <windows.h>
#include <ole2.h>
#include <oleacc.h>
// clang-format on

namespace {

using Clock = std::chrono::steady_clock;
using msaa::Location;
using msaa::Name;
using msaa::Ref;
using msaa::Role;
using msaa::Self;
using msaa::State;
constexpr std::wstring_view kCaption = L"Сдвигуша by Drovnik";
constexpr std::wstring_view kCongratulation = L"Поздравляю!";
constexpr int kSide = 4;

struct Tally {
    int passed = 0;
    int failed = 0;
};

Tally& TheTally() {
    static Tally tally;
    return tally;
}

void Check(bool ok, const std::string& what) {
    if (ok) {
        ++TheTally().passed;
    } else {
        ++TheTally().failed;
        std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    }
}

// The line every test of the suite ends with, and the status.
int Report() {
    std::printf("%d passed, %d failed\n", TheTally().passed, TheTally().failed);
    return TheTally().failed == 0 ? 0 : 1;
}

std::string Narrow(std::wstring_view text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                        nullptr, nullptr);
    return narrow;
}

// Waits, handling what comes to this thread meanwhile (COM's calls, the WinEvents).
void Pump(std::chrono::milliseconds period) {
    const auto until = Clock::now() + period;
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()) + 1,
                                  QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Until the condition holds, for ten seconds at most.
bool WaitFor(const std::function<bool()>& condition) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > until) {
            return false;
        }
        Pump(std::chrono::milliseconds(20));
    }
    return true;
}

// The children as objects, through AccessibleChildren, as a reader walks a tree.
std::vector<Ref<IAccessible>> Children(IAccessible* object) {
    LONG count = 0;
    if (FAILED(object->get_accChildCount(&count)) || count <= 0) {
        return {};
    }
    std::vector<VARIANT> found(static_cast<std::size_t>(count));
    LONG obtained = 0;
    if (FAILED(AccessibleChildren(object, 0, count, found.data(), &obtained))) {
        return {};
    }
    std::vector<Ref<IAccessible>> children;
    for (LONG i = 0; i < obtained; ++i) {
        VARIANT& child = found[static_cast<std::size_t>(i)];
        if (child.vt == VT_DISPATCH && child.pdispVal != nullptr) {
            void* accessible = nullptr;
            if (SUCCEEDED(child.pdispVal->QueryInterface(__uuidof(IAccessible), &accessible))) {
                children.emplace_back(static_cast<IAccessible*>(accessible));
            }
        }
        VariantClear(&child);
    }
    return children;
}

Ref<IAccessible> FromDispatch(const VARIANT& value) {
    void* accessible = nullptr;
    if (value.vt == VT_DISPATCH && value.pdispVal != nullptr &&
        SUCCEEDED(value.pdispVal->QueryInterface(__uuidof(IAccessible), &accessible))) {
        return Ref<IAccessible>(static_cast<IAccessible*>(accessible));
    }
    return {};
}

// The object the table, a row or a cell says holds the focus.
Ref<IAccessible> Focused(IAccessible* object) {
    VARIANT focus{};
    if (FAILED(object->get_accFocus(&focus))) {
        return {};
    }
    Ref<IAccessible> found = FromDispatch(focus);
    VariantClear(&focus);
    return found;
}

// The board as the tree tells it, and what in the tree disagreed with itself or the screen.
struct Board {
    std::string position;  // positions.h's notation
    std::string focused;   // the name of the tile the focus chain leads to, or ""
    std::vector<std::string> faults;
    bool atRest = true;  // every tile stands in its cell
};

bool Near(LONG a, LONG b) {
    return std::abs(a - b) <= 1;
}

Board ReadBoard(IAccessible* table) {
    Board board;
    auto fault = [&](const std::string& what) { board.faults.push_back(what); };
    if (Role(table) != ROLE_SYSTEM_TABLE) {
        fault("the client object is no table");
    }
    if (Name(table) != kCaption) {
        fault("the table is named \"" + Narrow(Name(table)) + "\"");
    }
    const RECT client = Location(table);
    const double scale = static_cast<double>(client.right - client.left) / 235.0;
    const auto rows = Children(table);
    if (rows.size() != kSide) {
        fault("the table has " + std::to_string(rows.size()) + " rows");
        return board;
    }
    for (int r = 0; r < kSide; ++r) {
        IAccessible* row = rows[static_cast<std::size_t>(r)].Get();
        if (Role(row) != ROLE_SYSTEM_ROW) {
            fault("row " + std::to_string(r) + " is no row");
        }
        const auto cells = Children(row);
        if (cells.size() != kSide) {
            fault("row " + std::to_string(r) + " has " + std::to_string(cells.size()) + " cells");
            return board;
        }
        const RECT rowPlace = Location(row);
        for (int c = 0; c < kSide; ++c) {
            IAccessible* cell = cells[static_cast<std::size_t>(c)].Get();
            const std::string where = "cell " + std::to_string(r) + "," + std::to_string(c);
            if (Role(cell) != ROLE_SYSTEM_CELL) {
                fault(where + " is no cell");
            }
            // The cell where the board's geometry puts it on the screen, inside its row.
            const RECT place = Location(cell);
            const auto expected = [&](int at) {
                return static_cast<LONG>(std::lround((10 + 55 * at) * scale));
            };
            if (!Near(place.left - client.left, expected(c)) ||
                !Near(place.top - client.top, expected(r)) ||
                !Near(place.right - place.left, std::lround(50 * scale)) ||
                !Near(place.bottom - place.top, std::lround(50 * scale)) ||
                place.top != rowPlace.top || place.left < rowPlace.left ||
                place.right > rowPlace.right) {
                fault(where + " is out of its place");
            }
            const auto content = Children(cell);
            char shown = '.';
            if (content.size() == 1) {
                IAccessible* button = content.front().Get();
                const std::wstring name = Name(button);
                const int tile = std::atoi(Narrow(name).c_str());
                if (tile < 1 || tile > 15 || Name(cell) != name) {
                    fault(where + " holds \"" + Narrow(name) + "\", is named \"" +
                          Narrow(Name(cell)) + "\"");
                } else {
                    shown = "0123456789ABCDEF"[tile];
                }
                const RECT button_place = Location(button);
                if (EqualRect(&button_place, &place) == FALSE) {
                    board.atRest = false;
                }
            } else if (!content.empty() || !Name(cell).empty()) {
                fault(where + " holds " + std::to_string(content.size()) + " objects");
            }
            board.position += shown;
        }
    }
    if (Ref<IAccessible> row = Focused(table)) {
        if (Ref<IAccessible> cell = Focused(row.Get())) {
            if (Ref<IAccessible> button = Focused(cell.Get())) {
                board.focused = Narrow(Name(button.Get()));
                if ((State(button.Get()) & STATE_SYSTEM_FOCUSED) == 0) {
                    fault("the tile the focus leads to is not focused");
                }
                if (Name(cell.Get()) != Name(button.Get())) {
                    fault("the focused cell is named for another tile");
                }
            }
        }
    }
    return board;
}

// Every tile once, and the blank once.
bool Whole(const std::string& position) {
    std::string sorted = position;
    std::sort(sorted.begin(), sorted.end());
    return sorted == ".123456789ABCDEF";
}

// A message box the game shows: a dialog window of its process.
struct BoxSearch {
    DWORD process = 0;
    HWND found = nullptr;
};

BOOL CALLBACK NoteBox(HWND hwnd, LPARAM lParam) {
    auto& search = *reinterpret_cast<BoxSearch*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    wchar_t kind[16] = {};
    GetClassNameW(hwnd, kind, 16);
    if (process == search.process && IsWindowVisible(hwnd) != FALSE &&
        std::wstring_view(kind) == L"#32770") {
        search.found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindBox(DWORD process) {
    BoxSearch search{process, nullptr};
    EnumWindows(&NoteBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A press and release of a key, through the system's input, to the window in the foreground.
void Press(WORD vk) {
    const bool extended = vk >= VK_LEFT && vk <= VK_DOWN;
    INPUT input[2] = {};
    for (INPUT& key : input) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = vk;
        key.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        key.ki.dwFlags = extended ? KEYEVENTF_EXTENDEDKEY : 0;
    }
    input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

// The arrow that slides the tile into the blank, or 0 when it is not next to it.
WORD KeyFor(const std::string& position, int tile) {
    const auto at = static_cast<int>(position.find("0123456789ABCDEF"[tile]));
    const auto blank = static_cast<int>(position.find('.'));
    const int dr = at / kSide - blank / kSide;
    const int dc = at % kSide - blank % kSide;
    if (dr == 0 && dc == 1) {
        return VK_LEFT;
    }
    if (dr == 0 && dc == -1) {
        return VK_RIGHT;
    }
    if (dc == 0 && dr == 1) {
        return VK_UP;
    }
    if (dc == 0 && dr == -1) {
        return VK_DOWN;
    }
    return 0;
}

// What the game raised for readers: reorders of its client object, focus changes.
struct Events {
    DWORD process = 0;
    HWND form = nullptr;
    int reorders = 0;
    int focuses = 0;
};
Events& TheEvents() {
    static Events events;
    return events;
}

void CALLBACK NoteEvent(HWINEVENTHOOK /*hook*/, DWORD event, HWND hwnd, LONG object, LONG child,
                        DWORD /*thread*/, DWORD /*time*/) {
    Events& events = TheEvents();
    if (event == EVENT_OBJECT_REORDER && hwnd == events.form && object == OBJID_CLIENT &&
        child == CHILDID_SELF) {
        ++events.reorders;
    } else if (event == EVENT_OBJECT_FOCUS && hwnd != nullptr && GetParent(hwnd) == events.form) {
        ++events.focuses;
    }
}

std::wstring WindowsPath(std::string_view path) {
    // A path of the machine Wine runs on is on its drive Z:.
    std::wstring wide(path.begin(), path.end());
    if (!wide.empty() && wide.front() == L'/') {
        std::replace(wide.begin(), wide.end(), L'/', L'\\');
        wide.insert(0, L"Z:");
    }
    return wide;
}

// The box as a reader finds it: its frame's object, its client's, and the objects inside.
void ReadBox(HWND box) {
    Ref<IAccessible> frame;
    Ref<IAccessible> client;
    void* object = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(box, static_cast<DWORD>(OBJID_WINDOW),
                                             __uuidof(IAccessible), &object))) {
        frame = Ref<IAccessible>(static_cast<IAccessible*>(object));
    }
    if (SUCCEEDED(AccessibleObjectFromWindow(box, static_cast<DWORD>(OBJID_CLIENT),
                                             __uuidof(IAccessible), &object))) {
        client = Ref<IAccessible>(static_cast<IAccessible*>(object));
    }
    Check(frame && client, "the box has MSAA objects");
    if (!frame || !client) {
        return;
    }
    const LONG clientRole = Role(client.Get());
    std::printf("box: frame role %ld \"%s\", client role %ld \"%s\"\n", Role(frame.Get()),
                Narrow(Name(frame.Get())).c_str(), clientRole, Narrow(Name(client.Get())).c_str());
    Check(Name(client.Get()) == kCaption, "the box is named with the game's title");
    Check(clientRole == ROLE_SYSTEM_DIALOG || clientRole == ROLE_SYSTEM_CLIENT,
          "the box reads as a dialog, or as a window's client");
    // The client's children are the windows inside the box; each one's client object says
    // what it is (Wine's objects for a window's frame name nothing).
    bool text = false;
    bool ok = false;
    for (const auto& child : Children(client.Get())) {
        HWND window = nullptr;
        Ref<IAccessible> inner;
        if (SUCCEEDED(WindowFromAccessibleObject(child.Get(), &window)) &&
            SUCCEEDED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                                 __uuidof(IAccessible), &object))) {
            inner = Ref<IAccessible>(static_cast<IAccessible*>(object));
        }
        if (!inner) {
            continue;
        }
        const std::wstring name = Name(inner.Get());
        std::printf("box: child window: role %ld, state %#lx, \"%s\"\n", Role(inner.Get()),
                    State(inner.Get()), Narrow(name).c_str());
        text = text || name == kCongratulation;
        ok = ok || name == L"OK";
    }
    Check(text, "the box's text reads \"Поздравляю!\"");
    Check(ok, "the box's button reads \"OK\"");
}

// Every object of the table: the table, its rows and its cells.
std::vector<Ref<IAccessible>> TableObjects(IAccessible* table) {
    std::vector<Ref<IAccessible>> objects;
    table->AddRef();
    objects.emplace_back(table);
    for (auto& row : Children(table)) {
        for (auto& cell : Children(row.Get())) {
            objects.push_back(std::move(cell));
        }
        objects.push_back(std::move(row));
    }
    return objects;
}

VARIANT Number(LONG value) {
    VARIANT number{};
    number.vt = VT_I4;
    number.lVal = value;
    return number;
}

// A careless or hostile reader's arguments: child ids beside an object's children and far
// from them, ids that are no numbers, directions that are none, points off every screen.
constexpr std::array<LONG, 5> kHostileNumbers{-1, 5, 17, LONG_MIN, LONG_MAX};
constexpr std::array<LONG, 5> kHostileDirections{-1, 0, 9, LONG_MIN, LONG_MAX};
constexpr std::array<LONG, 3> kHostilePoints{-1, LONG_MIN, LONG_MAX};

std::vector<VARIANT> HostileChildren() {
    std::vector<VARIANT> ids;
    for (const LONG id : kHostileNumbers) {
        ids.push_back(Number(id));
    }
    VARIANT fraction{};
    fraction.vt = VT_R8;
    fraction.dblVal = 1.0;
    ids.push_back(VARIANT{});  // VT_EMPTY
    ids.push_back(fraction);
    return ids;
}

std::string Described(LONG number) {
    std::string text = "(";
    text += std::to_string(number);
    text += ")";
    return text;
}

// What an object answered that it should not have, for every method given hostile arguments;
// empty when each refused them as it should.
std::vector<std::string> HostileAnswers(IAccessible* object) {
    std::vector<std::string> wrong;
    const auto expect = [&](HRESULT got, HRESULT wanted, const std::string& call) {
        if (got != wanted) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%#lx", static_cast<unsigned long>(got));
            wrong.push_back(call + " answered " + hex);
        }
    };
    for (const VARIANT& id : HostileChildren()) {
        const std::string of = id.vt == VT_I4      ? Described(id.lVal)
                               : id.vt == VT_EMPTY ? std::string("(empty)")
                                                   : std::string("(a fraction)");
        IDispatch* child = nullptr;
        expect(object->get_accChild(id, &child), E_INVALIDARG, "get_accChild" + of);
        if (child != nullptr) {
            child->Release();
        }
        using Text = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);
        for (const auto& [name, method] : std::initializer_list<std::pair<const char*, Text>>{
                 {"get_accName", &IAccessible::get_accName},
                 {"get_accValue", &IAccessible::get_accValue},
                 {"get_accDescription", &IAccessible::get_accDescription},
                 {"get_accHelp", &IAccessible::get_accHelp},
                 {"get_accKeyboardShortcut", &IAccessible::get_accKeyboardShortcut},
                 {"get_accDefaultAction", &IAccessible::get_accDefaultAction}}) {
            BSTR text = nullptr;
            expect((object->*method)(id, &text), E_INVALIDARG, name + of);
            SysFreeString(text);
        }
        VARIANT value{};
        expect(object->get_accRole(id, &value), E_INVALIDARG, "get_accRole" + of);
        VariantClear(&value);
        expect(object->get_accState(id, &value), E_INVALIDARG, "get_accState" + of);
        VariantClear(&value);
        BSTR file = nullptr;
        LONG topic = 0;
        expect(object->get_accHelpTopic(&file, id, &topic), E_INVALIDARG, "get_accHelpTopic" + of);
        SysFreeString(file);
        expect(object->accSelect(SELFLAG_TAKEFOCUS, id), E_INVALIDARG, "accSelect" + of);
        LONG place = 0;
        expect(object->accLocation(&place, &place, &place, &place, id), E_INVALIDARG,
               "accLocation" + of);
        expect(object->accNavigate(NAVDIR_NEXT, id, &value), E_INVALIDARG, "accNavigate" + of);
        VariantClear(&value);
        expect(object->accDoDefaultAction(id), E_INVALIDARG, "accDoDefaultAction" + of);
    }
    for (const LONG direction : kHostileDirections) {
        VARIANT value{};
        expect(object->accNavigate(direction, Self(), &value), E_INVALIDARG,
               "accNavigate" + Described(direction));
        VariantClear(&value);
        expect(object->accSelect(direction, Self()), DISP_E_MEMBERNOTFOUND,
               "accSelect flags" + Described(direction));
    }
    for (const LONG point : kHostilePoints) {
        VARIANT value{};
        expect(object->accHitTest(point, point, &value), S_FALSE, "accHitTest" + Described(point));
        VariantClear(&value);
    }
    return wrong;
}

// The windows of the game's tiles.
std::vector<HWND> Tiles(HWND form) {
    std::vector<HWND> tiles;
    for (HWND child = FindWindowExW(form, nullptr, L"Button", nullptr); child != nullptr;
         child = FindWindowExW(form, child, L"Button", nullptr)) {
        tiles.push_back(child);
    }
    return tiles;
}

std::string TextOf(HWND hwnd) {
    std::wstring text(16, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), 16)));
    return Narrow(text);
}

// A press of a tile as any program may make one, a reader too; within a deadline, since a
// press that solves the board would open a box that the reply waits behind.
void SendClick(HWND tile) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(tile, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &answer);
}

// The system's own object of a window's client area.
Ref<IAccessible> ClientObject(HWND hwnd) {
    void* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible), &object))) {
        return {};
    }
    return Ref<IAccessible>(static_cast<IAccessible*>(object));
}

// Fills the session's global atoms but for `spare` of them, as a long flood of untaken answers
// would; the caller deletes those it is given.
std::vector<ATOM> FillAtoms(int spare) {
    std::vector<ATOM> atoms;
    for (ATOM atom = 0;; atoms.push_back(atom)) {
        atom = GlobalAddAtomW((L"msaa_play_test " + std::to_wstring(atoms.size())).c_str());
        if (atom == 0) {
            break;
        }
    }
    for (int i = 0; i < spare && !atoms.empty(); ++i) {
        GlobalDeleteAtom(atoms.back());
        atoms.pop_back();
    }
    return atoms;
}

}  // namespace

int main(int argc, char** argv) {
    const std::span arguments(argv, static_cast<std::size_t>(argc));
    if (arguments.size() != 2) {
        std::fputs("usage: msaa_play_test GAME.exe\n", stderr);
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::wstring command = L"\"" + WindowsPath(arguments[1]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION game{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &game) == FALSE) {
        std::fprintf(stderr, "the game did not start (error %lu)\n", GetLastError());
        return 1;
    }

    HWND form = nullptr;
    Check(WaitFor([&] {
              form = FindWindowW(L"TForm", kCaption.data());
              return form != nullptr && IsWindowVisible(form) != FALSE;
          }),
          "the game's window is found by its title");
    if (form == nullptr) {
        TerminateProcess(game.hProcess, 1);
        return Report();
    }
    Events& events = TheEvents();
    events.process = game.dwProcessId;
    events.form = form;
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_FOCUS, nullptr,
                                         &NoteEvent, game.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);

    Ref<IAccessible> table;
    void* object = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(form, static_cast<DWORD>(OBJID_CLIENT),
                                             __uuidof(IAccessible), &object))) {
        table = Ref<IAccessible>(static_cast<IAccessible*>(object));
    }
    Check(static_cast<bool>(table), "the window gives its client object");
    if (!table) {
        TerminateProcess(game.hProcess, 1);
        return Report();
    }
    SetForegroundWindow(form);

    // The first shuffle is over when two readings a while apart agree.
    Board board;
    std::string previous;
    const bool settled = WaitFor([&] {
        board = ReadBoard(table.Get());
        const bool same = board.position == previous && board.atRest;
        previous = board.position;
        Pump(std::chrono::milliseconds(200));
        return same;
    });
    Check(settled, "the shuffled board settles");
    for (const auto& fault : board.faults) {
        Check(false, "after the shuffle: " + fault);
    }
    Check(Whole(board.position) && support::solvable(board.position) &&
              board.position != support::kSolved,
          "the tree shows a shuffled board: " + board.position);
    Check(board.focused.empty(), "after the shuffle no tile has the focus");

    // A careless reader's arguments are refused, and change nothing.
    {
        std::vector<std::string> wrong;
        const auto objects = TableObjects(table.Get());
        for (const auto& each : objects) {
            for (auto& answer : HostileAnswers(each.Get())) {
                wrong.push_back(std::move(answer));
            }
        }
        const std::string before = board.position;
        board = ReadBoard(table.Get());
        Check(wrong.empty() && objects.size() == 21,
              "the table's " + std::to_string(objects.size()) +
                  " objects refuse every hostile argument" +
                  (wrong.empty() ? "" : ": " + wrong.front()));
        Check(WaitForSingleObject(game.hProcess, 0) == WAIT_TIMEOUT && board.position == before &&
                  board.faults.empty(),
              "the game runs on, its board as it was: " + board.position);
    }

    // Solved from the tree alone, one arrow at a time.
    const std::vector<int> solution = support::solve(board.position);
    std::printf("shuffled %s, solved in %zu moves\n", board.position.c_str(), solution.size());
    int moves = 0;
    int movesTold = 0;
    int focusesTold = 0;
    for (std::size_t step = 0; step < solution.size(); ++step) {
        const int tile = solution[step];
        const WORD key = KeyFor(board.position, tile);
        if (key == 0) {
            Check(false, "tile " + std::to_string(tile) + " is not next to the blank");
            break;
        }
        const std::string before = board.position;
        const int reorders = events.reorders;
        const int focuses = events.focuses;
        Press(key);
        const std::string name = std::to_string(tile);
        // The move that solves the board gives its tile the focus once the box closes.
        const bool last = step + 1 == solution.size();
        const bool moved = WaitFor([&] {
            board = ReadBoard(table.Get());
            return board.position != before && board.atRest &&
                   (board.focused == name || (last && FindBox(game.dwProcessId) != nullptr));
        });
        if (!moved || !board.faults.empty()) {
            Check(false, "after tile " + name + " moved: " + board.position + ", focus on \"" +
                             board.focused + "\"" +
                             (board.faults.empty() ? "" : ", " + board.faults.front()));
            break;
        }
        ++moves;
        if (!last) {
            WaitFor([&] { return events.reorders > reorders && events.focuses > focuses; });
            movesTold += events.reorders > reorders ? 1 : 0;
            focusesTold += events.focuses > focuses ? 1 : 0;
        }
    }
    const int toldMoves = std::max(moves - 1, 0);
    Check(moves == static_cast<int>(solution.size()) && board.position == support::kSolved,
          "the board is solved through the tree: " + board.position);
    Check(movesTold == toldMoves, "each move is told as a reorder of the table (" +
                                      std::to_string(movesTold) + " of " +
                                      std::to_string(toldMoves) + ")");
    Check(focusesTold == toldMoves, "each move is told as a focus on its tile (" +
                                        std::to_string(focusesTold) + " of " +
                                        std::to_string(toldMoves) + ")");

    // The box, among the top-level windows, and in its own tree.
    HWND box = nullptr;
    Check(WaitFor([&] { return (box = FindBox(game.dwProcessId)) != nullptr; }),
          "the congratulation box opens");
    if (box != nullptr) {
        ReadBox(box);
        // Under the box a reader's press moves nothing: neither BM_CLICK of any tile, nor the
        // default action of any tile's own object or of any object of the table.
        // Each press is handled before its reply: the tiles' windows tell at once whether it
        // moved one.
        const auto places = [&] {
            std::vector<RECT> all;
            for (HWND tile : Tiles(form)) {
                GetWindowRect(tile, &all.emplace_back());
            }
            return all;
        };
        const auto moved = [&, before = places()] {
            const auto now = places();
            return !std::equal(now.begin(), now.end(), before.begin(), before.end(),
                               [](const RECT& a, const RECT& b) { return EqualRect(&a, &b); });
        };
        std::string pressed;
        for (HWND tile : Tiles(form)) {
            SendClick(tile);
            if (moved()) {
                pressed = "BM_CLICK of " + TextOf(tile);
                break;
            }
            if (Ref<IAccessible> own = ClientObject(tile)) {
                own->accDoDefaultAction(Self());
            }
            if (moved()) {
                pressed = "the default action of " + TextOf(tile);
                break;
            }
        }
        for (const auto& each : TableObjects(table.Get())) {
            each->accDoDefaultAction(Self());
        }
        board = ReadBoard(table.Get());
        if (pressed.empty() && board.position != support::kSolved) {
            pressed = "the default action of the table's objects";
        }
        Check(pressed.empty() && Tiles(form).size() == 15,
              "under the box no reader's press of any tile moves it" +
                  (pressed.empty() ? "" : ": " + pressed + " made " + board.position));
        // F2 under the box deals nothing: the Enter after it finds the board still solved.
        Press(VK_F2);
        Press(VK_RETURN);
        Check(WaitFor([&] { return FindBox(game.dwProcessId) == nullptr; }),
              "Enter closes the box");
        const std::string lastTile =
            solution.empty() ? std::string() : std::to_string(solution.back());
        Check(WaitFor([&] {
                  board = ReadBoard(table.Get());
                  return board.focused == lastTile;
              }),
              "with the box closed, the focus is on the tile that solved the board");
        Check(board.position == support::kSolved && board.faults.empty(),
              "F2 under the box leaves the board solved: " + board.position);
    }

    // F2 deals a new game, which the tree shows.
    Press(VK_F2);
    previous.clear();
    const bool dealt = WaitFor([&] {
        board = ReadBoard(table.Get());
        const bool same = board.position == previous && board.atRest;
        previous = board.position;
        Pump(std::chrono::milliseconds(200));
        return same && board.position != support::kSolved;
    });
    Check(
        dealt && board.faults.empty() && Whole(board.position) && support::solvable(board.position),
        "F2 deals a new shuffled board: " + board.position);

    // A press from outside, BM_CLICK as a reader may send, moves a tile beside the blank.
    {
        const int beside = [&] {
            for (int tile = 1; tile <= 15; ++tile) {
                if (KeyFor(board.position, tile) != 0) {
                    return tile;
                }
            }
            return 0;
        }();
        const std::string before = board.position;
        for (HWND tile : Tiles(form)) {
            if (TextOf(tile) == std::to_string(beside)) {
                SendClick(tile);
            }
        }
        const bool moved = WaitFor([&] {
            board = ReadBoard(table.Get());
            return board.position != before && board.atRest;
        });
        std::string expected = before;
        std::swap(expected[before.find('.')], expected[before.find("0123456789ABCDEF"[beside])]);
        Check(moved && board.position == expected,
              "BM_CLICK moves " + std::to_string(beside) + " into the blank: " + board.position);
    }

    // A reader that asks for the table again and again and never takes what it is handed.
    // Under Wine each answer holds one of the session's global atoms until it is taken; the
    // atoms are filled beforehand but for a few hundred, as a long flood would leave them.
    // Every request is answered, some atoms are left to the session, and a proper reader
    // still gets the table, the same object each time.
    {
        std::vector<ATOM> filled = FillAtoms(300);
        int refused = 0;
        for (int i = 0; i < 1000; ++i) {
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(form, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT),
                                SMTO_ABORTIFHUNG, 5000, &answer);
            refused += answer == 0 ? 1 : 0;
        }
        const ATOM spare = GlobalAddAtomW(L"msaa_play_test spare");
        Check(refused == 0 && spare != 0, "1000 requests never taken are all answered (" +
                                              std::to_string(refused) +
                                              " refused) and leave the session atoms to spare (" +
                                              std::to_string(filled.size()) + " filled)");
        GlobalDeleteAtom(spare);
        Ref<IAccessible> first = ClientObject(form);
        Ref<IAccessible> second = ClientObject(form);
        void* one = nullptr;
        void* other = nullptr;
        if (first && second) {
            first->QueryInterface(__uuidof(IUnknown), &one);
            second->QueryInterface(__uuidof(IUnknown), &other);
        }
        Check(first && Role(first.Get()) == ROLE_SYSTEM_TABLE && one != nullptr && one == other,
              "then a reader gets the table, one object for every request");
        for (void* identity : {one, other}) {
            if (identity != nullptr) {
                static_cast<IUnknown*>(identity)->Release();
            }
        }
        for (const ATOM atom : filled) {
            GlobalDeleteAtom(atom);
        }
    }

    // Closed, the game ends; what this program still holds of its tree answers, or fails
    // plainly, but nothing hangs.
    PostMessageW(form, WM_CLOSE, 0, 0);
    Check(WaitForSingleObject(game.hProcess, 10000) == WAIT_OBJECT_0, "the game ends on close");
    LONG count = 0;
    Check(FAILED(table->get_accChildCount(&count)), "the table of a closed game answers nothing");
    table.Reset();

    UnhookWinEvent(hook);
    CloseHandle(game.hThread);
    CloseHandle(game.hProcess);
    CoUninitialize();
    return Report();
}
