// The toolkit over Win32, looked at through the system's own windows: what the contract tests
// cannot see (device pixels, window styles, fonts, icons, the box's window, close requests).
// The contract's rows of input, focus and activation run under Wine too, in contract/, with
// the system's own state of the windows checked beside them (contract/native_win32.cpp).

#include <cstdint>
#include <cstdlib>
#include <doctest/doctest.h>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/testing.h"
#include "toolkit/win32/peers.h"

// After the toolkit's headers, which have windows.h's names as constants of their own.
#include "testkit/msaa.h"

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
    int doubleClicks = 0;
    std::function<void()> onActivate;

    void FormActivate() {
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
    const char* set = std::getenv("WINE_DPI");  // NOLINT(concurrency-mt-unsafe)
    const int dpi = set != nullptr ? std::atoi(set) : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

int Scaled(int logical) {
    return toolkit::win32::Scale(logical, ExpectedDpi());
}

HWND WindowOf(const TForm& form) {
    return toolkit::backend::PeerOf<toolkit::win32::FormPeer>(form)->Handle();
}

HWND WindowOf(const TButton& button) {
    return toolkit::backend::PeerOf<toolkit::win32::ButtonPeer>(button)->Handle();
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

// Whether the form is the active window, or becomes it while the waiting messages are handled
// within a few seconds: under Wine the activation comes back through the X server, later on a
// busy machine.
bool BecomesActive(const TForm& form) {
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while (!testing::IsActive(form) && GetTickCount64() < deadline) {
        Application.ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return testing::IsActive(form);
}

// The probe form, shown and activated as Application.Run does it.
struct Fixture {
    TProbe* form = nullptr;

    Fixture() {
        Application.Initialize();
        Application.CreateForm(form);
        testing::ShowMainForm();
        testing::Activate(*form);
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
    // The form's Left and Top are the description's, in pixels at 96 dpi.
    CHECK(f.form->Left() == 100);
    CHECK(f.form->Top() == 80);
}

// The icon's pixels, top row first, as 0xAARRGGBB.
std::vector<std::uint32_t> PixelsOf(HICON icon, int& size) {
    ICONINFO info{};
    GetIconInfo(icon, &info);
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    size = bitmap.bmWidth;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size;
    format.bmiHeader.biHeight = -size;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) *
                                      static_cast<std::size_t>(size));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(size), pixels.data(), &format,
              DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return pixels;
}

TEST_CASE("the icon is the form's XPM picture, at the sizes of the monitor's dpi") {
    Fixture f;
    HWND window = WindowOf(*f.form);
    const std::pair<WPARAM, int> kinds[] = {{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}};
    for (const auto& kind : kinds) {
        CAPTURE(kind.first);
        auto* icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, kind.first, 0));
        REQUIRE(icon != nullptr);
        int size = 0;
        const std::vector<std::uint32_t> pixels = PixelsOf(icon, size);
        CHECK(size == GetSystemMetricsForDpi(kind.second, ExpectedDpi()));
        // ". r" over "r r": the top left quarter transparent, the rest #C03020.
        const auto at = [&](int x, int y) {
            return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                          static_cast<std::size_t>(x)];
        };
        CHECK((at(0, 0) >> 24U) == 0);
        CHECK(at(size - 1, 0) == 0xFFC03020U);
        CHECK(at(0, size - 1) == 0xFFC03020U);
        CHECK(at(size - 1, size - 1) == 0xFFC03020U);
    }
}

// A 64x64 picture of diagonal stripes in three colours, one pixel wide: any averaging of
// neighbours when scaling shows as a colour of none of the stripes.
constexpr int kStripesSize = 64;
constexpr std::uint32_t kStripes[] = {0xFF000000U, 0xFFFF0000U, 0xFF0000FFU};

struct StripesXpm {
    std::vector<std::string> text;
    std::vector<const char*> lines;
    StripesXpm() {
        text = {"64 64 3 1", "0 c #000000", "1 c #FF0000", "2 c #0000FF"};
        for (int y = 0; y < kStripesSize; ++y) {
            std::string row;
            for (int x = 0; x < kStripesSize; ++x) {
                row += static_cast<char>('0' + (x + y) % 3);
            }
            text.push_back(row);
        }
        for (const std::string& line : text) {
            lines.push_back(line.c_str());
        }
    }
};

