// Linked into the doctest programs on Qt: any warning of Qt's fails the test that is running,
// as it did under QtTest, since a warning there means a widget Qt could not place, a
// connection it could not make, an event that went nowhere. The offscreen platform's
// complaints that it cannot size or raise a message box are no fault of ours, and not shown.

#include <cstdio>
#include <doctest/doctest.h>
#include <string>

#include <QString>
#include <QtGlobal>

namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once, before main
QtMessageHandler previousHandler = nullptr;

bool excused(const QString& message) {
    return message.startsWith(QLatin1String("This plugin does not support propagateSizeHints()")) ||
           message.startsWith(QLatin1String("This plugin does not support raise()"));
}

void failOnWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool warning = type == QtWarningMsg || type == QtCriticalMsg;
    if (warning && excused(message)) {
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
    if (!warning) {
        return;
    }
    if (doctest::is_running_in_test) {
        const std::string failure = "Qt warned: " + message.toStdString();
        FAIL_CHECK(failure);
    } else {
        std::fprintf(stderr, "Qt warned outside a test: %s\n", qPrintable(message));
    }
}

// Installed before main, so before the application object exists.
const bool installed = [] {
    previousHandler = qInstallMessageHandler(failOnWarning);
    return true;
}();

}  // namespace
