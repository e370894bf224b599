#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace {

std::function<void(std::string_view)>& MessageSink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void ShowMessage(std::string_view text) {
    if (const auto sink = MessageSink()) {
        sink(text);
        return;
    }
    // No parent: the box is centred on the screen rather than on a window.
    QMessageBox box(QMessageBox::NoIcon, FromUtf8(Application.Title), FromUtf8(text),
                    QMessageBox::Ok);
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

namespace testing {

void InterceptMessages(std::function<void(std::string_view text)> sink) {
    MessageSink() = std::move(sink);
}

}  // namespace testing

}  // namespace toolkit
