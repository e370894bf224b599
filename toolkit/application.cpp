// What every platform's application does alike: building forms from their descriptions, and
// releasing them.

#include <cstdio>
#include <cstdlib>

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
        std::fprintf(stderr, "%s: the description of %.*s: %s\n", TOOLKIT_PROGRAM_NAME,
                     static_cast<int>(formClass.className.size()), formClass.className.data(),
                     error.what());
        std::exit(1);  // NOLINT(concurrency-mt-unsafe): start-up, one thread
    }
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

}  // namespace toolkit
