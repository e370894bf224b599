// What the game relies on the platform layer for, each promise checked on the real controls of
// whichever backend this is built for, through toolkit.h and the seams of testing.h alone.

#include <cstdlib>
#include <doctest/doctest.h>
#include <string>
#include <utility>
#include <vector>

#include "contract/native.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

using toolkit::Application;
using toolkit::TButton;
using toolkit::TMsg;
namespace testing = toolkit::testing;

namespace {

// A form with two buttons side by side, where the game has its first two tiles.
class TProbeForm : public toolkit::TForm {
public:
    // Both pointers stay null until CreateForm has built the form and filled them by name through
    // Published.
    TButton* Button = nullptr;
    TButton* Other = nullptr;
    // The handlers below only count, so a test can tell an event raised twice from one raised
    // once, and both from none.
    int creations = 0;
    int activations = 0;
    int doubleClicks = 0;
    int clicks = 0;

    void FormCreate() { ++creations; }
    void FormActivate() { ++activations; }
    void FormDblClick() { ++doubleClicks; }
    void ButtonClick() { ++clicks; }

    // Ties the names used in the description to these members; it is defined below, after the
    // description text it takes.
    static const toolkit::TPublished<TProbeForm> Published;
};

// The tests' coordinates follow from this layout. Button covers x and y from 10 to 59, with its
// centre at (35, 35); Other covers x from 65 to 114, which leaves a gap of five pixels at x =
// 60..64. Points such as (4, 4) and (200, 200) lie on the form's bare area. Other deliberately has
// no OnClick line, and a test checks that its handler stays empty.
constexpr std::string_view kProbeDescription = R"(object Probe: TProbeForm
  Left = 266
  Top = 116
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Проба'
  ClientHeight = 235
  ClientWidth = 235
  OnActivate = FormActivate
  OnCreate = FormCreate
  OnDblClick = FormDblClick
  object Button: TButton
    Left = 10
    Top = 10
    Width = 50
    Height = 50
    Caption = '1'
    TabOrder = 0
    TabStop = False
    OnClick = ButtonClick
  end
  object Other: TButton
    Left = 65
    Top = 10
    Width = 50
    Height = 50
    Caption = '2'
    TabOrder = 1
    TabStop = False
  end
end
)";

// The strings must match the object and handler names in the description, since they are the only
// link between that text and the C++ members. Renaming a member needs no change to the strings;
// renaming an object in the text does.
const toolkit::TPublished<TProbeForm> TProbeForm::Published{
    "TProbeForm",
    kProbeDescription,
    {{"Button", &TProbeForm::Button}, {"Other", &TProbeForm::Other}},
    {{"FormCreate", &TProbeForm::FormCreate},
     {"FormActivate", &TProbeForm::FormActivate},
     {"FormDblClick", &TProbeForm::FormDblClick},
     {"ButtonClick", &TProbeForm::ButtonClick}},
};

// The probe form, created and shown through Application like the game's main form.
struct Fixture {
    // Filled by CreateForm and never deleted here: the destructor has Application release it, so
    // it must not be used after that.
    TProbeForm* form = nullptr;

    // The order matters: the form is created, then minimised if asked, and only then shown. A
    // minimised form is not activated here, so a test can watch its first activation happen later.
    explicit Fixture(bool minimised = false) {
        Application.Initialize();
        Application.CreateForm(form);
        if (minimised) {
            testing::Minimise(*form);
        }
        testing::ShowMainForm();
        if (!minimised) {
            testing::Activate(*form);
        }
    }
    // Also drops an interceptor the test may have installed, so that the next test's message boxes
    // really open.
    ~Fixture() {
        Application.ReleaseForms();
        testing::InterceptMessages({});
    }
    // A copy or a move would make a second destructor release the forms again.
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
    Fixture(Fixture&&) = delete;
    Fixture& operator=(Fixture&&) = delete;

    // Clicks the centre of Button where the description puts it: 10 + 50 / 2 = 35 on both axes. A
    // test that has moved the button must click by its own coordinates. The default gap is twice
    // the 500 ms that the null and web backends pair presses by, so repeated calls stay single
    // clicks.
    void ClickButton(int gapMs = 1000) const { testing::Click(*form, 35, 35, gapMs); }
};

}  // namespace

