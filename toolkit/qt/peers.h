#pragma once

// The Qt objects behind the toolkit's: each toolkit object owns one, and each of these knows
// its toolkit object.

#include <QPushButton>
#include <QWidget>

#include "toolkit/rules.h"
#include "toolkit/toolkit.h"

namespace toolkit {

// A QPushButton that clicks on Enter too, and shows an enabled change only once it settles.
class TButton::Peer : public QPushButton {
public:
    Peer(TButton& owner, QWidget& parent);

    [[nodiscard]] TButton& Owner() const { return owner_; }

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
class TForm::Peer : public QWidget {
public:
    explicit Peer(TForm& owner);

    [[nodiscard]] TForm& Owner() const { return owner_; }
    void ShowAndActivate();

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
    bool waitingForRestore_ = false;
    rules::PressPairing presses_;
};

}  // namespace toolkit
