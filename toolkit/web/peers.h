#pragma once

// The page's elements behind the toolkit's objects: each toolkit object owns one, known to
// the page by a number, and each of these knows its toolkit object.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/rules.h"
#include "toolkit/toolkit.h"
#include "toolkit/web/page.h"

namespace toolkit::web {

class ButtonPeer;

// The form's element: a title bar and a client area of the described size, shown once the
// program shows it, activated once per run when the page is first in view, and double-clicked
// only on its own area.
class FormPeer final : public backend::FormPeer {
public:
    explicit FormPeer(TForm& owner);
    ~FormPeer() override;
    FormPeer(const FormPeer&) = delete;
    FormPeer& operator=(const FormPeer&) = delete;
    FormPeer(FormPeer&&) = delete;
    FormPeer& operator=(FormPeer&&) = delete;

    [[nodiscard]] TForm& Owner() const { return owner_; }
    [[nodiscard]] int Id() const { return id_; }

    [[nodiscard]] std::unique_ptr<backend::ButtonPeer> MakeButton(TButton& button) override;
    // A page's element has no frame to move nor an icon of its own.
    void MoveFrame() override {}
    void ShowIcon() override {}
    void Show() override;
    // The page came into view: a form waiting to be activated is activated now.
    void PageShown();
    // Whether the form is on view in the page, once it has been activated. Until then its
    // controls change only their own state, not the page's.
    [[nodiscard]] bool Visible() const { return visible_; }
    // A press on the form: on a tile, or on its own area (no tile), the `count`th of the
    // presses the browser counts together. Two on its own area are the form's double-click.
    void Press(ButtonPeer* tile, int mouseButton, int count);
    void ShowGrid() override;

private:
    // Puts the form on view, once it is activated.
    void ShowOnPage();
    // Hands the page what changed while the form was hidden, as it is now.
    void ShowState();
    // Tells the page which button is in which cell of the form's Grid() now.
    void SendGrid();

    TForm& owner_;
    int id_ = 0;
    bool visible_ = false;
    rules::PressPairing presses_;
};

// A <button> of the page, without a tab stop, placed in the form's client area.
class ButtonPeer final : public backend::ButtonPeer {
public:
    ButtonPeer(TButton& owner, FormPeer& form);
    ~ButtonPeer() override;
    ButtonPeer(const ButtonPeer&) = delete;
    ButtonPeer& operator=(const ButtonPeer&) = delete;
    ButtonPeer(ButtonPeer&&) = delete;
    ButtonPeer& operator=(ButtonPeer&&) = delete;

    [[nodiscard]] TButton& Owner() const { return owner_; }
    [[nodiscard]] FormPeer& Form() const { return form_; }
    [[nodiscard]] int Id() const { return id_; }

    void Move() override;
    void Enable(bool enabled) override;
    void Focus() override;

private:
    TButton& owner_;
    FormPeer& form_;
    int id_ = 0;
};

// The page the program runs in.
class Platform final : public backend::Platform {
public:
    Platform();
    [[nodiscard]] std::unique_ptr<backend::FormPeer> MakeForm(TForm& form) override {
        return std::make_unique<FormPeer>(form);
    }
    void RunLoop(TForm& main) override;
    void ProcessMessages() override;
    void ShowMessageBox(std::string_view title, std::string_view text) override;  // dialogs.cpp
    void PaintPendingChanges() override;
    void WaitUntil(std::chrono::steady_clock::time_point deadline) override;
};

// What the program's loops, its forms and its boxes share.
struct Session {
    std::vector<FormPeer*> forms;
    std::vector<ButtonPeer*> buttons;
    std::vector<int> boxes;                      // the boxes open now, innermost last
    std::vector<int> closedBoxes;                // closed, for their loops to see
    std::vector<std::function<void()>> actions;  // posted, to run from the loop (testing::Post)
    std::function<void(int box)> whenBoxOpens;   // for the next box, once it is open (testing)
    rules::KeyClicks keys;                       // what the hook leaves of a key
};
[[nodiscard]] Session& TheSession();

// Handles every event waiting in the queue, as whichever loop runs now: the program's, or the
// innermost box's; first the actions posted before it began.
void HandleQueued();
// Handles the queue until `done` says so, waiting for the browser's input in between.
void HandleUntil(const std::function<bool()>& done);

// The CSS font family of a family the description names.
[[nodiscard]] std::string FamilyFor(const std::string& name);

}  // namespace toolkit::web
