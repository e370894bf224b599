#pragma once

// The Win32 windows behind the toolkit's objects: each toolkit object owns one, and each of
// these knows its toolkit object.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/rules.h"
#include "toolkit/win32/win32.h"

namespace toolkit::win32 {

class AccessibleTable;
class ButtonPeer;

// The form's window: a top-level window sized by its client area, scaled with the dpi of its
// monitor, activated once per run, and double-clicked only on its own area.
class FormPeer final : public backend::FormPeer {
public:
    explicit FormPeer(TForm& owner);
    ~FormPeer() override;
    FormPeer(const FormPeer&) = delete;
    FormPeer& operator=(const FormPeer&) = delete;
    FormPeer(FormPeer&&) = delete;
    FormPeer& operator=(FormPeer&&) = delete;

    [[nodiscard]] TForm& Owner() const { return owner_; }
    [[nodiscard]] HWND Handle() const { return hwnd_; }
    [[nodiscard]] UINT Dpi() const { return dpi_; }
    [[nodiscard]] int Scale(int logical) const { return win32::Scale(logical, dpi_); }

    // A font of the description at the window's dpi; the form keeps it while it stands.
    [[nodiscard]] HFONT FontFor(const TFont& font);

    [[nodiscard]] std::unique_ptr<backend::ButtonPeer> MakeButton(TButton& button) override;
    void MoveFrame() override;
    // Makes the window's icons from its form's, at the window's dpi.
    void ShowIcon() override;
    void Show() override;
    void ShowGrid() override;
    [[nodiscard]] HICON Icon(bool big) const { return big ? bigIcon_ : smallIcon_; }

    // Gives a control the focus now if the window is active, or when it next is.
    void FocusControl(HWND control);
    // A control that can no longer take the focus: if it has it, the form takes it back.
    void ReleaseFocus(HWND control, bool focused);
    // A press of the mouse on one of the controls: the next press on the form pairs with
    // nothing.
    void NoteControlPress(bool paired) { presses_.Press(false, paired); }

    // A close request: the boxes go first, then the window.
    void Close();

    // Assistive technology reads the form as a table (accessible_table.h): a button is about
    // to go, and what readers hold of the table is to answer that the form is gone.
    void WithdrawTable();

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void ApplyDpi(UINT dpi);
    [[nodiscard]] SIZE FrameSize(UINT dpi) const;
    [[nodiscard]] bool IsOwnPoint(LPARAM lParam) const;

    TForm& owner_;
    HWND hwnd_ = nullptr;
    DWORD style_ = 0;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    std::vector<std::pair<std::pair<std::string, int>, HFONT>> fonts_;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    HWND focus_ = nullptr;  // the control that gets the focus when the window is activated
    bool placing_ = false;  // while the toolkit itself places the window
    rules::PressPairing presses_;
    std::unique_ptr<AccessibleTable> table_;  // made when a reader first asks
    int nextControlId_ = 1;                   // the buttons' in their focus order
};

// A BUTTON child window that also clicks on Enter.
class ButtonPeer final : public backend::ButtonPeer {
public:
    ButtonPeer(TButton& owner, FormPeer& form, int id);
    ~ButtonPeer() override;
    ButtonPeer(const ButtonPeer&) = delete;
    ButtonPeer& operator=(const ButtonPeer&) = delete;
    ButtonPeer(ButtonPeer&&) = delete;
    ButtonPeer& operator=(ButtonPeer&&) = delete;

    // The peer of a window, if it is one of the toolkit's buttons.
    [[nodiscard]] static ButtonPeer* Of(HWND hwnd);

    [[nodiscard]] TButton& Owner() const { return owner_; }
    [[nodiscard]] HWND Handle() const { return hwnd_; }

    // Notes a new position or enabled state, for Apply.
    void Move() override;
    void Enable(bool enabled) override;
    // Gives the control the position and the enabled state last set, if it has not got them
    // yet.
    void Apply();
    // Places and sizes the control, and sets its font, for the form's dpi.
    void Place();
    void Focus() override;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    TButton& owner_;
    FormPeer& form_;
    HWND hwnd_ = nullptr;
    WNDPROC buttonProc_ = nullptr;  // the BUTTON class's own
    // What the window has been given and has, known here without asking the system.
    bool enabled_ = true;
    bool focused_ = false;
    RECT placed_{};  // where the control stands, in the form's client area
};

// The system's windows and its timer, set up for the program.
class Platform final : public backend::Platform {
public:
    Platform();
    ~Platform() override;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    Platform(Platform&&) = delete;
    Platform& operator=(Platform&&) = delete;

    [[nodiscard]] std::unique_ptr<backend::FormPeer> MakeForm(TForm& form) override {
        return std::make_unique<FormPeer>(form);
    }
    void RunLoop(TForm& main) override;
    void ProcessMessages() override;
    void ShowMessageBox(std::string_view title, std::string_view text) override;  // dialogs.cpp
    void PaintPendingChanges() override;
    void WaitUntil(std::chrono::steady_clock::time_point deadline) override;
    void OutliveMain() override;

private:
    bool finerTimer_ = false;  // the system timer's period was lowered for the pause
};

// What the program's loops, its forms and its message boxes share.
struct Session {
    bool closed = false;               // the main form was closed: the program's loop ends
    std::vector<HWND> boxes;           // the message boxes open now, innermost last
    std::vector<ButtonPeer*> pending;  // buttons with a position or state not yet applied
    std::vector<std::function<void()>> actions;  // posted, to run from the loop (testing::Post)
    bool actionsWoken = false;                   // the message that runs them is on its way
};
[[nodiscard]] Session& TheSession();

// Applies the positions and enabled states of the buttons set since the last time. Every loop
// does this before it takes a message from the queue, and the pause before it paints: nothing
// can tell the difference before then, and a shuffle's move costs one change of the window,
// not a dozen.
void ApplyPendingStates();
// Runs the actions posted so far the next time a loop takes a message, not those posted while
// they run: each loop calls this as it starts to take what waits in the queue.
void WakeActions();

// Whether the windows may be painted now: once per tick of the pause's clock.
[[nodiscard]] bool PaintDue();

// Hands a key message to Application.OnMessage; true when the hook swallowed it.
bool FilterKey(const MSG& msg);
// What the program's own loops (Run, ProcessMessages) do with a message from the queue.
void Dispatch(MSG& msg);
// The innermost message box still on the screen, or null.
[[nodiscard]] HWND OpenBox();
// While a box is open, whether the message is the mouse's, for a window other than a box.
[[nodiscard]] bool BlockedByBox(const MSG& msg);
// Ends every open message box, innermost first.
void CloseBoxes();

// An icon of size x size pixels drawn from XPM data, or null where the data cannot be read.
[[nodiscard]] HICON IconFromXpm(const char* const xpm[], int size);

}  // namespace toolkit::win32
