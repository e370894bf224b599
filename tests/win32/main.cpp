// doctest's own main, apart: its implementation reads windows.h, which must not come before
// toolkit.h in a test.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>
