#pragma once

// Everything the game asks of the window system, in the words the game's code is written in.
// This header is the whole list, and it is standard C++ only: each platform fulfils it in a
// folder of its own (toolkit/qt/, toolkit/win32/, toolkit/web/), while what is the same everywhere
// (the description reader, the binding of handlers by name, the pause's timing, the generator)
// lives once in toolkit/.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace toolkit {

namespace testing {
void ShowMainForm();  // a seam for tests; see testing.h
}

// Each platform's native objects, behind these (backend.h).
namespace backend {
class ButtonPeer;
class FormPeer;
class Platform;
}  // namespace backend

// ---- Key messages, as the application-wide hook sees them ----

inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;  // a press, auto-repeats included
inline constexpr std::uint32_t WM_KEYUP = 0x0101;    // a release

// Virtual-key codes. Keys without a code of their own arrive as 0.
inline constexpr std::uintptr_t VK_TAB = 9;
inline constexpr std::uintptr_t VK_RETURN = 13;
inline constexpr std::uintptr_t VK_SHIFT = 16;
inline constexpr std::uintptr_t VK_CONTROL = 17;
inline constexpr std::uintptr_t VK_MENU = 18;
inline constexpr std::uintptr_t VK_ESCAPE = 27;
inline constexpr std::uintptr_t VK_SPACE = 32;
inline constexpr std::uintptr_t VK_LEFT = 37;
inline constexpr std::uintptr_t VK_UP = 38;
inline constexpr std::uintptr_t VK_RIGHT = 39;
inline constexpr std::uintptr_t VK_DOWN = 40;
inline constexpr std::uintptr_t VK_F2 = 113;

struct TMsg {
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;  // the virtual-key code
};

// An event: a plain callable, empty when nothing is bound to it.
using TNotifyEvent = std::function<void()>;

// A font as the description gives it: a family and a character height in pixels at 96 dpi,
// which the platform scales with the screen. A family the machine lacks falls back to the
// system's own sans font.
struct TFont {
    std::string Name;
    int Height = 11;
};

class TForm;
class AccessibleGrid;

// ---- Push-button ----

// A push-button on a form. It is made by the form as its description says; its native
// control exists from the form's creation until the form is released.
class TButton {
public:
    explicit TButton(TForm& owner);
    ~TButton();
    TButton(const TButton&) = delete;
    TButton& operator=(const TButton&) = delete;
    TButton(TButton&&) = delete;
    TButton& operator=(TButton&&) = delete;

    // Reading gives the position last set; setting moves the button at once.
    [[nodiscard]] int Left() const { return left_; }
    [[nodiscard]] int Top() const { return top_; }
    void SetLeft(int value);
    void SetTop(int value);

    // A disabled button greys its caption and takes no mouse input. Disabling the focused
    // button hands the focus back to its form.
    [[nodiscard]] bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);

    void SetFocus();

    // Runs OnClick directly, whatever Enabled says.
    void Click() {  // NOLINT(readability-make-member-function-const): it acts, through OnClick
        // Copied, so that a handler that rebinds the event is not destroyed while it runs.
        if (const TNotifyEvent onClick = OnClick) {
            onClick();
        }
    }

    // A click by the mouse, by Enter (without Shift, Ctrl or Alt) or Space on the focused
    // button, or by Click().
    TNotifyEvent OnClick;

    // Design properties, from the form's description; read when the native control is made.
    std::string Name;
    std::string Caption;
    int Width = 75;
    int Height = 25;
    TFont Font;
    bool ParentFont = true;  // the form's font rather than Font
    int TabOrder = 0;        // the place in the form's focus order
    bool TabStop = true;     // whether Tab may bring the focus here

    [[nodiscard]] TForm& Owner() const { return owner_; }

    // The native control; null until the form is created.
    [[nodiscard]] backend::ButtonPeer* GetPeer() const { return peer_.get(); }

