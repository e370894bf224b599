// The toolkit over Win32, looked at through the system's own windows: what the contract tests
// cannot see (device pixels, window styles, fonts, icons, the box's window, close requests),
// and the input seams driving real BUTTON windows.

#include <doctest/doctest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/testing.h"
#include "toolkit/win32/peers.h"

using toolkit::Application;
using toolkit::TButton;
using toolkit::TForm;
using toolkit::TMsg;
namespace testing = toolkit::testing;

namespace {

constexpr std::string_view kProbeDescription = R"(object Probe: TProbe
  Left = 100
  Top = 80
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Проба'
  ClientHeight = 235
  ClientWidth = 235
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  OnActivate = FormActivate
  OnDblClick = FormDblClick
  object Button1: TButton
    Left = 10
    Top = 10
    Width = 50
    Height = 50
    Caption = '1'
    Font.Height = -24
    Font.Name = 'MS Sans Serif'
    ParentFont = False
    TabStop = False
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 65
    Top = 10
    Width = 50
    Height = 50
    Caption = '2'
    ParentFont = True
    TabStop = False
  end
end
)";

// A 2x2 icon: one transparent pixel, three coloured.
const char* const kIcon[] = {"2 2 2 1", ". c None", "r c #C03020", ".r", "rr"};

class TProbe : public TForm {
public:
    TProbe() { SetIcon(kIcon); }

    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    int clicks = 0;
    int activations = 0;
    int doubleClicks = 0;
    std::function<void()> onActivate;

    void FormActivate() {
        ++activations;
        if (onActivate) {
            onActivate();
        }
    }
    void FormDblClick() { ++doubleClicks; }
    void Button1Click() { ++clicks; }

    static const toolkit::TPublished<TProbe> Published;
};

const toolkit::TPublished<TProbe> TProbe::Published{
    "TProbe",
    kProbeDescription,
    {{"Button1", &TProbe::Button1}, {"Button2", &TProbe::Button2}},
    {{"FormActivate", &TProbe::FormActivate},
     {"FormDblClick", &TProbe::FormDblClick},
     {"Button1Click", &TProbe::Button1Click}},
};

// The screen's dpi the test runs at, as with-wine.sh set it.
UINT ExpectedDpi() {
    const char* dpi = std::getenv("WINE_DPI");  // NOLINT(concurrency-mt-unsafe)
    return dpi != nullptr ? static_cast<UINT>(std::atoi(dpi)) : USER_DEFAULT_SCREEN_DPI;
}

int Scaled(int logical) {
    return toolkit::win32::Scale(logical, ExpectedDpi());
}

HWND WindowOf(const TForm& form) {
    return form.GetPeer()->Handle();
}

HWND WindowOf(const TButton& button) {
    return button.GetPeer()->Handle();
}

RECT ClientPlace(const TButton& button) {
    RECT place{};
    GetWindowRect(WindowOf(button), &place);
    MapWindowPoints(nullptr, WindowOf(button.Owner()), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

std::wstring TextOf(HWND hwnd) {
    std::wstring text(256, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), 256)));
    return text;
}

// The probe form, shown and activated as Application.Run does it.
struct Fixture {
    TProbe* form = nullptr;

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
    ~Fixture() { Application.ReleaseForms(); }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
    Fixture(Fixture&&) = delete;
    Fixture& operator=(Fixture&&) = delete;
};

}  // namespace

