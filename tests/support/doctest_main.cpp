// The main of every doctest program. A test that needs the window system calls
// Application.Initialize itself, so that what needs none is seen to run without it. At the end
// the application ends as the program's does, when Run returns: with no form left to show, Run
// returns at once, and the window system goes while everything it needs still stands.

// toolkit.h first: on Windows doctest's implementation reads windows.h, which makes macros of
// the names of toolkit.h's constants (WM_KEYDOWN, VK_LEFT...).
// clang-format off
#include "toolkit/toolkit.h"
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>
// clang-format on
#include <cstdlib>

int main(int argc, char** argv) {
    doctest::Context context(argc, argv);
    const int status = context.run();
    toolkit::Application.ReleaseForms();
    toolkit::Application.Run();
#ifdef __EMSCRIPTEN__
    // The browser's run may have paused on the way here, and a return from a main resumed so
    // would be lost: exit() ends the page's program with the status.
    std::exit(status);
#endif
    return status;
}
