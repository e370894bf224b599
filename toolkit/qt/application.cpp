// The application over Qt: the QApplication with its filters, the loop, and the pause's wait.

#include <thread>

#include <QApplication>

#include "toolkit/backend.h"
#include "toolkit/qt/accessible_table.h"
#include "toolkit/qt/close_requests.h"
#include "toolkit/qt/key_hook.h"
#include "toolkit/qt/native.h"
#include "toolkit/qt/no_display.h"
#include "toolkit/qt/paint_pacing.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/utf8_locale.h"
#include "toolkit/qt/warm_up.h"
#include "toolkit/toolkit.h"

namespace toolkit {

std::unique_ptr<backend::Platform> backend::Open() {
    return std::make_unique<qt::Platform>();
}

qt::Platform::Platform() {
    if (QCoreApplication::instance() == nullptr) {
        // No control of the game takes text, so no input method is loaded: the default one
        // reads the keyboard's compose tables while the first shuffle runs, and an input
        // method may take the very keys the game moves tiles with.
        qputenv("QT_IM_MODULE", "none");
        UseUtf8Locale();
        // The program takes no command line: Qt sees only the program's name.
        static int argc = 1;
        static char name[] = TOOLKIT_PROGRAM_NAME;
        static char* argv[] = {name, nullptr};
        ownApp_ = MakeApplication(argc, argv);
        ReadFontConfiguration();
    }
    // Wayland compositors and docks find the program's desktop entry, and its icon, by this.
    QGuiApplication::setDesktopFileName(QStringLiteral(SDVIGUSHA_DESKTOP_ID));
    accessible::InstallFactory();
    keyHook_ = std::make_unique<KeyHook>();
    QCoreApplication::instance()->installEventFilter(keyHook_.get());
    closeRequests_ = std::make_unique<CloseRequests>();
    QCoreApplication::instance()->installNativeEventFilter(closeRequests_.get());
    paintPacing_ = std::make_unique<PaintPacing>();
    QCoreApplication::instance()->installEventFilter(paintPacing_.get());
}

qt::Platform::~Platform() {
    // A test's own application object may be gone already, and the filters with it.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(keyHook_.get());
        app->removeNativeEventFilter(closeRequests_.get());
        app->removeEventFilter(paintPacing_.get());
    }
}

void qt::Platform::OutliveMain() {
    // An application object cannot be destroyed safely once Qt's own statics may be gone.
    static_cast<void>(ownApp_.release());
}

void qt::Platform::RunLoop(TForm& main) {
    if (Widget(main)->isVisible()) {
        QApplication::exec();
    }
}

void qt::Platform::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void qt::Platform::PaintPendingChanges() {
    paintPacing_->PaintNow();
}

void qt::Platform::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::this_thread::sleep_until(deadline);
}

}  // namespace toolkit
