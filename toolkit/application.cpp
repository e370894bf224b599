// What every platform's application does alike: building forms from their descriptions, and
// releasing them.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/accessible_grid.h"
#include "toolkit/description.h"
#include "toolkit/form_builder.h"
#include "toolkit/toolkit.h"

namespace toolkit {

TApplication Application;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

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

void TForm::ActivateOnce() {
    if (activated_) {
        return;
    }
    activated_ = true;
    if (const TNotifyEvent onActivate = OnActivate) {
        onActivate();
    }
}

TButton& TForm::AddButton() {
    return *controls_.emplace_back(std::make_unique<TButton>(*this));
}

}  // namespace toolkit
