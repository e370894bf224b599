#pragma once

// Everything the game asks of the window system, in the words the game's code is written in.
// This header is the whole list; each operation is a few lines over Qt in the .cpp files beside it.
// board/ and ui/ reach Qt only through here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <QPushButton>
#include <QWidget>

class QApplication;

namespace toolkit {

namespace testing {
void ShowMainForm();  // a seam for tests; see testing.h
}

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

struct TMsg {
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;  // the virtual-key code
};

// ---- Push-button ----

class TButton : public QPushButton {
    Q_OBJECT

public:
    explicit TButton(QWidget* parent = nullptr);

    // Reading gives the position last set; setting moves the button at once.
    [[nodiscard]] int Left() const { return x(); }
    [[nodiscard]] int Top() const { return y(); }
    void SetLeft(int value) { move(value, y()); }
    void SetTop(int value) { move(x(), value); }

    // A disabled button greys its caption and takes no mouse input. Disabling the focused
    // button hands the focus back to its window.
    [[nodiscard]] bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value) { setEnabled(value); }

    void SetFocus() { setFocus(Qt::OtherFocusReason); }

    // Runs OnClick directly, whatever Enabled says: QPushButton::click() would refuse a
    // disabled button.
    void Click() { emit OnClick(); }

signals:
    // A click by the mouse, by Enter or Space on the focused button, or by Click().
    void OnClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowEnabledState();

    bool shownEnabled_ = true;  // the state the screen and assistive tools were last given
    bool showPending_ = false;
};

// ---- Form ----

// A fixed-size window with a title bar, system menu and minimise button, and no maximise
// button. It raises OnActivate once per run and OnDblClick only for its own area.
class TForm : public QWidget {
    Q_OBJECT
    // The screen position, as the resource description gives it.
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)

public:
    explicit TForm(QWidget* parent = nullptr);

    [[nodiscard]] int Left() const { return x(); }
    [[nodiscard]] int Top() const { return y(); }
    void SetLeft(int value) { move(value, y()); }
    void SetTop(int value) { move(x(), value); }

    // The icon the window shows, from XPM data compiled into the program: read without
    // Qt's image-format plugins, which a start-up need not wait for.
    void SetIcon(const char* const xpm[]);

    // Raises OnDblClick, as a double-click on the form's own area does.
    void DblClick() { emit OnDblClick(); }

signals:
    void OnCreate();
    void OnActivate();
    void OnDblClick();

protected:
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TApplication;
    void ShowAndActivate();
    void ActivateOnce();
    [[nodiscard]] bool isOwnPress(const QMouseEvent& event) const;

    bool activated_ = false;
    bool waitingForRestore_ = false;
    bool lastPressWasOwn_ = false;  // a left press on the form's own area, not on a child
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

    // Sets up the window system, once. Takes no command line.
    void Initialize();

    // The program's title: the caption of every ShowMessage box. Window titles stay exactly
    // their forms' own captions.
    std::string Title;

    // Builds the form from its resource description with its events bound to their handlers,
    // then raises its OnCreate. The first form created becomes the main form.
    template <typename Form>
    void CreateForm(Form*& reference) {
        static_assert(std::is_base_of_v<TForm, Form>, "a form derives from TForm");
        auto form = std::make_unique<Form>();
        reference = form.get();
        Adopt(std::move(form));
    }

    // Shows the main form, raises its OnActivate and runs the event loop until the main form
    // is closed, then releases the forms.
    void Run();

    // Handles every event waiting in the queue, input and paint, then returns.
    void ProcessMessages();

    // Called once for every key press and release taken from the queue, in every event loop
    // of the program, before any control sees it. Setting Handled swallows the key.
    std::function<void(TMsg& Msg, bool& Handled)> OnMessage;

    // Releases every form; the next form created becomes the main form.
    void ReleaseForms();

private:
    friend void testing::ShowMainForm();
    void Adopt(std::unique_ptr<TForm> form);
    void ShowMainForm();

    class KeyHook;
    std::unique_ptr<QApplication> ownApp_;
    std::unique_ptr<KeyHook> keyHook_;
    std::unique_ptr<class CloseRequests> closeRequests_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

// The one application object, as qApp is Qt's.
extern TApplication Application;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// ---- Dialogs, the pause, the generator ----

// A modal box with no icon, the text and one button "OK", which Enter and Esc both press;
// centred on the screen and captioned with Application.Title. Returns when the box closes.
void ShowMessage(std::string_view text);

// The pause between two steps of a tile's slide. Whatever the caller asks, it lasts one tick
// of a 64 Hz clock, as on the system the game was first written for, and it first puts every
// pending change of the windows on the screen. It handles no input.
inline constexpr double kPauseMilliseconds = 1000.0 / 64.0;
void Sleep(unsigned milliseconds);

// One generator serves the whole run. Randomize seeds it once from a nondeterministic source;
// calling it again changes nothing, so two draws can never repeat by re-seeding.
void Randomize();
// A uniform draw in 0..n-1, for n >= 1.
int Random(int n);

}  // namespace toolkit
