#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

#include "toolkit/accessible_grid.h"
#include "toolkit/backend.h"
#include "toolkit/qt/accessible_table.h"
#include "toolkit/qt/native.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/window_manager.h"
#include "toolkit/rules.h"

namespace toolkit {

namespace {

Qt::WindowFlags FlagsOf(const TForm& form) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (form.BorderIcons.biSystemMenu) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (form.BorderIcons.biMinimize) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if (form.BorderIcons.biMaximize && form.BorderStyle == TBorderStyle::bsSizeable) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

// Heights are pixels at 96 dpi, which Qt's logical pixels are; Qt scales them with the screen.
// Where the system's sans font stands in, it is named at once: asking the font configuration
// for the best fallback of an unknown family would hold up the first paint for milliseconds.
QFont FontOf(const TFont& font, const QFont& inherited) {
    QFont qfont = inherited;
    if (!rules::SystemSansFor(font.Name)) {
        qfont.setFamily(QString::fromStdString(font.Name));
    }
    qfont.setPixelSize(font.Height);
    return qfont;
}

}  // namespace

TForm::TForm() = default;

TForm::~TForm() {
    // The controls' peers are the window's children: they go first, then the window.
    controls_.clear();
    peer_.reset();
}

void TForm::CreateWindowHandle() {
    peer_ = std::make_unique<Peer>(*this);
    // Controls are made in their focus order, which is Qt's.
    for (TButton* button : InFocusOrder()) {
        button->peer_ = std::make_unique<TButton::Peer>(*button, *peer_);
        if (!button->ParentFont) {
            button->peer_->setFont(FontOf(button->Font, peer_->font()));
        }
        button->peer_->installEventFilter(peer_.get());
    }
    accessible::Renew(*this);
}

TForm::Peer::Peer(TForm& owner) : QWidget(nullptr, FlagsOf(owner)), owner_(owner) {
    setWindowTitle(QString::fromStdString(owner.Caption));
    setFont(FontOf(owner.Font, font()));
    if (owner.BorderStyle == TBorderStyle::bsSingle) {
        setFixedSize(owner.ClientWidth, owner.ClientHeight);
    } else {
        resize(owner.ClientWidth, owner.ClientHeight);
    }
    move(owner.Left(), owner.Top());
    if (owner.icon_ != nullptr) {
        // Read from XPM data without Qt's image-format plugins, which a start-up need not
        // wait for.
        setWindowIcon(QPixmap(owner.icon_));
    }
}

void TForm::Peer::ShowAndActivate() {
    show();
    // The window takes the keyboard, as a window manager would give it; where there is none,
    // keys would otherwise go to whichever window the pointer is over.
    activateWindow();
    // Activation runs at once, without waiting for a window manager to hand over the focus;
    // a form that starts minimised is activated when it is first restored.
    if (isMinimized()) {
        waitingForRestore_ = true;
    } else {
        owner_.ActivateOnce();
    }
}

void TForm::Peer::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    wm::KeepFixedSize(*this, *event);
    if (event->type() == QEvent::WindowStateChange && waitingForRestore_ && !isMinimized()) {
        waitingForRestore_ = false;
        owner_.ActivateOnce();
    }
}

void TForm::Peer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    wm::KeepFixedSize(*this, *event);
}

void TForm::Peer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sent before the window is mapped, which is when window managers read the hints.
    wm::MarkNotResizable(*this);
}

void TForm::Peer::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The user or the window manager may move the window; Left and Top follow it.
    owner_.left_ = x();
    owner_.top_ = y();
}

bool TForm::Peer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        presses_.Press(false, event->type() == QEvent::MouseButtonDblClick);
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm::Peer::IsOwnPress(const QMouseEvent& event) const {
    return event.button() == Qt::LeftButton && childAt(event.position().toPoint()) == nullptr;
}

void TForm::Peer::mousePressEvent(QMouseEvent* event) {
    presses_.Press(IsOwnPress(*event), false);
    QWidget::mousePressEvent(event);
}

void TForm::Peer::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers a double-click in place of the second press, wherever in the window the
    // first one landed. Only two presses of the form's own make a double-click of the form.
    if (presses_.Press(IsOwnPress(*event), true)) {
        event->accept();
        owner_.DblClick();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

namespace qt {

QWidget* Widget(const TForm& form) {
    return form.GetPeer();
}

}  // namespace qt

namespace backend {

void MoveFrame(TForm::Peer& form) {
    form.move(form.Owner().Left(), form.Owner().Top());
}

void ShowIcon(TForm::Peer& form) {
    form.setWindowIcon(QPixmap(form.Owner().Icon()));
}

void ShowAndActivate(TForm::Peer& form) {
    form.ShowAndActivate();
}

}  // namespace backend

}  // namespace toolkit
