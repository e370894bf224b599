#include <algorithm>
#include <memory>

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

#include "toolkit/accessible_grid.h"
#include "toolkit/backend.h"
#include "toolkit/qt/accessible_table.h"
#include "toolkit/qt/native.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/warm_up.h"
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

qt::FormPeer::FormPeer(TForm& owner) : QWidget(nullptr, FlagsOf(owner)), owner_(owner) {
    setWindowTitle(QString::fromStdString(owner.Caption));
    setFont(FontOf(owner.Font, font()));
    if (owner.BorderStyle == TBorderStyle::bsSingle) {
        setFixedSize(owner.ClientWidth, owner.ClientHeight);
    } else {
        resize(owner.ClientWidth, owner.ClientHeight);
    }
    move(owner.Left(), owner.Top());
    if (owner.Icon() != nullptr) {
        // Read from XPM data without Qt's image-format plugins, which a start-up need not
        // wait for.
        setWindowIcon(QPixmap(owner.Icon()));
    }
}

std::unique_ptr<backend::ButtonPeer> qt::FormPeer::MakeButton(TButton& button) {
    // Made in their focus order, which is Qt's.
    auto made = std::make_unique<ButtonPeer>(button, *this);
    if (!button.ParentFont) {
        made->setFont(FontOf(button.Font, font()));
    }
    made->installEventFilter(this);
    return made;
}

void qt::FormPeer::ButtonsMade() {
    accessible::Renew(owner_);
}

void qt::FormPeer::Show() {
    PrepareToShow(owner_);
    show();
    // The window takes the keyboard, as a window manager would give it; where there is none,
    // keys would otherwise go to whichever window the pointer is over.
    activateWindow();
    // Activation runs at once, without waiting for a window manager to hand over the focus.
    Shown(owner_, isMinimized());
}

void qt::FormPeer::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    wm::KeepFixedSize(*this, *event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) {
        Restored(owner_);
    }
}

void qt::FormPeer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    wm::KeepFixedSize(*this, *event);
}

void qt::FormPeer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sent before the window is mapped, which is when window managers read the hints.
    wm::MarkNotResizable(*this);
}

void qt::FormPeer::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The user or the window manager may move the window; Left and Top follow it.
    Moved(owner_, x(), y());
}

bool qt::FormPeer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        presses_.Press(false, event->type() == QEvent::MouseButtonDblClick);
    }
    return QWidget::eventFilter(watched, event);
}

bool qt::FormPeer::IsOwnPress(const QMouseEvent& event) const {
    return event.button() == Qt::LeftButton && childAt(event.position().toPoint()) == nullptr;
}

void qt::FormPeer::mousePressEvent(QMouseEvent* event) {
    presses_.Press(IsOwnPress(*event), false);
    QWidget::mousePressEvent(event);
}

void qt::FormPeer::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers a double-click in place of the second press, wherever in the window the
    // first one landed. Only two presses of the form's own make a double-click of the form.
    if (presses_.Press(IsOwnPress(*event), true)) {
        event->accept();
        owner_.DblClick();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

QWidget* qt::Widget(const TForm& form) {
    return backend::PeerOf<FormPeer>(form);
}

void qt::FormPeer::MoveFrame() {
    move(owner_.Left(), owner_.Top());
}

void qt::FormPeer::ShowIcon() {
    setWindowIcon(QPixmap(owner_.Icon()));
}

}  // namespace toolkit
