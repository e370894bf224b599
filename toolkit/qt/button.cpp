#include <utility>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include "toolkit/backend.h"
#include "toolkit/qt/accessible_table.h"
#include "toolkit/qt/native.h"
#include "toolkit/qt/peers.h"
#include "toolkit/rules.h"

namespace toolkit {

qt::ButtonPeer::ButtonPeer(TButton& owner, QWidget& parent)
    : QPushButton(QString::fromStdString(owner.Caption), &parent), owner_(owner) {
    setGeometry(owner.Left(), owner.Top(), owner.Width, owner.Height);
    setEnabled(owner.Enabled());
    shownEnabled_ = isEnabled();
    // No tab stop: only a press of the mouse focuses the button.
    setFocusPolicy(owner.TabStop ? Qt::StrongFocus : Qt::ClickFocus);
    // The mouse's clicks, Space's and a reader's press alike.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (rules::TakesClick(owner_)) {
            owner_.Click();
        }
    });
}

void qt::ButtonPeer::keyPressEvent(QKeyEvent* event) {
    // Qt's push-buttons outside a dialog ignore Enter; ours click, as a focused button should.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto held = event->modifiers();
    if (rules::EnterClicks(enter ? VK_RETURN : 0, held.testFlag(Qt::ShiftModifier),
                           held.testFlag(Qt::ControlModifier), held.testFlag(Qt::AltModifier))) {
        event->accept();
        owner_.Click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void qt::ButtonPeer::changeEvent(QEvent* event) {
    if (event->type() != QEvent::EnabledChange) {
        QPushButton::changeEvent(event);
        return;
    }
    // A shuffle disables every tile before each of its moves and enables them after it, with
    // no event handled in between; Qt would repaint and announce all fifteen after every move.
    // Once the events run, each button shows its state only if it differs from the one shown.
    if (!isEnabled() && isDown()) {
        setDown(false);
    }
    static std::vector<QPointer<ButtonPeer>> waiting;
    if (showPending_) {
        return;
    }
    showPending_ = true;
    waiting.emplace_back(this);
    if (waiting.size() == 1) {
        QMetaObject::invokeMethod(
            qApp,
            [] {
                for (const QPointer<ButtonPeer>& button : std::exchange(waiting, {})) {
                    if (!button.isNull()) {
                        button->ShowEnabledState();
                    }
                }
            },
            Qt::QueuedConnection);
    }
}

void qt::ButtonPeer::ShowEnabledState() {
    showPending_ = false;
    if (isEnabled() == shownEnabled_) {
        return;
    }
    shownEnabled_ = isEnabled();
    update();
#if QT_CONFIG(accessibility)
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent accessible(this, changed);
    QAccessible::updateAccessibility(&accessible);
#endif
}

void qt::ButtonPeer::Move() {
    move(owner_.Left(), owner_.Top());
}

void qt::ButtonPeer::Enable(bool enabled) {
    setEnabled(enabled);
}

void qt::ButtonPeer::Focus() {
    if (QApplication::focusWidget() != this) {
        accessible::Refresh(*this);
    }
    setFocus(Qt::OtherFocusReason);
}

QPushButton* qt::Widget(const TButton& button) {
    return backend::PeerOf<ButtonPeer>(button);
}

TButton* qt::ButtonOf(const QObject* widget) {
    const auto* peer = dynamic_cast<const ButtonPeer*>(widget);
    return peer != nullptr ? &peer->Owner() : nullptr;
}

}  // namespace toolkit
