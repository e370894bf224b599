#pragma once

// The null backend's objects: plain records of what a window system would show. No screen, no
// input but the tests' own (testing.h), nothing to wait for: what a port starts from.

#include <functional>
#include <string>
#include <vector>

#include "toolkit/rules.h"
#include "toolkit/toolkit.h"

namespace toolkit {

class TForm::Peer {
public:
    explicit Peer(TForm& owner);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    Peer(Peer&&) = delete;
    Peer& operator=(Peer&&) = delete;

    [[nodiscard]] TForm& Owner() const { return owner_; }

    void ShowAndActivate();
    void Minimise();
    void Restore();
    [[nodiscard]] bool Minimised() const { return minimised_; }

    // A press and release of the left or right button at a point of the client area, `gapMs`
    // after the previous press.
    void Click(int x, int y, int gapMs, bool left);

private:
    TForm& owner_;
    bool shown_ = false;
    bool minimised_ = false;
    // The last press, where and how long ago: Windows' pairing.
    rules::PressPairing presses_;
    int pressX_ = 0;
    int pressY_ = 0;
    long long sincePressMs_ = 0;
};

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
    [[nodiscard]] bool Contains(int x, int y) const;

private:
    TButton& owner_;
    TForm::Peer& form_;
};

class TApplication::Peer {};

namespace null {

struct Box {
    std::string title;
    std::string text;
    bool closed = false;
};

// What the loops, the forms and the boxes share.
struct Session {
    std::vector<TForm::Peer*> forms;
    std::vector<TButton::Peer*> buttons;
    TButton::Peer* focused = nullptr;
    TForm::Peer* active = nullptr;
    std::vector<Box*> boxes;                     // open now, innermost last
    std::vector<std::function<void()>> actions;  // posted, to run from the loop
    std::function<void(const Box& box)> whenBoxOpens;
    bool shift = false;
    bool control = false;
    bool alt = false;
    TButton::Peer* spacePressedOn = nullptr;
};
[[nodiscard]] Session& TheSession();

// A key as the window system would deliver it: to the hook, then, unless swallowed, to the
// innermost box or the focused button.
void DeliverKey(bool press, std::uintptr_t vk, bool repeat);

// Runs the actions posted before it began; true when there were any.
bool RunPosted();

}  // namespace null

}  // namespace toolkit