private:
    friend class TForm;
    TForm& owner_;
    int left_ = 0;
    int top_ = 0;
    bool enabled_ = true;
    std::unique_ptr<backend::ButtonPeer> peer_;
};

// ---- Form ----

enum class TBorderStyle { bsSizeable, bsSingle };  // bsSingle: the user cannot resize it

struct TBorderIcons {
    bool biSystemMenu = true;
    bool biMinimize = true;
    bool biMaximize = true;
};

// A top-level window with a title bar, sized by its client area. It raises OnActivate once per
// run, right after it is first shown (or first restored, if it started minimised), never again;
// and OnDblClick only for a double-click whose two presses both land on its own area, not on a
// control. To assistive technology it shows its buttons as a table (accessible_grid.h).
class TForm {
public:
    TForm();
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;
    TForm(TForm&&) = delete;
    TForm& operator=(TForm&&) = delete;

    // The screen position of the window's frame, as the description gives it.
    [[nodiscard]] int Left() const { return left_; }
    [[nodiscard]] int Top() const { return top_; }
    void SetLeft(int value);
    void SetTop(int value);

    // The icon its window shows, from XPM data compiled into the program. The main form's is
    // the program's: its message boxes show it too.
    void SetIcon(const char* const xpm[]);
    [[nodiscard]] const char* const* Icon() const { return icon_; }

    // Raises OnDblClick, as a double-click on the form's own area does.
    void DblClick() {  // NOLINT(readability-make-member-function-const): likewise
        if (const TNotifyEvent onDblClick = OnDblClick) {
            onDblClick();
        }
    }

    // False while a message box is open, which takes the input of every other window.
    [[nodiscard]] bool Enabled() const;

    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDblClick;

    // Design properties, from the description; read when the native window is made.
    std::string Name;
    std::string Caption;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
    TBorderIcons BorderIcons;
    TFont Font;

    // The controls the description put on it, in its order; the form owns them.
    [[nodiscard]] const std::vector<std::unique_ptr<TButton>>& Controls() const {
        return controls_;
    }
    TButton& AddButton();

    // The native window; null until the form is created.
    [[nodiscard]] backend::FormPeer* GetPeer() const { return peer_.get(); }

    // Makes the native window and its controls from the design properties. The application
    // does this once the description is read.
    void CreateWindowHandle();

    // The table assistive technology reads; made with the native window.
    [[nodiscard]] const AccessibleGrid& Grid() const { return *grid_; }

private:
    friend class TApplication;
    friend class TButton;
    friend class backend::FormPeer;  // hands its backend's events on to the form
    // Tells the backend when a button's move changed the table.
    void UpdateGrid();
    std::unique_ptr<AccessibleGrid> grid_;
    friend void testing::ShowMainForm();
    // Shows the window; it is activated as soon as it is on view (Shown).
    void ShowAndActivate();
    // The window is on the screen: activated now, or, shown minimised, when first restored.
    // Every platform reports activations again (after a box closes, after switching
    // programs); the form is activated once per run.
    void Shown(bool minimised);
    void Restored();
    void ActivateOnce();
    bool activated_ = false;
    bool awaitingRestore_ = false;
    // The user moved the window: Left and Top follow it.
    void Moved(int left, int top) {
        left_ = left;
        top_ = top;
    }

    int left_ = 0;
    int top_ = 0;
    const char* const* icon_ = nullptr;
    // Declared first, so destroyed last: the controls' native peers go before their window.
    std::unique_ptr<backend::FormPeer> peer_;
    std::vector<std::unique_ptr<TButton>> controls_;
};

// ---- Published names ----

// What a form class registers under its names: its fields, which the objects of its
// description fill, and its handlers, which the description's events name. The toolkit binds
// by these names when it builds the form; a name that does not resolve stops the start-up.
template <typename Form>
struct TPublished {
    std::string_view className;    // the class the description's root object names
    std::string_view description;  // the window's resource description, compiled in
    std::vector<std::pair<std::string_view, TButton * Form::*>> fields;
    std::vector<std::pair<std::string_view, void (Form::*)()>> handlers;
};

