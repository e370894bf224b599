#pragma once

// The page's elements behind the toolkit's objects: each toolkit object owns one, known to
// the page by a number, and each of these knows its toolkit object.

#include <functional>
#include <string>
#include <vector>

#include "toolkit/rules.h"
#include "toolkit/toolkit.h"
#include "toolkit/web/page.h"

namespace toolkit {

// The form's element: a title bar and a client area of the described size, shown once the
// program shows it, activated once per run when the page is first in view, and double-clicked
// only on its own area.
class TForm::Peer {
public:
    explicit Peer(TForm& owner);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    Peer(Peer&&) = delete;
    Peer& operator=(Peer&&) = delete;

    [[nodiscard]] TForm& Owner() const { return owner_; }
    [[nodiscard]] int Id() const { return id_; }

    void ShowAndActivate();
    // The page came into view: a form waiting to be activated is activated now.
    void PageShown();
    // Whether the form is on view in the page, once it has been activated. Until then its
    // controls change only their own state, not the page's.
    [[nodiscard]] bool Visible() const { return visible_; }
    // A press on the form: on a tile, or on its own area (no tile), the `count`th of the
    // presses the browser counts together. Two on its own area are the form's double-click.
    void Press(TButton::Peer* tile, int mouseButton, int count);
    // Tells the page which button is in which cell of the form's Grid() now.
    void ShowGrid();

private:
    void ActivateThenShow();
    // Hands the page what changed while the form was hidden, as it is now.
    void ShowState();

    TForm& owner_;
    int id_ = 0;
    bool waitingForView_ = false;
    bool visible_ = false;
    rules::PressPairing presses_;
};

// A <button> of the page, without a tab stop, placed in the form's client area.
class TButton::Peer {
public:
    Peer(TButton& owner, TForm::Peer& form);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    Peer(Peer&&) = delete;
    Peer& operator=(Peer&&) = delete;

    [[nodiscard]] TButton& Owner() const { return owner_; }
    [[nodiscard]] TForm::Peer& Form() const { return form_; }
    [[nodiscard]] int Id() const { return id_; }

    void Move();
    void SetEnabled(bool value);
    void SetFocus();

private:
    TButton& owner_;
    TForm::Peer& form_;
    int id_ = 0;
};

// Made by Initialize.
class TApplication::Peer {};

namespace web {

// What the program's loops, its forms and its boxes share.
struct Session {
    std::vector<TForm::Peer*> forms;
    std::vector<TButton::Peer*> buttons;
    std::vector<int> boxes;                      // the boxes open now, innermost last
    std::vector<int> closedBoxes;                // closed, for their loops to see
    std::vector<std::function<void()>> actions;  // posted, to run from the loop (testing::Post)
    std::function<void(int box)> whenBoxOpens;   // for the next box, once it is open (testing)
};
[[nodiscard]] Session& TheSession();

// Handles every event waiting in the queue, as whichever loop runs now: the program's, or the
// innermost box's; first the actions posted before it began.
void HandleQueued();
// Handles the queue until `done` says so, waiting for the browser's input in between.
void HandleUntil(const std::function<bool()>& done);

// The CSS font family of a family the description names.
[[nodiscard]] std::string FamilyFor(const std::string& name);

}  // namespace web

}  // namespace toolkit
