// What every platform's application does alike: setting up the window system, building forms
// from their descriptions, running the loop, and releasing them.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/accessible_grid.h"
#include "toolkit/backend.h"
#include "toolkit/description.h"
#include "toolkit/form_builder.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace toolkit {

TApplication Application;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

TApplication::TApplication() = default;

TApplication::~TApplication() {
    // Run releases the forms while the window system stands. Any left here outlive main, when
    // the platform's own statics may be gone: their windows go with the ending process.
    for (auto& form : forms_) {
        static_cast<void>(form.release());
    }
    if (peer_) {
        peer_->OutliveMain();
    }
}

void TApplication::Initialize() {
    if (!peer_) {
        peer_ = backend::Open();
    }
}

void TApplication::Run() {
    if (TForm* main = MainForm(); main != nullptr && main->GetPeer() != nullptr) {
        main->ShowAndActivate();
        // The first shuffle runs before the loop; a window closed during it leaves no loop to
        // run.
        peer_->RunLoop(*main);
    }
    ReleaseForms();
    peer_.reset();
}

void TApplication::ProcessMessages() {
    if (peer_) {
        peer_->ProcessMessages();
    }
}

void TApplication::Adopt(std::unique_ptr<TForm> form, const TFormClass& formClass) {
    try {
        BuildForm(*form, formClass);
    } catch (const DescriptionError& error) {
        // A description that does not match its class is the program's own fault: it must
        // never start with a dead control.
        const std::string line = std::string(TOOLKIT_PROGRAM_NAME) + ": the description of " +
                                 std::string(formClass.className) + ": " + error.what() + "\n";
        std::fputs(line.c_str(), stderr);
        std::exit(1);  // NOLINT(concurrency-mt-unsafe): start-up, one thread
    }
    // The description's positions are the table's lattice.
    form->grid_ = std::make_unique<AccessibleGrid>(*form);
    form->CreateWindowHandle();
    TForm& created = *form;
    forms_.push_back(std::move(form));
    if (created.OnCreate) {
        created.OnCreate();
    }
}

void TApplication::ReleaseForms() {
    // The hook is usually a form's method; it must not outlive its form.
    OnMessage = nullptr;
    forms_.clear();
}

TButton& TForm::AddButton() {
    return *controls_.emplace_back(std::make_unique<TButton>(*this));
}

namespace testing {

void ShowMainForm() {
    if (TForm* main = Application.MainForm()) {
        main->ShowAndActivate();
    }
}

}  // namespace testing

}  // namespace toolkit
