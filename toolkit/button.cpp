#include <QKeyEvent>

#include "toolkit/toolkit.h"

namespace toolkit {

TButton::TButton(QWidget* parent) : QPushButton(parent) {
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

}  // namespace toolkit