TEST_CASE("building the form fills its fields and binds its events, then raises OnCreate") {
    Fixture f;
    // REQUIRE ends the case here, before the lines below would go through a null pointer.
    REQUIRE(f.form->Button != nullptr);
    REQUIRE(f.form->Other != nullptr);
    CHECK(f.form->Button->Caption == "1");
    CHECK(f.form->creations == 1);
    CHECK(f.form->activations == 1);
    // Click() reaches ButtonClick only if the OnClick line of the description was bound to this
    // very form.
    f.form->Button->Click();
    CHECK(f.form->clicks == 1);
    CHECK(!f.form->Other->OnClick);
}

TEST_CASE("Left and Top read back what was set, and the button moves at once") {
    Fixture f;
    TButton& button = *f.form->Button;
    button.SetLeft(120);
    button.SetTop(121);
    CHECK(button.Left() == 120);
    CHECK(button.Top() == 121);
    // The new centre: 120 + 25 = 145 and 121 + 25 = 146. The button now covers x = 120..169 and y
    // = 121..170.
    testing::Click(*f.form, 145, 146);
    CHECK(f.form->clicks == 1);
    testing::Click(*f.form, 35, 35);  // where it stood before
    // Still 1: the old centre (35, 35) is now bare form, so a control left behind there would show
    // up as a second click.
    CHECK(f.form->clicks == 1);
}

TEST_CASE("the mouse clicks an enabled button only; Click() runs whatever Enabled says") {
    Fixture f;
    TButton& button = *f.form->Button;
    f.ClickButton();
    CHECK(f.form->clicks == 1);
    CHECK(contract::NativeEnabled(button));
    button.SetEnabled(false);
    CHECK(!button.Enabled());
    f.ClickButton();
    CHECK(f.form->clicks == 1);
    // The native check goes with the toolkit's own answer: a button disabled only in the toolkit's
    // records would pass the first and fail this one.
    CHECK(!contract::NativeEnabled(button));
    // The program's own call is not input, so the count goes from 1 to 2 although the button is
    // disabled.
    button.Click();
    CHECK(f.form->clicks == 2);
    button.SetEnabled(true);
    f.ClickButton();
    CHECK(f.form->clicks == 3);
    CHECK(contract::NativeEnabled(button));
}

// A screen reader presses a button through the platform (native.h): as the mouse can, it
// clicks an enabled button only, and nothing while a box is open. The program's own Click()
// runs under a box all the same: the game's arrows move tiles there.
TEST_CASE("a reader's press clicks an enabled button, and nothing while a box is open") {
    // One row is one press on a fresh form; clicks is the number of ButtonClick calls it must
    // cause.
    struct Row {
        std::string name;
        bool disabled;
        bool underBox;
        bool ownClick;  // the program's Click() instead of the reader's press
        int clicks;
    };
    const std::vector<Row> rows{
        {"enabled", false, false, false, 1},
        {"disabled", true, false, false, 0},
        {"under a box", false, true, false, 0},
        {"disabled, under a box", true, true, false, 0},
        {"the program's own Click(), under a box", false, true, true, 1},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Fixture f;
        f.form->Button->SetEnabled(!row.disabled);
        // Shared by both branches below, so a row presses in the same way with a box open and
        // without one.
        const auto press = [&] {
            if (row.ownClick) {
                f.form->Button->Click();
            } else {
                contract::NativePress(*f.form->Button);
            }
        };
        if (row.underBox) {
            bool pressed = false;
            // ShowMessage returns only once its box has closed, so the press has to be made from
            // this callback, and the callback has to be set before the box is opened.
            testing::WhenBoxOpens([&](const testing::BoxView&) {
                press();
                // Read after the press: it stays false if the callback never ran, and also if the
                // press itself closed the box.
                pressed = testing::BoxOpen();
                // Closes the box; without it ShowMessage below would go on waiting.
                testing::Key(toolkit::VK_RETURN);
            });
            toolkit::ShowMessage("Привет!");
            CHECK(pressed);
            CHECK(!testing::BoxOpen());
        } else {
            press();
        }
        CHECK(f.form->clicks == row.clicks);
    }
}

