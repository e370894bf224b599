// The application over Qt: the QApplication with its filters, the loop, and the pause's wait.

#include <thread>

#include <QApplication>

#include "toolkit/backend.h"
#include "toolkit/qt/accessible_table.h"
#include "toolkit/qt/close_requests.h"
#include "toolkit/qt/key_hook.h"
#include "toolkit/qt/no_display.h"
#include "toolkit/qt/paint_pacing.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/warm_up.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace toolkit {

class TApplication::Peer {
public:
    std::unique_ptr<QApplication> ownApp;
    std::unique_ptr<qt::KeyHook> keyHook;
    std::unique_ptr<CloseRequests> closeRequests;
    std::unique_ptr<PaintPacing> paintPacing;
};

namespace {

// The application's, while it stands; the pause paints through it.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
PaintPacing* thePaintPacing = nullptr;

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
        peer_->ownApp = qt::MakeApplication(argc, argv);
        qt::ReadFontConfiguration();
    }
    // Wayland compositors and docks find the program's desktop entry, and its icon, by this.
    QGuiApplication::setDesktopFileName(QStringLiteral(SDVIGUSHA_DESKTOP_ID));
    accessible::InstallFactory();
    peer_->keyHook = std::make_unique<qt::KeyHook>();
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
        qt::PrepareToShow(*main);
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
        qt::PrepareToShow(*main);
        main->ShowAndActivate();
    }
}

}  // namespace testing

}  // namespace toolkit
