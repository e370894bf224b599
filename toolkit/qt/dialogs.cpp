#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "toolkit/backend.h"

namespace toolkit::backend {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void ShowMessageBox(std::string_view title, std::string_view text) {
    // No parent: the box is centred on the screen rather than on a window.
    QMessageBox box(QMessageBox::NoIcon, FromUtf8(title), FromUtf8(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setEscapeButton(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setIcon(QIcon());  // some styles decorate it with a tick
    // The window that had the focus gets it back, as it does from a window manager; where
    // there is none, the focus would otherwise fall to the desktop.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    box.exec();
    if (!previous.isNull()) {
        previous->activateWindow();
    }
}

}  // namespace toolkit::backend
