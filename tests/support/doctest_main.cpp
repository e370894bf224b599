// The main of every doctest program: doctest's own. A test that needs the window system
// calls Application.Initialize itself, so that what needs none is seen to run without it.

#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>