TEST_CASE("shrunk or grown, the icon is the picture sampled at its pixels' centres") {
    Fixture f;
    static const StripesXpm stripes;
    f.form->SetIcon(stripes.lines.data());
    HWND window = WindowOf(*f.form);
    for (const WPARAM kind : {WPARAM{ICON_BIG}, WPARAM{ICON_SMALL}}) {
        CAPTURE(kind);
        auto* icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, kind, 0));
        REQUIRE(icon != nullptr);
        int size = 0;
        const std::vector<std::uint32_t> pixels = PixelsOf(icon, size);
        REQUIRE(size > 0);
        const auto n = static_cast<std::size_t>(size);
        int wrong = 0;
        for (std::size_t y = 0; y < n; ++y) {
            for (std::size_t x = 0; x < n; ++x) {
                const std::size_t sx = (2 * x + 1) * kStripesSize / (2 * n);
                const std::size_t sy = (2 * y + 1) * kStripesSize / (2 * n);
                wrong += pixels[y * n + x] != kStripes[(sx + sy) % 3] ? 1 : 0;
            }
        }
        CHECK(wrong == 0);
    }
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
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, ExpectedDpi());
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

// Wine gives every monitor the same dpi, so the move to a monitor of another is sent by hand,
// as Windows sends it: from 96 dpi to 192, from 192 to 96.
TEST_CASE("moved to a monitor of another dpi, the window and its fonts scale with it") {
    Fixture f;
    HWND window = WindowOf(*f.form);
    const UINT dpi =
        ExpectedDpi() == USER_DEFAULT_SCREEN_DPI ? 2 * ExpectedDpi() : ExpectedDpi() / 2;
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    RECT expected{0, 0, toolkit::win32::Scale(235, dpi), toolkit::win32::Scale(235, dpi)};
    AdjustWindowRectExForDpi(&expected, style, FALSE, 0, dpi);
    SIZE asked{};
    CHECK(SendMessageW(window, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&asked)) != 0);
    CHECK(asked.cx == expected.right - expected.left);
    CHECK(asked.cy == expected.bottom - expected.top);
    RECT suggested{40, 30, 40 + asked.cx, 30 + asked.cy};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    // Its width: the caption Wine draws keeps the height of the real monitor's dpi.
    RECT client{};
    GetClientRect(window, &client);
    CHECK(client.right == toolkit::win32::Scale(235, dpi));
    const RECT place = ClientPlace(*f.form->Button1);
    CHECK(place.left == toolkit::win32::Scale(10, dpi));
    CHECK(place.right - place.left == toolkit::win32::Scale(50, dpi));
    auto* font =
        reinterpret_cast<HFONT>(SendMessageW(WindowOf(*f.form->Button1), WM_GETFONT, 0, 0));
    LOGFONTW description{};
    GetObjectW(font, sizeof description, &description);
    CHECK(description.lfHeight == -toolkit::win32::Scale(24, dpi));
    // Later moves keep to the new scale; Left reads back in the description's pixels.
    f.form->Button1->SetLeft(65);
    Application.ProcessMessages();
    CHECK(ClientPlace(*f.form->Button1).left == toolkit::win32::Scale(65, dpi));
    CHECK(f.form->Left() == MulDiv(40, USER_DEFAULT_SCREEN_DPI, static_cast<int>(dpi)));
}

namespace {

// Three buttons in three families: one the machine has, one it lacks, the designer's own.
class TFonts : public TForm {
public:
    TButton* Kept = nullptr;
    TButton* Missing = nullptr;
    TButton* Designer = nullptr;
    static const toolkit::TPublished<TFonts> Published;
};

constexpr std::string_view kFontsDescription = R"(object Fonts: TFonts
  Left = 100
  Top = 80
  Caption = 'Шрифты'
  ClientHeight = 100
  ClientWidth = 200
  object Kept: TButton
    Left = 0
    Top = 0
    Width = 50
    Height = 50
    Caption = 'a'
    Font.Height = -20
    Font.Name = 'Symbol'
    ParentFont = False
    TabStop = False
  end
  object Missing: TButton
    Left = 50
    Top = 0
    Width = 50
    Height = 50
    Caption = 'b'
    Font.Height = -20
    Font.Name = 'No Such Family'
    ParentFont = False
    TabStop = False
  end
  object Designer: TButton
    Left = 100
    Top = 0
    Width = 50
    Height = 50
    Caption = 'c'
    Font.Height = -20
    Font.Name = 'MS Sans Serif'
    ParentFont = False
    TabStop = False
  end
end
)";

const toolkit::TPublished<TFonts> TFonts::Published{
    "TFonts",
    kFontsDescription,
    {{"Kept", &TFonts::Kept}, {"Missing", &TFonts::Missing}, {"Designer", &TFonts::Designer}},
    {},
};

