// The application over Qt: the QApplication, the key hook and the close requests.

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>

#include "toolkit/backend.h"
#include "toolkit/qt/accessible_table.h"
#include "toolkit/qt/close_requests.h"
#include "toolkit/qt/paint_pacing.h"
#include "toolkit/qt/peers.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace {

std::uintptr_t VirtualKey(const QKeyEvent& event) {
    const int key = event.key();
    // Qt's codes for letters and digits are their ASCII codes, as the virtual keys' are.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return static_cast<std::uintptr_t>(key);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        return 112 + static_cast<std::uintptr_t>(key - Qt::Key_F1);
    }
    switch (key) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            return 0;
    }
}

}  // namespace

// Sees every key before any control does. Qt hands a key first to the window it arrived at,
// then to the focused widget and, while nobody accepts it, to that widget's parents; the hook
// takes it once, at the window.
class KeyHook : public QObject {
public:
    explicit KeyHook(TApplication& application) : application_(application) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool press = event->type() == QEvent::KeyPress;
        if ((!press && event->type() != QEvent::KeyRelease) || !watched->isWindowType() ||
            !application_.OnMessage) {
            return false;
        }
        const auto& key = *static_cast<QKeyEvent*>(event);
        // X11 reports each auto-repeat as a release and a press; a held key is one release.
        if (!press && key.isAutoRepeat()) {
            return false;
        }
        TMsg msg{press ? WM_KEYDOWN : WM_KEYUP, VirtualKey(key)};
        bool handled = false;
        // Copied, so that a hook that replaces itself is not destroyed while it runs.
        const auto onMessage = application_.OnMessage;
        onMessage(msg, handled);
        return handled;
    }

private:
    TApplication& application_;
};

class TApplication::Peer {
public:
    std::unique_ptr<QApplication> ownApp;
    std::unique_ptr<KeyHook> keyHook;
    std::unique_ptr<CloseRequests> closeRequests;
    std::unique_ptr<PaintPacing> paintPacing;
};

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

// Most of what the first font costs is reading the font configuration, which Qt's font
// database is built on: 8 ms and more. It is read on a thread of its own while the window is
// made. Not sooner: while the application object is made, Qt takes variables out of the
// environment, which no other thread may read meanwhile.
class FontConfiguration {
public:
    FontConfiguration() = default;
    ~FontConfiguration() { Wait(); }
    FontConfiguration(const FontConfiguration&) = delete;
    FontConfiguration& operator=(const FontConfiguration&) = delete;
    FontConfiguration(FontConfiguration&&) = delete;
    FontConfiguration& operator=(FontConfiguration&&) = delete;

    // Where Qt's font database is fontconfig's, fontconfig is in the process already.
    void Read() {
        using Init = int (*)();
        if (auto* init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"))) {
            thread_ = std::thread(init);
        }
    }
    void Wait() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    std::thread thread_;
};

FontConfiguration& TheFontConfiguration() {
    static FontConfiguration configuration;
    return configuration;
}

// Everything a window's first paint would wait for, done before it is shown, so that it shows
// its board as soon as it is on the screen: its native window, made while the font
// configuration is still being read, and its fonts. The first use of a font builds Qt's font
// database and loads the font's engine: milliseconds in which a window already shown would
// stand empty.
void PrepareToShow(const TForm& form) {
    QWidget* window = form.GetPeer();
    if (window != nullptr) {
        static_cast<void>(window->winId());
    }
    TheFontConfiguration().Wait();
    if (window == nullptr) {
        return;
    }
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    QStringList loaded;
    for (const QWidget* widget : widgets) {
        const QFont& font = widget->font();
        if (!loaded.contains(font.key())) {
            loaded.append(font.key());
            static_cast<void>(QFontMetrics(font).height());
        }
    }
}

// The application's, while it stands; the pause paints through it.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
PaintPacing* thePaintPacing = nullptr;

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

TApplication::TApplication() = default;

TApplication::~TApplication() {
    // Run releases everything while Qt still stands. What is left here outlives main, when
    // Qt's own statics may be gone: windows and an application object cannot be destroyed
    // safely then, and go with the ending process. The hooks are plain objects.
    for (auto& form : forms_) {
        static_cast<void>(form.release());
    }
    if (peer_) {
        static_cast<void>(peer_->ownApp.release());
    }
}

void TApplication::Initialize() {
    if (peer_) {
        return;
    }
    peer_ = std::make_unique<Peer>();
    if (QCoreApplication::instance() == nullptr) {
        // No control of the game takes text, so no input method is loaded: the default one
        // reads the keyboard's compose tables while the first shuffle runs, and an input
        // method may take the very keys the game moves tiles with.
        qputenv("QT_IM_MODULE", "none");
        // The program takes no command line: Qt sees only the program's name.
        static int argc = 1;
        static char name[] = TOOLKIT_PROGRAM_NAME;
        static char* argv[] = {name, nullptr};
        const QtMessageHandler previous = qInstallMessageHandler(ReportDisplayFailure);
        {
            HeldStderr held;
            HeldStderr::current = &held;
            peer_->ownApp = std::make_unique<QApplication>(argc, argv);
            HeldStderr::current = nullptr;
        }
        qInstallMessageHandler(previous);
        for (const auto& [type, message] : std::exchange(HeldMessages(), {})) {
            qt_message_output(type, QMessageLogContext(), message);
        }
        TheFontConfiguration().Read();
    }
    // The forms are designed in MS Sans Serif, which only Windows has. Elsewhere the system's
    // own sans font stands in, named at once: asking the font configuration for the best
    // fallback of an unknown family would hold up the first paint for milliseconds.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QGuiApplication::font().family());
    // Wayland compositors and docks find the program's desktop entry, and its icon, by this.
    QGuiApplication::setDesktopFileName(QStringLiteral(SDVIGUSHA_DESKTOP_ID));
    accessible::InstallFactory();
    peer_->keyHook = std::make_unique<KeyHook>(*this);
    QCoreApplication::instance()->installEventFilter(peer_->keyHook.get());
    peer_->closeRequests = std::make_unique<CloseRequests>();
    QCoreApplication::instance()->installNativeEventFilter(peer_->closeRequests.get());
    peer_->paintPacing = std::make_unique<PaintPacing>();
    QCoreApplication::instance()->installEventFilter(peer_->paintPacing.get());
    thePaintPacing = peer_->paintPacing.get();
}

void TApplication::Run() {
    TForm* main = MainForm();
    if (main != nullptr) {
        PrepareToShow(*main);
        main->ShowAndActivate();
    }
    // The first shuffle runs before the loop; a window closed during it leaves no loop to run.
    if (main != nullptr && main->GetPeer() != nullptr && main->GetPeer()->isVisible()) {
        QApplication::exec();
    }
    ReleaseForms();
    if (peer_) {
        QCoreApplication::instance()->removeEventFilter(peer_->keyHook.get());
        QCoreApplication::instance()->removeNativeEventFilter(peer_->closeRequests.get());
        QCoreApplication::instance()->removeEventFilter(peer_->paintPacing.get());
        thePaintPacing = nullptr;
        peer_.reset();
    }
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace backend {

void PaintPendingChanges() {
    if (thePaintPacing != nullptr) {
        thePaintPacing->PaintNow();
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->repaint();
        }
    }
}

void WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::this_thread::sleep_until(deadline);
}

}  // namespace backend

namespace testing {

void ShowMainForm() {
    if (TForm* main = Application.MainForm()) {
        PrepareToShow(*main);
        main->ShowAndActivate();
    }
}

}  // namespace testing

}  // namespace toolkit