// The same names with the class erased, as the form builder takes them.
struct TFormClass {
    std::string_view className;
    std::string_view description;
    std::vector<std::pair<std::string_view, std::function<void(TForm&, TButton*)>>> fields;
    std::vector<std::pair<std::string_view, std::function<void(TForm&)>>> handlers;

    template <typename Form>
    static TFormClass Of(const TPublished<Form>& published) {
        TFormClass erased{published.className, published.description, {}, {}};
        for (const auto& [name, field] : published.fields) {
            erased.fields.emplace_back(name, [member = field](TForm& form, TButton* button) {
                static_cast<Form&>(form).*member = button;
            });
        }
        for (const auto& [name, handler] : published.handlers) {
            erased.handlers.emplace_back(
                name, [method = handler](TForm& form) { (static_cast<Form&>(form).*method)(); });
        }
        return erased;
    }
};

// ---- Application ----

class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    TApplication(TApplication&&) = delete;
    TApplication& operator=(TApplication&&) = delete;

    // Sets up the window system, once: CreateForm and ShowMessage do it themselves if need be.
    // Takes no command line. Where no display can be opened the program ends here, with one
    // line on stderr and status 1.
    void Initialize();

    // The program's title: the caption of every ShowMessage box. Window titles stay exactly
    // their forms' own captions.
    std::string Title;

    // Builds the form from the resource description its class publishes, with each event bound
    // to the handler of the name the description gives, then raises its OnCreate. A
    // description that does not match the class ends the program with a line on stderr that
    // names the culprit, and status 1. The first form created becomes the main form.
    template <typename Form>
    void CreateForm(Form*& reference) {
        static_assert(std::is_base_of_v<TForm, Form>, "a form derives from TForm");
        auto form = std::make_unique<Form>();
        reference = form.get();
        Adopt(std::move(form), TFormClass::Of(Form::Published));
    }

    // Shows the main form, raises its OnActivate and runs the event loop until the main form
    // is closed, then releases the forms. A close request at any moment ends the loop.
    void Run();

    // Handles every event waiting in the queue, input and paint, then returns.
    void ProcessMessages();

    // Called once for every key press and release taken from the queue, in every event loop
    // of the program (the main loop, ProcessMessages, a message box's), before any control
    // sees it. Setting Handled swallows the key.
    std::function<void(TMsg& Msg, bool& Handled)> OnMessage;

    // Releases every form; the next form created becomes the main form.
    void ReleaseForms();

    // The main form, or null before the first form is created.
    [[nodiscard]] TForm* MainForm() const {
        return forms_.empty() ? nullptr : forms_.front().get();
    }

    // The window system, once Initialize has set it up; null before, and after Run.
    [[nodiscard]] backend::Platform* GetPeer() const { return peer_.get(); }

private:
    void Adopt(std::unique_ptr<TForm> form, const TFormClass& formClass);

    std::unique_ptr<backend::Platform> peer_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

// The one application object.
extern TApplication Application;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// ---- Dialogs, the pause, the generator ----

// A modal box with no icon, the text and one button "OK", which Enter and Esc both press;
// centred on the screen and captioned with Application.Title. While it is open the program's
// other windows take no mouse input. Returns when the box closes.
void ShowMessage(std::string_view text);

// The pause between two steps of a tile's slide. Whatever the caller asks, it lasts one tick
// of a 64 Hz clock, as on the system the game was first written for, timed by the program
// itself; it first puts every pending change of the windows on the screen. It handles no
// input.
inline constexpr double kPauseMilliseconds = 1000.0 / 64.0;
void Sleep(unsigned milliseconds);

// One generator serves the whole run. Randomize seeds it once from a nondeterministic source;
// calling it again changes nothing, so two draws can never repeat by re-seeding.
void Randomize();
// A uniform draw in 0..n-1, for n >= 1.
int Random(int n);

}  // namespace toolkit
