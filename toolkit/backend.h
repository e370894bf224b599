#pragma once

// What a backend owes, the whole list: a platform, its form windows and their buttons, as
// abstract classes. A backend derives one class from each and defines Open(); one that misses
// a duty does not compile. The code shared by every platform calls nothing else of it, and
// board/ and ui/ never see it.

#include <chrono>
#include <memory>
#include <string_view>

#include "toolkit/toolkit.h"

namespace toolkit::backend {

// The native control of a TButton, made with its form's window.
class ButtonPeer {
public:
    ButtonPeer() = default;
    virtual ~ButtonPeer() = default;
    ButtonPeer(const ButtonPeer&) = delete;
    ButtonPeer& operator=(const ButtonPeer&) = delete;
    ButtonPeer(ButtonPeer&&) = delete;
    ButtonPeer& operator=(ButtonPeer&&) = delete;

    // To its button's Left and Top.
    virtual void Move() = 0;
    virtual void Enable(bool enabled) = 0;
    virtual void Focus() = 0;
};

// The native window of a TForm, made from its design properties.
class FormPeer {
public:
    FormPeer() = default;
    virtual ~FormPeer() = default;
    FormPeer(const FormPeer&) = delete;
    FormPeer& operator=(const FormPeer&) = delete;
    FormPeer(FormPeer&&) = delete;
    FormPeer& operator=(FormPeer&&) = delete;

    // The native control of one of its buttons. They are made in their focus order, and go
    // before the window does.
    [[nodiscard]] virtual std::unique_ptr<ButtonPeer> MakeButton(TButton& button) = 0;
    // Every button is made: for what a platform must do once they all stand.
    virtual void ButtonsMade() {}

    // To its form's Left and Top.
    virtual void MoveFrame() = 0;
    // Its form's icon.
    virtual void ShowIcon() = 0;
    // On the screen, and activated (Shown), once per run.
    virtual void Show() = 0;
    // Its form's Grid() has changed: tells assistive technology which button is in which
    // cell now.
    virtual void ShowGrid() = 0;

protected:
    // What the platform's events tell the form. Shown: the window is on the screen, maybe
    // minimised (a page: hidden); the form is activated now, or once restored. Restored: it
    // is no longer minimised (the page is in view).
    static void Shown(TForm& form, bool minimised) { form.Shown(minimised); }
    static void Restored(TForm& form) { form.Restored(); }
    [[nodiscard]] static bool AwaitsRestore(const TForm& form) { return form.awaitingRestore_; }
    // The user moved the window: Left and Top follow it.
    static void Moved(TForm& form, int left, int top) { form.Moved(left, top); }
};

// The window system, set up by Application.Initialize.
class Platform {
public:
    Platform() = default;
    virtual ~Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    Platform(Platform&&) = delete;
    Platform& operator=(Platform&&) = delete;

    [[nodiscard]] virtual std::unique_ptr<FormPeer> MakeForm(TForm& form) = 0;

    // The event loop of Application.Run, its main form shown: it returns once that form is
    // closed or a close request comes, at once if that happened already.
    virtual void RunLoop(TForm& main) = 0;
    // Handles every event waiting in the queue, input and paint, then returns.
    virtual void ProcessMessages() = 0;

    // The platform's own modal message box; see ShowMessage.
    virtual void ShowMessageBox(std::string_view title, std::string_view text) = 0;

    // Puts every pending change of the visible windows on the screen at once.
    virtual void PaintPendingChanges() = 0;
    // The pause's wait, until the deadline, handling no input: the platform's own idle wait,
    // so that whatever puts the windows' drawing on the screen gets its chance to do so
    // meanwhile.
    virtual void WaitUntil(std::chrono::steady_clock::time_point deadline) = 0;

    // Run releases the platform while everything it needs stands. One still standing when the
    // application object goes, after main, is told so first: what cannot be released safely
    // then, it leaves to the ending process.
    virtual void OutliveMain() {}
};

// Sets up the window system. Where no display can be opened the program ends here, with one
// line on stderr and status 1.
[[nodiscard]] std::unique_ptr<Platform> Open();

// The backend's own peer of a toolkit object, or null before its window is made.
template <typename Native>
[[nodiscard]] Native* PeerOf(const TForm& form) {
    return static_cast<Native*>(form.GetPeer());
}
template <typename Native>
[[nodiscard]] Native* PeerOf(const TButton& button) {
    return static_cast<Native*>(button.GetPeer());
}

}  // namespace toolkit::backend
