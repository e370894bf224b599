#include <QChildEvent>
#include <QMouseEvent>
#include <QPixmap>

#include "toolkit/toolkit.h"

namespace toolkit {

TForm::TForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {}

void TForm::SetIcon(const char* const xpm[]) {
    setWindowIcon(QPixmap(xpm));
}

void TForm::ShowAndActivate() {
    show();
    // Activation runs at once, without waiting for a window manager to hand over the focus;
    // a form that starts minimised is activated when it is first restored.
    if (isMinimized()) {
        waitingForRestore_ = true;
    } else {
        ActivateOnce();
    }
}

void TForm::ActivateOnce() {
    // Qt reports every activation: after a box closes, after switching programs. The form is
    // activated once per run.
    if (activated_) {
        return;
    }
    activated_ = true;
    emit OnActivate();
}

void TForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && waitingForRestore_ && !isMinimized()) {
        waitingForRestore_ = false;
        ActivateOnce();
    }
}

void TForm::childEvent(QChildEvent* event) {
    if (event->added() && event->child()->isWidgetType()) {
        event->child()->installEventFilter(this);
    }
    QWidget::childEvent(event);
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        lastPressWasOwn_ = false;
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm::isOwnPress(const QMouseEvent& event) const {
    return event.button() == Qt::LeftButton && childAt(event.position().toPoint()) == nullptr;
}

void TForm::mousePressEvent(QMouseEvent* event) {
    lastPressWasOwn_ = isOwnPress(*event);
    QWidget::mousePressEvent(event);
}

void TForm::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers a double-click in place of the second press, wherever in the window the
    // first one landed. Only two presses of the form's own make a double-click of the form.
    const bool own = isOwnPress(*event);
    const bool pair = own && lastPressWasOwn_;
    lastPressWasOwn_ = own;
    if (pair) {
        event->accept();
        DblClick();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace toolkit