std::wstring FaceOf(const TButton& button) {
    auto* font = reinterpret_cast<HFONT>(SendMessageW(WindowOf(button), WM_GETFONT, 0, 0));
    LOGFONTW description{};
    GetObjectW(font, sizeof description, &description);
    return description.lfFaceName;
}

}  // namespace

TEST_CASE("a family the machine lacks, and the designer's bitmap font, give way to the system's") {
    Application.Initialize();
    TFonts* form = nullptr;
    Application.CreateForm(form);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, ExpectedDpi());
    const std::wstring system = metrics.lfMessageFont.lfFaceName;
    CHECK(system != L"Symbol");
    CHECK(FaceOf(*form->Kept) == L"Symbol");
    CHECK(FaceOf(*form->Missing) == system);
    CHECK(FaceOf(*form->Designer) == system);
    Application.ReleaseForms();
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
            // Brought to the front some other way (the taskbar, Alt+Tab), the form hands the
            // activation back to the box, which keeps the keys.
            testing::Activate(*f.form);
            CHECK(GetActiveWindow() == window);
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
        CHECK(BecomesActive(*f.form));
    }
}

// The pointer over a button, through the system's input, as a mouse would move it.
void HoverOver(const TButton& button) {
    RECT place{};
    GetWindowRect(WindowOf(button), &place);
    SetCursorPos((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &input, sizeof input);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        if (HWND box = toolkit::win32::OpenBox();
            box == nullptr || IsDialogMessageW(box, &msg) == FALSE) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Counts the pointer's moves that reach a window.
struct MoveCounter {
    // A window procedure has no room for its own state: it is the test's.
    // NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
    static inline WNDPROC wrapped = nullptr;
    static inline int moves = 0;
    // NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

    static LRESULT CALLBACK Count(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        moves += message == WM_MOUSEMOVE ? 1 : 0;
        return CallWindowProcW(wrapped, hwnd, message, wParam, lParam);
    }

    HWND window;
    explicit MoveCounter(HWND hwnd) : window(hwnd) {
        moves = 0;
        wrapped = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Count)));
    }
    ~MoveCounter() { SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wrapped)); }
    MoveCounter(const MoveCounter&) = delete;
    MoveCounter& operator=(const MoveCounter&) = delete;
    MoveCounter(MoveCounter&&) = delete;
    MoveCounter& operator=(MoveCounter&&) = delete;
};

