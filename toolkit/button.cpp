#include <utility>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include "toolkit/toolkit.h"

namespace toolkit {

TButton::TButton(QWidget* parent) : QPushButton(parent), shownEnabled_(isEnabled()) {
    connect(this, &QAbstractButton::clicked, this, &TButton::OnClick);
}

void TButton::keyPressEvent(QKeyEvent* event) {
    // Qt's push-buttons outside a dialog ignore Enter; ours click, as a focused button should.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (enter && held == Qt::NoModifier) {
        event->accept();
        Click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TButton::changeEvent(QEvent* event) {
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
    static std::vector<QPointer<TButton>> waiting;
    if (showPending_) {
        return;
    }
    showPending_ = true;
    waiting.emplace_back(this);
    if (waiting.size() == 1) {
        QMetaObject::invokeMethod(
            qApp,
            [] {
                for (const QPointer<TButton>& button : std::exchange(waiting, {})) {
                    if (!button.isNull()) {
                        button->ShowEnabledState();
                    }
                }
            },
            Qt::QueuedConnection);
    }
}

void TButton::ShowEnabledState() {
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

}  // namespace toolkit
