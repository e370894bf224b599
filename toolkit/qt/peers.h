#pragma once

// The Qt objects behind the toolkit's: each toolkit object owns one, and each of these knows
// its toolkit object.

#include <chrono>
#include <memory>
#include <string_view>

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include "toolkit/backend.h"
#include "toolkit/qt/close_requests.h"
#include "toolkit/qt/paint_pacing.h"
#include "toolkit/rules.h"
#include "toolkit/toolkit.h"

namespace toolkit::qt {

class KeyHook;

// A QPushButton that clicks on Enter too, and shows an enabled change only once it settles.
class ButtonPeer final : public QPushButton, public backend::ButtonPeer {
public:
    ButtonPeer(TButton& owner, QWidget& parent);

    [[nodiscard]] TButton& Owner() const { return owner_; }

    void Move() override;
    void Enable(bool enabled) override;
    void Focus() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowEnabledState();

    TButton& owner_;
    bool shownEnabled_ = true;  // the state the screen and assistive tools were last given
    bool showPending_ = false;
};

// The form's window: fixed in size where the design says so, activated once per run, and
// double-clicked only on its own area.
class FormPeer final : public QWidget, public backend::FormPeer {
public:
    explicit FormPeer(TForm& owner);

    [[nodiscard]] TForm& Owner() const { return owner_; }

    [[nodiscard]] std::unique_ptr<backend::ButtonPeer> MakeButton(TButton& button) override;
    void ButtonsMade() override;
    void MoveFrame() override;
    void ShowIcon() override;
    void Show() override;
    void ShowGrid() override;  // accessible_table.cpp

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] bool IsOwnPress(const QMouseEvent& event) const;

    TForm& owner_;
    rules::PressPairing presses_;
};

// The QApplication with the filters the toolkit installs on it.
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
    std::unique_ptr<QApplication> ownApp_;
    std::unique_ptr<KeyHook> keyHook_;
    std::unique_ptr<CloseRequests> closeRequests_;
    std::unique_ptr<PaintPacing> paintPacing_;
};

}  // namespace toolkit::qt