TEST_CASE("under the box the pointer's moves do not reach the form's buttons either") {
    Fixture f;
    const MoveCounter counter(WindowOf(*f.form->Button1));
    HoverOver(*f.form->Button2);
    HoverOver(*f.form->Button1);
    CHECK(MoveCounter::moves > 0);
    bool inspected = false;
    testing::WhenBoxOpens([&](const testing::BoxView& /*box*/) {
        HoverOver(*f.form->Button2);
        MoveCounter::moves = 0;
        HoverOver(*f.form->Button1);
        CHECK(MoveCounter::moves == 0);
        inspected = true;
        testing::Key(VK_RETURN);
    });
    toolkit::ShowMessage("Привет!");
    CHECK(inspected);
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

namespace {

VARIANT Child(LONG id) {
    VARIANT child{};
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// A child object of an object, counted from 1; the caller releases it.
IAccessible* ChildOf(IAccessible* object, LONG id) {
    IDispatch* child = nullptr;
    void* accessible = nullptr;
    if (FAILED(object->get_accChild(Child(id), &child)) || child == nullptr) {
        return nullptr;
    }
    child->QueryInterface(__uuidof(IAccessible), &accessible);
    child->Release();
    return static_cast<IAccessible*>(accessible);
}

// The window behind an accessible object, or null.
HWND WindowBehind(IAccessible* object) {
    HWND window = nullptr;
    return SUCCEEDED(WindowFromAccessibleObject(object, &window)) ? window : nullptr;
}

}  // namespace

TEST_CASE("to a screen reader the form is a table of its cells, each holding its button") {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccessible* table = nullptr;
    IAccessible* row = nullptr;
    IAccessible* first = nullptr;
    IAccessible* second = nullptr;
    {
        Fixture f;
        void* object = nullptr;
        REQUIRE(SUCCEEDED(AccessibleObjectFromWindow(
            WindowOf(*f.form), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible), &object)));
        table = static_cast<IAccessible*>(object);
        CHECK(msaa::Role(table) == ROLE_SYSTEM_TABLE);
        CHECK(msaa::Name(table) == L"Проба");
        LONG count = 0;
        CHECK(table->get_accChildCount(&count) == S_OK);
        CHECK(count == 1);  // the two buttons share their top: one row of two cells
        row = ChildOf(table, 1);
        REQUIRE(row != nullptr);
        CHECK(msaa::Role(row) == ROLE_SYSTEM_ROW);
        CHECK(row->get_accChildCount(&count) == S_OK);
        CHECK(count == 2);
        IDispatch* none = nullptr;
        CHECK(row->get_accChild(Child(3), &none) == E_INVALIDARG);
        CHECK(none == nullptr);
        first = ChildOf(row, 1);
        second = ChildOf(row, 2);
        REQUIRE(first != nullptr);
        REQUIRE(second != nullptr);
        CHECK(msaa::Role(first) == ROLE_SYSTEM_CELL);
        CHECK(WindowBehind(first) == WindowOf(*f.form));

        // Each cell is its button's place and holds the system's object of that button.
        const auto holds = [&](IAccessible* cell, const TButton* button) {
            LONG children = -1;
            cell->get_accChildCount(&children);
            if (button == nullptr) {
                return children == 0 && msaa::Name(cell).empty();
            }
            IAccessible* inner = ChildOf(cell, 1);
            const bool held = children == 1 && inner != nullptr &&
                              WindowBehind(inner) == WindowOf(*button) &&
                              msaa::Name(cell) == toolkit::win32::Widen(button->Caption);
            if (inner != nullptr) {
                inner->Release();
            }
            return held;
        };
        CHECK(holds(first, f.form->Button1));
        CHECK(holds(second, f.form->Button2));
        RECT button{};
        GetWindowRect(WindowOf(*f.form->Button2), &button);
        const RECT cell = msaa::Location(second);
        CHECK(EqualRect(&cell, &button) != FALSE);

        // The focus leads from the table down to the focused button.
        testing::Click(*f.form, 90, 35);
        REQUIRE(testing::FocusedButton() == f.form->Button2);
        VARIANT focus{};
        CHECK(table->get_accFocus(&focus) == S_OK);
        REQUIRE(focus.vt == VT_DISPATCH);
        VariantClear(&focus);
        CHECK(first->get_accFocus(&focus) == S_FALSE);
        CHECK(second->get_accFocus(&focus) == S_OK);
        REQUIRE(focus.vt == VT_DISPATCH);
        void* focused = nullptr;
        focus.pdispVal->QueryInterface(__uuidof(IAccessible), &focused);
        VariantClear(&focus);
        REQUIRE(focused != nullptr);
        CHECK(WindowBehind(static_cast<IAccessible*>(focused)) == WindowOf(*f.form->Button2));
        static_cast<IAccessible*>(focused)->Release();

        // The cells follow the buttons: swapped, each holds the other; on one cell, the
        // other is empty.
        f.form->Button1->SetLeft(65);
        f.form->Button2->SetLeft(10);
        CHECK(holds(first, f.form->Button2));
        CHECK(holds(second, f.form->Button1));
        f.form->Button1->SetLeft(10);
        CHECK(holds(first, f.form->Button1));
        CHECK(holds(second, nullptr));
        // A point on the empty cell is the cell itself.
        const RECT empty = msaa::Location(second);
        VARIANT hit{};
        CHECK(table->accHitTest(empty.left + 2, empty.top + 2, &hit) == S_OK);
        CHECK(hit.vt == VT_DISPATCH);
        VariantClear(&hit);
        CHECK(second->accHitTest(empty.left + 2, empty.top + 2, &hit) == S_OK);
        CHECK((hit.vt == VT_I4 && hit.lVal == CHILDID_SELF));
    }
    // The form is gone; what a reader still holds says so, and goes when released.
    for (IAccessible* held : {table, row, first, second}) {
        LONG count = 0;
        CHECK(held->get_accChildCount(&count) == CO_E_OBJNOTCONNECTED);
        VARIANT role{};
        CHECK(held->get_accRole(msaa::Self(), &role) == CO_E_OBJNOTCONNECTED);
        LONG left = 0;
        CHECK(held->accLocation(&left, &left, &left, &left, msaa::Self()) == CO_E_OBJNOTCONNECTED);
        VARIANT focus{};
        CHECK(held->get_accFocus(&focus) == CO_E_OBJNOTCONNECTED);
        CHECK(held->Release() == 0);
    }
    CoUninitialize();
}