TEST_CASE("the window is its client area at the monitor's dpi, in its place, with its frame") {
    Fixture f;
    HWND window = WindowOf(*f.form);
    CHECK(GetDpiForWindow(window) == ExpectedDpi());
    RECT client{};
    GetClientRect(window, &client);
    CHECK(client.right == Scaled(235));
    CHECK(client.bottom == Scaled(235));
    RECT frame{};
    GetWindowRect(window, &frame);
    CHECK(frame.left == Scaled(100));
    CHECK(frame.top == Scaled(80));
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    CHECK((style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX)) ==
          (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    CHECK((style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) == 0);
    CHECK(TextOf(window) == L"Проба");
    CHECK(SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0);
    CHECK(SendMessageW(window, WM_GETICON, ICON_SMALL, 0) != 0);
    // The form's Left and Top are the description's, in pixels at 96 dpi.
    CHECK(f.form->Left() == 100);
    CHECK(f.form->Top() == 80);
}

TEST_CASE("buttons are BUTTON windows without a tab stop, in fonts of their pixel height") {
    Fixture f;
    for (const TButton* button : {f.form->Button1, f.form->Button2}) {
        HWND hwnd = WindowOf(*button);
        wchar_t kind[16] = {};
        GetClassNameW(hwnd, kind, 16);
        CHECK(std::wstring(kind) == L"Button");
        CHECK((GetWindowLongW(hwnd, GWL_STYLE) & WS_TABSTOP) == 0);
        const RECT place = ClientPlace(*button);
        CHECK(place.left == Scaled(button->Left()));
        CHECK(place.top == Scaled(10));
        CHECK(place.right - place.left == Scaled(50));
        CHECK(place.bottom - place.top == Scaled(50));
    }
    // Button1 has a font of its own, 24 pixels high; Button2 takes the form's, 11. MS Sans
    // Serif, a bitmap font, gives its place to the system's message font.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                               ExpectedDpi());
    const std::pair<const TButton*, int> expected[] = {{f.form->Button1, 24},
                                                       {f.form->Button2, 11}};
    for (const auto& [button, height] : expected) {
        auto* font = reinterpret_cast<HFONT>(SendMessageW(WindowOf(*button), WM_GETFONT, 0, 0));
        REQUIRE(font != nullptr);
        LOGFONTW description{};
        GetObjectW(font, sizeof description, &description);
        CHECK(description.lfHeight == -Scaled(height));
        CHECK(std::wstring(description.lfFaceName) == metrics.lfMessageFont.lfFaceName);
    }
}

TEST_CASE("a button moves before the next message is handled, and paints nothing itself") {
    Fixture f;
    TButton& button = *f.form->Button1;
    Application.ProcessMessages();
    button.SetLeft(37);
    button.SetTop(121);
    CHECK(button.Left() == 37);
    CHECK(button.Top() == 121);
    // Eleven steps of a shuffle's move are one change of the window.
    for (int i = 0; i < 11; ++i) {
        button.SetLeft(button.Left() + 5);
    }
    Application.ProcessMessages();
    const RECT place = ClientPlace(button);
    CHECK(place.left == Scaled(92));
    CHECK(place.top == Scaled(121));
}

TEST_CASE("the mouse clicks an enabled button only; Click() runs whatever Enabled says") {
    Fixture f;
    testing::Click(*f.form, 35, 35);
    CHECK(f.form->clicks == 1);
    f.form->Button1->SetEnabled(false);
    testing::Click(*f.form, 35, 35);
    CHECK(f.form->clicks == 1);
    CHECK(IsWindowEnabled(WindowOf(*f.form->Button1)) == FALSE);
    f.form->Button1->Click();
    CHECK(f.form->clicks == 2);
    f.form->Button1->SetEnabled(true);
    testing::Click(*f.form, 35, 35);
    CHECK(f.form->clicks == 3);
}

TEST_CASE("a press focuses a button, Tab does not move the focus, disabling hands it back") {
    Fixture f;
    CHECK(testing::FocusedButton() == nullptr);
    testing::Click(*f.form, 35, 35);
    CHECK(testing::FocusedButton() == f.form->Button1);
    testing::Key(VK_TAB);
    testing::Key(VK_TAB, {.shift = true});
    CHECK(testing::FocusedButton() == f.form->Button1);
    f.form->Button1->SetEnabled(false);
    CHECK(testing::FocusedButton() == nullptr);
    // The form has the focus, not no window at all: keys come as keys, not system keys.
    CHECK(GetFocus() == WindowOf(*f.form));
}

TEST_CASE("Enter and Space click the focused button; Enter with Shift, Ctrl or Alt does not") {
    struct Row {
        const char* name;
        UINT key;
        testing::Modifiers modifiers;
        int clicks;
    };
    const Row rows[] = {
        {"Return", VK_RETURN, {}, 1},
        {"keypad Enter", VK_RETURN, {.keypad = true}, 1},
        {"Shift+Return", VK_RETURN, {.shift = true}, 0},
        {"Ctrl+Return", VK_RETURN, {.control = true}, 0},
        {"Alt+Return", VK_RETURN, {.alt = true}, 0},
        {"Space", VK_SPACE, {}, 1},
        {"a letter", 'A', {}, 0},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Fixture f;
        f.form->Button1->SetFocus();
        testing::Key(row.key, row.modifiers);
        CHECK(f.form->clicks == row.clicks);
    }
}

TEST_CASE("the hook sees each key once, system keys as keys, and swallows what it handles") {
    struct Row {
        const char* name;
        UINT key;
        testing::Modifiers modifiers;
    };
    const Row rows[] = {
        {"Left", VK_LEFT, {}},
        {"keypad Down", VK_DOWN, {.keypad = true}},
        {"Shift+Left", VK_LEFT, {.shift = true}},
        {"Alt+Left", VK_LEFT, {.alt = true}},
        {"F5", VK_F5, {}},
        {"Escape", VK_ESCAPE, {}},
        {"A", 'A', {}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Fixture f;
        f.form->Button1->SetFocus();
        std::vector<std::pair<std::uint32_t, std::uintptr_t>> seen;
        Application.OnMessage = [&](TMsg& Msg, bool& Handled) {
            if (Msg.wParam != VK_MENU && Msg.wParam != VK_SHIFT) {
                seen.emplace_back(Msg.message, Msg.wParam);
            }
            Handled = Msg.wParam == VK_LEFT;
        };
        testing::Key(row.key, row.modifiers);
        REQUIRE(seen.size() == 2);
        CHECK(seen[0] == std::make_pair(std::uint32_t{WM_KEYDOWN}, std::uintptr_t{row.key}));
        CHECK(seen[1] == std::make_pair(std::uint32_t{WM_KEYUP}, std::uintptr_t{row.key}));
        // A swallowed Alt+Left leaves no window menu waiting for the next key.
        seen.clear();
        testing::Key(VK_LEFT);
        CHECK(seen.size() == 2);
    }
}

TEST_CASE("a held key repeats its press: the hook sees each repeat, and one release") {
    Fixture f;
    int downs = 0;
    int ups = 0;
    Application.OnMessage = [&](TMsg& Msg, bool& /*Handled*/) {
        downs += Msg.message == WM_KEYDOWN ? 1 : 0;
        ups += Msg.message == WM_KEYUP ? 1 : 0;
    };
    testing::KeyDown(VK_UP);
    for (int i = 0; i < 3; ++i) {
        testing::KeyDown(VK_UP, true);
    }
    testing::KeyUp(VK_UP);
    CHECK(downs == 4);
    CHECK(ups == 1);
}

TEST_CASE("OnActivate is raised once per run, and for a form started minimised on restoring") {
    {
        Fixture f;
        CHECK(f.form->activations == 1);
        testing::Minimise(*f.form);
        testing::Restore(*f.form);
        ShowWindow(WindowOf(*f.form), SW_HIDE);
        ShowWindow(WindowOf(*f.form), SW_SHOW);
        testing::Activate(*f.form);
        CHECK(f.form->activations == 1);
    }
    {
        Fixture f(/*minimised=*/true);
        CHECK(f.form->activations == 0);
        testing::Restore(*f.form);
        CHECK(f.form->activations == 1);
        testing::Minimise(*f.form);
        testing::Restore(*f.form);
        CHECK(f.form->activations == 1);
    }
}

TEST_CASE("two presses are a double-click of the form only when both land on its own area") {
    struct Row {
        const char* name;
        POINT first;
        POINT second;
        int gap;
        testing::MouseButton button;
        int doubleClicks;
    };
    const int interval = static_cast<int>(GetDoubleClickTime());
    const Row rows[] = {
        {"margin", {4, 4}, {4, 4}, 50, testing::MouseButton::Left, 1},
        {"gap", {62, 30}, {62, 30}, 50, testing::MouseButton::Left, 1},
        {"empty cell", {200, 200}, {200, 200}, 50, testing::MouseButton::Left, 1},
        {"on a button", {35, 35}, {35, 35}, 50, testing::MouseButton::Left, 0},
        {"button, then gap", {59, 30}, {61, 30}, 50, testing::MouseButton::Left, 0},
        {"gap, then button", {61, 30}, {59, 30}, 50, testing::MouseButton::Left, 0},
        {"too slow", {4, 4}, {4, 4}, interval + 50, testing::MouseButton::Left, 0},
        {"right button", {4, 4}, {4, 4}, 50, testing::MouseButton::Right, 0},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Fixture f;
        testing::Click(*f.form, row.first.x, row.first.y, 1000, row.button);
        testing::Click(*f.form, row.second.x, row.second.y, row.gap, row.button);
        CHECK(f.form->doubleClicks == row.doubleClicks);
    }
    SUBCASE("on a disabled button") {
        Fixture f;
        f.form->Button1->SetEnabled(false);
        testing::Click(*f.form, 35, 35, 1000);
        testing::Click(*f.form, 35, 35, 50);
        CHECK(f.form->doubleClicks == 0);
    }
}

TEST_CASE("the message box: the system's, captioned, centred, owned and modal, keys hooked") {
    for (const UINT closing : {UINT{VK_RETURN}, UINT{VK_ESCAPE}}) {
        CAPTURE(closing);
        Fixture f;
        Application.Title = "Заголовок";
        std::vector<std::uintptr_t> hooked;
        Application.OnMessage = [&](TMsg& Msg, bool& Handled) {
            if (Msg.message == WM_KEYDOWN) {
                hooked.push_back(Msg.wParam);
            }
            Handled = Msg.wParam == VK_LEFT;
        };
        bool inspected = false;
        testing::WhenBoxOpens([&](const testing::BoxView& box) {
            CHECK(box.title == "Заголовок");
            CHECK(box.text == "Привет!");
            CHECK(box.buttons == std::vector<std::string>{"OK"});
            CHECK_FALSE(box.hasIcon);
            CHECK(box.modal);
            CHECK(box.centreOffset <= 2);
            HWND window = GetActiveWindow();
            CHECK(GetWindow(window, GW_OWNER) == WindowOf(*f.form));
            CHECK(SendMessageW(window, WM_GETICON, ICON_BIG, 0) ==
                  SendMessageW(WindowOf(*f.form), WM_GETICON, ICON_BIG, 0));
            // The form takes no mouse input under the box.
            testing::Click(*f.form, 35, 35);
            testing::Click(*f.form, 4, 4, 1000);
            testing::Click(*f.form, 4, 4, 50);
            CHECK(f.form->clicks == 0);
            CHECK(f.form->doubleClicks == 0);
            // The hook still sees every key; an arrow it swallows leaves the box open.
            testing::Key(VK_LEFT);
            CHECK(IsWindowVisible(window) != FALSE);
            inspected = true;
            testing::Key(closing);
        });
        toolkit::ShowMessage("Привет!");
        CHECK(inspected);
        CHECK(hooked == std::vector<std::uintptr_t>{VK_LEFT, closing});
        CHECK(toolkit::win32::OpenBox() == nullptr);
        CHECK(testing::IsActive(*f.form));
    }
}

TEST_CASE("a close request ends the run at any moment, the box closing first") {
    SUBCASE("idle") {
        Application.Initialize();
        TProbe* form = nullptr;
        Application.CreateForm(form);
        form->onActivate = [form] { PostMessageW(WindowOf(*form), WM_CLOSE, 0, 0); };
        Application.Run();
        CHECK(Application.MainForm() == nullptr);
    }
    SUBCASE("from the close box, with the box open") {
        Application.Initialize();
        TProbe* form = nullptr;
        Application.CreateForm(form);
        bool returned = false;
        form->onActivate = [&] {
            testing::WhenBoxOpens([form](const testing::BoxView& /*box*/) {
                PostMessageW(WindowOf(*form), WM_SYSCOMMAND, SC_CLOSE, 0);
            });
            toolkit::ShowMessage("Привет!");
            returned = true;
        };
        Application.Run();
        CHECK(returned);
        CHECK(Application.MainForm() == nullptr);
    }
}

TEST_CASE("ProcessMessages handles what waits; the pause paints, and handles no input") {
    Fixture f;
    HWND window = WindowOf(*f.form);
    constexpr UINT kProbe = WM_APP + 100;
    PostMessageW(window, kProbe, 0, 0);
    Application.ProcessMessages();
    MSG msg;
    CHECK(PeekMessageW(&msg, window, kProbe, kProbe, PM_NOREMOVE) == FALSE);

    PostMessageW(window, kProbe, 0, 0);
    f.form->Button1->SetLeft(f.form->Button1->Left() + 5);
    toolkit::Sleep(1);
    CHECK(ClientPlace(*f.form->Button1).left == Scaled(15));
    RECT waiting{};
    CHECK(GetUpdateRect(window, &waiting, FALSE) == FALSE);
    CHECK(PeekMessageW(&msg, window, kProbe, kProbe, PM_REMOVE) != FALSE);
}
