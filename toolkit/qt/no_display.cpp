#include "toolkit/qt/no_display.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

namespace toolkit::qt {

namespace {

// Qt ends a program that cannot reach its display with an abort and advice to reinstall it.
// While the application object is made, a fatal message becomes our one line and status 1;
// other messages wait, and are passed on once it stands.
std::vector<std::pair<QtMsgType, QString>>& HeldMessages() {
    static std::vector<std::pair<QtMsgType, QString>> held;
    return held;
}

// The libraries under Qt's platform plugins write to stderr themselves too (libwayland when it
// finds no runtime folder): while the application object is made, what they write waits in a
// file, and is thrown away if the program ends there.
class HeldStderr {
public:
    HeldStderr() : file_(OpenFile()), saved_(file_ != nullptr ? dup(STDERR_FILENO) : -1) {
        if (saved_ >= 0) {
            dup2(fileno(file_), STDERR_FILENO);
        }
    }
    ~HeldStderr() {
        if (saved_ >= 0) {
            Restore();
            std::rewind(file_);
            char chunk[4096];
            for (std::size_t n = 0; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) {
                std::fwrite(chunk, 1, n, stderr);
            }
        }
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    HeldStderr(const HeldStderr&) = delete;
    HeldStderr& operator=(const HeldStderr&) = delete;
    HeldStderr(HeldStderr&&) = delete;
    HeldStderr& operator=(HeldStderr&&) = delete;

    // Puts the real stderr back, dropping what was held.
    void Restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }

    // The one being held, for the message handler.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static HeldStderr* current;

private:
    static std::FILE* OpenFile() {
        std::fflush(stderr);
        return std::tmpfile();
    }

    std::FILE* file_;
    int saved_;
};

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
HeldStderr* HeldStderr::current = nullptr;

// The name Qt quotes in a message such as: Could not find the Qt platform plugin "bogus".
QString QuotedName(const QString& message) {
    const auto open = message.indexOf(QLatin1Char('"'));
    const auto close = open < 0 ? open : message.indexOf(QLatin1Char('"'), open + 1);
    return close < 0 ? QString() : message.mid(open + 1, close - open - 1);
}

// What the platform plugins tried to open, in words: "the X display :77", or both displays
// where both are named and neither plugin was asked for by name.
QByteArray DisplaysTried() {
    const QByteArray x = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool onlyX = platform.startsWith("xcb");
    const bool onlyWayland = platform.startsWith("wayland");
    QByteArray tried;
    if (!wayland.isEmpty() && !onlyX) {
        tried = "the Wayland display " + wayland;
    }
    if (!x.isEmpty() && !onlyWayland) {
        tried += (tried.isEmpty() ? "" : " or ") + QByteArray("the X display ") + x;
    }
    if (tried.isEmpty()) {
        tried = onlyX ? "the X display: DISPLAY is not set"
                      : "the Wayland display: WAYLAND_DISPLAY is not set";
    }
    return tried;
}

void ReportDisplayFailure(QtMsgType type, const QMessageLogContext& /*context*/,
                          const QString& message) {
    if (type != QtFatalMsg) {
        HeldMessages().emplace_back(type, message);
        return;
    }
    if (HeldStderr::current != nullptr) {
        HeldStderr::current->Restore();
    }
    QString missingPlugin;
    for (const auto& [heldType, held] : HeldMessages()) {
        if (held.startsWith(QLatin1String("Could not find the Qt platform plugin"))) {
            missingPlugin = QuotedName(held);
        }
    }
    QByteArray what;
    if (!missingPlugin.isEmpty()) {
        what = "cannot open a display: Qt has no platform plugin \"" + missingPlugin.toUtf8() + '"';
    } else if (qEnvironmentVariableIsEmpty("DISPLAY") &&
               qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        what = "no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set";
    } else if (message.contains(QLatin1String("platform plugin"))) {
        what = "cannot open " + DisplaysTried();
    } else {
        // Some other fatal message: its first line, which is one sentence.
        what = message.section(QLatin1Char('\n'), 0, 0).toUtf8();
    }
    std::fprintf(stderr, "%s: %s\n", TOOLKIT_PROGRAM_NAME, what.constData());  // NOLINT(*-vararg)
    std::_Exit(1);
}

}  // namespace

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    const QtMessageHandler previous = qInstallMessageHandler(ReportDisplayFailure);
    std::unique_ptr<QApplication> application;
    {
        HeldStderr held;
        HeldStderr::current = &held;
        application = std::make_unique<QApplication>(argc, argv);
        HeldStderr::current = nullptr;
    }
    qInstallMessageHandler(previous);
    for (const auto& [type, message] : std::exchange(HeldMessages(), {})) {
        qt_message_output(type, QMessageLogContext(), message);
    }
    return application;
}

}  // namespace toolkit::qt