TEST_CASE("a press focuses a button, Tab does not move the focus, disabling hands it back") {
    struct Row {
        std::string name;
        // A plain function pointer is enough, because the lambdas in the rows capture nothing and
        // take the fixture as an argument.
        void (*focus)(const Fixture& f);
    };
    const std::vector<Row> rows{
        {"a press", [](const Fixture& f) { f.ClickButton(); }},
        {"SetFocus", [](const Fixture& f) { f.form->Button->SetFocus(); }},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Fixture f;
        TButton& button = *f.form->Button;
        // The starting point: no button has the focus on a new form, so the focus seen below must
        // come from the row's own action.
        CHECK(testing::FocusedButton() == nullptr);
        row.focus(f);
        CHECK(testing::FocusedButton() == &button);
        CHECK(contract::NativeFocusOnButton(button));
        testing::Key(toolkit::VK_TAB);
        testing::Key(toolkit::VK_TAB, {.shift = true});
        CHECK(testing::FocusedButton() == &button);
        CHECK(contract::NativeFocusOnButton(button));
        // Disabling the focused button must leave the focus on the form's window, not on the other
        // button and not nowhere. The checks below ask for all of it: no focused button, a form
        // that is still active, and the platform's own focus on the window.
        button.SetEnabled(false);
        CHECK(testing::FocusedButton() == nullptr);
        CHECK(testing::IsActive(*f.form));
        CHECK(contract::NativeFocusOnForm(*f.form));
    }
}

TEST_CASE("Enter without Shift, Ctrl or Alt, and Space, click the focused button") {
    struct Row {
        std::string name;
        std::uintptr_t vk;
        testing::Modifiers modifiers;
        // Clicks expected from one press and release of the key while Button has the focus.
        int clicks;
    };
    const std::vector<Row> rows{
        {"Return", toolkit::VK_RETURN, {}, 1},
        {"keypad Enter", toolkit::VK_RETURN, {.keypad = true}, 1},
        {"Shift+Return", toolkit::VK_RETURN, {.shift = true}, 0},
        {"Ctrl+Return", toolkit::VK_RETURN, {.control = true}, 0},
        {"Alt+Return", toolkit::VK_RETURN, {.alt = true}, 0},
        {"Space", toolkit::VK_SPACE, {}, 1},
        {"a letter", 'A', {}, 0},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Fixture f;
        // Focused by call rather than by mouse, since a click would already have added 1 to the
        // count.
        f.form->Button->SetFocus();
        testing::Key(row.vk, row.modifiers);
        CHECK(f.form->clicks == row.clicks);
    }
}

TEST_CASE("Space clicks once, on its release, and only the button it was pressed on") {
    // doctest runs the whole case anew for each subcase, so each one builds its own form.
    SUBCASE("held, with repeats") {
        Fixture f;
        f.form->Button->SetFocus();
        testing::KeyDown(toolkit::VK_SPACE);
        testing::KeyDown(toolkit::VK_SPACE, /*repeat=*/true);
        testing::KeyDown(toolkit::VK_SPACE, /*repeat=*/true);
        // Three presses have arrived, one real and two repeats, and none may click; the single
        // release below then makes exactly one click.
        CHECK(f.form->clicks == 0);
        testing::KeyUp(toolkit::VK_SPACE);
        CHECK(f.form->clicks == 1);
    }
    SUBCASE("the focus moved on while it was held") {
        Fixture f;
        int otherClicks = 0;
        // Other has no handler in the description, so it gets one here; otherwise a stray click on
        // it would go unnoticed.
        f.form->Other->OnClick = [&] { ++otherClicks; };
        f.form->Button->SetFocus();
        testing::KeyDown(toolkit::VK_SPACE);
        // Now the release reaches a button that never saw the press, while the one that saw it no
        // longer has the focus. Neither may click.
        f.form->Other->SetFocus();
        testing::KeyUp(toolkit::VK_SPACE);
        CHECK(f.form->clicks == 0);
        CHECK(otherClicks == 0);
        // The next press and release are a click again.
        testing::Key(toolkit::VK_SPACE);
        // Shows that the interrupted press left nothing behind: Other takes a full press and
        // release as one click.
        CHECK(otherClicks == 1);
    }
}

