#pragma once

// The null backend's objects: plain records of what a window system would show. No screen, no
// input but the tests' own (testing.h), nothing to wait for: what a port starts from.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/rules.h"
#include "toolkit/toolkit.h"

namespace toolkit::null {

class FormPeer final : public backend::FormPeer {
public:
    explicit FormPeer(TForm& owner);
    ~FormPeer() override;
    FormPeer(const FormPeer&) = delete;
    FormPeer& operator=(const FormPeer&) = delete;
    FormPeer(FormPeer&&) = delete;
    FormPeer& operator=(FormPeer&&) = delete;

    [[nodiscard]] TForm& Owner() const { return owner_; }

    [[nodiscard]] std::unique_ptr<backend::ButtonPeer> MakeButton(TButton& button) override;
    void MoveFrame() override {}
    void ShowIcon() override {}
    void Show() override;
    // No assistive technology to tell.
    void ShowGrid() override {}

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
    [[nodiscard]] bool Contains(int x, int y) const;

    void Move() override {}
    void Enable(bool enabled) override;
    void Focus() override;

private:
    TButton& owner_;
    FormPeer& form_;
    int id_ = 0;  // none other's during the run
};

class Platform final : public backend::Platform {
public:
    [[nodiscard]] std::unique_ptr<backend::FormPeer> MakeForm(TForm& form) override {
        return std::make_unique<FormPeer>(form);
    }
    void RunLoop(TForm& main) override;
    void ProcessMessages() override;
    void ShowMessageBox(std::string_view title, std::string_view text) override;
    void PaintPendingChanges() override {}
    void WaitUntil(std::chrono::steady_clock::time_point deadline) override;
};

struct Box {
    std::string title;
    std::string text;
    bool closed = false;
};

// What the loops, the forms and the boxes share.
struct Session {
    std::vector<FormPeer*> forms;
    std::vector<ButtonPeer*> buttons;
    ButtonPeer* focused = nullptr;
    FormPeer* active = nullptr;
    std::vector<Box*> boxes;                     // open now, innermost last
    std::vector<std::function<void()>> actions;  // posted, to run from the loop
    std::function<void(const Box& box)> whenBoxOpens;
    bool shift = false;
    bool control = false;
    bool alt = false;
    rules::KeyClicks keys;
};
[[nodiscard]] Session& TheSession();

// A key as the window system would deliver it: to the hook, then, unless swallowed, to the
// innermost box or the focused button.
void DeliverKey(bool press, std::uintptr_t vk, bool repeat);

// Runs the actions posted before it began; true when there were any.
bool RunPosted();

}  // namespace toolkit::null