TEST_CASE("the hook sees each press and release once, with its virtual-key code") {
    struct Row {
        std::string name;
        std::uintptr_t vk;
        testing::Modifiers modifiers;
    };
    // The row's code is what the hook must report, whatever the modifiers: keypad Down gives the
    // same code as the arrow key, and Shift+Left the same as Left.
    const std::vector<Row> rows{
        {"Left", toolkit::VK_LEFT, {}},
        {"keypad Down", toolkit::VK_DOWN, {.keypad = true}},
        {"Up", toolkit::VK_UP, {}},
        {"Right", toolkit::VK_RIGHT, {}},
        {"Down", toolkit::VK_DOWN, {}},
        {"Shift+Left", toolkit::VK_LEFT, {.shift = true}},
        {"Ctrl+Up", toolkit::VK_UP, {.control = true}},
        {"Alt+Left", toolkit::VK_LEFT, {.alt = true}},
        {"Return", toolkit::VK_RETURN, {}},
        {"Escape", toolkit::VK_ESCAPE, {}},
        {"Tab", toolkit::VK_TAB, {}},
        {"Space", toolkit::VK_SPACE, {}},
        {"A", 'A', {}},
        {"7", '7', {}},
        {"Home", 36, {}},
        {"F5", 116, {}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Fixture f;
        f.form->Button->SetFocus();
        // Holds message and key code in order of arrival, so a missing, doubled or swapped message
        // makes the comparison fail.
        std::vector<std::pair<std::uint32_t, std::uintptr_t>> seen;
        Application.OnMessage = [&](TMsg& Msg, bool& Handled) {
            // The modifiers' own presses and releases are not what this row is about.
            if (Msg.wParam != toolkit::VK_SHIFT && Msg.wParam != toolkit::VK_CONTROL &&
                Msg.wParam != toolkit::VK_MENU) {
                seen.emplace_back(Msg.message, Msg.wParam);
            }
            // Only Left is swallowed; the other keys go on to the focused button, so the hook is
            // checked with keys that are handled and keys that are not.
            Handled = Msg.wParam == toolkit::VK_LEFT;
        };
        testing::Key(row.vk, row.modifiers);
        // Exactly one press and one release. The Alt row expects plain WM_KEYDOWN and WM_KEYUP as
        // well, although Win32 itself reports keys held with Alt as system keys.
        const std::vector<std::pair<std::uint32_t, std::uintptr_t>> expected{
            {toolkit::WM_KEYDOWN, row.vk}, {toolkit::WM_KEYUP, row.vk}};
        CHECK(seen == expected);
        // Nothing is left waiting for the next key: a swallowed Alt+Left opens no window menu,
        // as Alt pressed and released alone would.
        seen.clear();
        testing::Key(toolkit::VK_LEFT);
        const std::vector<std::pair<std::uint32_t, std::uintptr_t>> left{
            {toolkit::WM_KEYDOWN, toolkit::VK_LEFT}, {toolkit::WM_KEYUP, toolkit::VK_LEFT}};
        CHECK(seen == left);
    }
}

TEST_CASE("Handled swallows a key, and only that key") {
    Fixture f;
    f.form->Button->SetFocus();
    // Return would click the focused button if it got through, so a count of 0 shows that the key
    // was swallowed.
    Application.OnMessage = [](TMsg& Msg, bool& Handled) {
        Handled = Msg.wParam == toolkit::VK_RETURN;
    };
    testing::Key(toolkit::VK_RETURN);
    CHECK(f.form->clicks == 0);
    // The focus has to survive the swallowed key, because the Space below clicks whichever button
    // holds it.
    CHECK(testing::FocusedButton() == f.form->Button);
    testing::Key(toolkit::VK_SPACE);
    CHECK(f.form->clicks == 1);
}

TEST_CASE("a held key's repeats are presses, and it is released once") {
    Fixture f;
    int downs = 0;
    int ups = 0;
    // Leaves the second argument alone, so no key is swallowed while the messages are counted.
    Application.OnMessage = [&](TMsg& Msg, bool&) {
        downs += Msg.message == toolkit::WM_KEYDOWN ? 1 : 0;
        ups += Msg.message == toolkit::WM_KEYUP ? 1 : 0;
    };
    testing::KeyDown(toolkit::VK_UP);
    for (int i = 0; i < 3; ++i) {
        testing::KeyDown(toolkit::VK_UP, /*repeat=*/true);
    }
    testing::KeyUp(toolkit::VK_UP);
    // One first press and three repeats make 4; the hook is told of repeats as ordinary WM_KEYDOWN
    // messages.
    CHECK(downs == 4);
    CHECK(ups == 1);
}

TEST_CASE("OnActivate is raised once per run") {
    Fixture f;
    CHECK(f.form->activations == 1);
    // Minimising, hiding, a repeated Activate and a box opening and closing can each bring the
    // form back to the front. None of them may raise the event again, so the count stays at the 1
    // that the fixture caused.
    testing::Minimise(*f.form);
    testing::Restore(*f.form);
    contract::NativeHideAndShow(*f.form);
    testing::Activate(*f.form);
    CHECK(f.form->activations == 1);
    // Set before ShowMessage and closes the box with Return, so the call below comes back.
    testing::WhenBoxOpens([](const testing::BoxView&) { testing::Key(toolkit::VK_RETURN); });
    toolkit::ShowMessage("Привет!");
    testing::Activate(*f.form);
    CHECK(f.form->activations == 1);
}

TEST_CASE("a form started minimised is activated when it is first restored") {
    Fixture f(/*minimised=*/true);
    // Shown but still minimised, the form must not have raised the event yet.
    CHECK(f.form->activations == 0);
    testing::Restore(*f.form);
    CHECK(f.form->activations == 1);
    // A second round trip, to show that the first restore used up the one activation.
    testing::Minimise(*f.form);
    testing::Restore(*f.form);
    CHECK(f.form->activations == 1);
}

// Two presses make a double-click of the form only if both land on its own area. The button
// spans x = 10..59, the gap x = 60..64: x = 59 and 61, either side of the edge, lie within every
// platform's pairing distance; 58 and 62 within most.
TEST_CASE("a double-click of the form is two presses on its own area") {
    struct Row {
        std::string name;
        // The two presses in the form's client coordinates; gapMs is the time between them.
        int x1, y1, x2, y2;
        int gapMs;
        testing::MouseButton button;
        bool disabled;  // the button, before the presses
        int doubleClicks;
    };
    const auto left = testing::MouseButton::Left;
    // Taken from the platform, because the user may have changed the setting: at 500 ms the second
    // press comes after 550 ms.
    const int tooSlow = contract::NativeDoubleClickMs() + 50;
    const std::vector<Row> rows{
        {"margin", 4, 4, 4, 4, 50, left, false, 1},
        {"gap", 62, 30, 62, 30, 50, left, false, 1},
        {"empty cell", 200, 200, 200, 200, 50, left, false, 1},
        {"on a button", 35, 35, 35, 35, 50, left, false, 0},
        {"on a disabled button", 35, 35, 35, 35, 50, left, true, 0},
        {"button, then gap", 58, 30, 62, 30, 50, left, false, 0},
        {"gap, then button", 62, 30, 58, 30, 50, left, false, 0},
        {"button's edge, then gap", 59, 30, 61, 30, 50, left, false, 0},
        {"gap, then button's edge", 61, 30, 59, 30, 50, left, false, 0},
        {"slower than the platform's double-click time", 4, 4, 4, 4, tooSlow, left, false, 0},
        {"right button", 4, 4, 4, 4, 50, testing::MouseButton::Right, false, 0},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Fixture f;
        // Done before the first press, so in the disabled row both presses land on a button that
        // takes no input, and the form must not take them as its own double-click.
        f.form->Button->SetEnabled(!row.disabled);
        testing::Click(*f.form, row.x1, row.y1, 2000, row.button);  // pairs with nothing before
        // Only this gap decides whether the two presses pair: 50 ms in most rows, just over the
        // platform's limit in the slow one.
        testing::Click(*f.form, row.x2, row.y2, row.gapMs, row.button);
        CHECK(f.form->doubleClicks == row.doubleClicks);
    }
}

TEST_CASE("DblClick raises OnDblClick") {
    Fixture f;
    // Called by the program, with no mouse input, so neither position nor timing plays a part.
    f.form->DblClick();
    CHECK(f.form->doubleClicks == 1);
}

TEST_CASE(
    "the message box: its caption, text and one OK, modal and centred; the hook sees its keys") {
    // Return and Escape must both close the box, though it has only an OK button; each gets a new
    // form and a new box.
    for (const std::uintptr_t closingKey : {toolkit::VK_RETURN, toolkit::VK_ESCAPE}) {
        CAPTURE(closingKey);
        Fixture f;
        // Set before the box opens, since the box is expected to carry it as its caption.
        Application.Title = "Заголовок";
        // Only presses are recorded, so each key adds one entry and its release adds none.
        std::vector<std::uintptr_t> hooked;
        Application.OnMessage = [&](TMsg& Msg, bool& Handled) {
            if (Msg.message == toolkit::WM_KEYDOWN) {
                hooked.push_back(Msg.wParam);
            }
            // Swallows the arrow alone; the closing key must get through, or the box would stay
            // open.
            Handled = Msg.wParam == toolkit::VK_LEFT;
        };
        bool inspected = false;
        bool openAfterArrow = false;
        // The checks on the box stand inside the callback because the box exists only while
        // ShowMessage is running.
        testing::WhenBoxOpens([&](const testing::BoxView& box) {
            CHECK(box.title == "Заголовок");
            CHECK(box.text == "Привет!");
            CHECK(box.buttons == std::vector<std::string>{"OK"});
            CHECK(!box.hasIcon);
            CHECK(box.modal);
            // A small offset is allowed, since halving odd sizes cannot always give an exact
            // centre.
            CHECK(box.centreOffset <= 2);
            // The form takes no mouse input while the box is open.
            f.ClickButton();
            // The hook still sees every key; an arrow it swallows leaves the box open.
            testing::Key(toolkit::VK_LEFT);
            // Kept in a variable and checked after the box has closed, together with the flag that
            // proves this callback ran.
            openAfterArrow = testing::BoxOpen();
            inspected = true;
            // Must come last: it closes the box and lets ShowMessage return.
            testing::Key(closingKey);
        });
        toolkit::ShowMessage("Привет!");
        CHECK(inspected);
        CHECK(openAfterArrow);
        // The click made under the box is judged here, after closing, so one that was merely held
        // back and delivered late can be caught too.
        CHECK(f.form->clicks == 0);
        // The whole list in order: the swallowed arrow, then the closing key, and nothing else.
        CHECK(hooked == std::vector<std::uintptr_t>{toolkit::VK_LEFT, closingKey});
        CHECK(!testing::BoxOpen());
    }
}

TEST_CASE("an intercepted box hands its text over and returns at once") {
    Fixture f;
    std::vector<std::string> texts;
    // The text is copied into a string, as a view need not outlive the call. The fixture's
    // destructor removes the interceptor.
    testing::InterceptMessages([&](std::string_view text) { texts.emplace_back(text); });
    toolkit::ShowMessage("Поздравляю!");
    CHECK(texts == std::vector<std::string>{"Поздравляю!"});
    CHECK(!testing::BoxOpen());
}

TEST_CASE("an intercepted pause is counted instead of sat through") {
    int pauses = 0;
    // There is no fixture in this case, so the interceptor has to be taken out by hand below; it
    // refers to a local variable and must not outlive it.
    testing::InterceptPauses([&] { ++pauses; });
    for (int i = 0; i < 10; ++i) {
        toolkit::Sleep(1);
    }
    testing::InterceptPauses({});
    CHECK(pauses == 10);
}

TEST_CASE("Random draws uniformly in 0..n-1") {
    for (const int n : {1, 2, 3, 4}) {
        CAPTURE(n);
        // A fixed seed, set again for each n, makes every round repeatable and independent of the
        // ones before it.
        testing::SeedRandom(2024);
        std::vector<int> counts(static_cast<std::size_t>(n));
        const int draws = 40000;
        for (int i = 0; i < draws; ++i) {
            const int r = toolkit::Random(n);
            // REQUIRE rather than CHECK, because r is the index into counts on the next line.
            REQUIRE((r >= 0 && r < n));
            ++counts[static_cast<std::size_t>(r)];
        }
        for (const int count : counts) {
            // Each value may differ from its fair share by less than a twentieth. For n = 4 the
            // share is 10000, so counts from 9501 to 10499 pass; for n = 3 it is 13333 and the
            // difference must stay below 666. For n = 1 all 40000 draws must be 0.
            CHECK(std::abs(count - draws / n) < draws / n / 20);
        }
    }
}

// Re-seeding before each draw is what made the walk repeat itself; Randomize must not.
TEST_CASE("Randomize does not re-seed") {
    // The reference: 64 draws from a known seed without any call to Randomize.
    testing::SeedRandom(99);
    std::vector<int> plain;
    for (int i = 0; i < 64; ++i) {
        plain.push_back(toolkit::Random(4));
    }
    testing::SeedRandom(99);
    std::vector<int> randomized;
    for (int i = 0; i < 64; ++i) {
        // Called before each draw: if it changed the generator's state, the sequence would part
        // from the reference.
        toolkit::Randomize();
        randomized.push_back(toolkit::Random(4));
    }
    // Compares all 64 values in order, so even one disturbed draw fails.
    CHECK(randomized == plain);
}
