#pragma once

// Start-up work done ahead, so that the window shows its board as soon as it is on the screen.

#include "toolkit/toolkit.h"

namespace toolkit::qt {

// Starts reading the font configuration on a thread of its own. Only once the application
// object stands: while it is made, Qt takes variables out of the environment, which no other
// thread may read meanwhile.
void ReadFontConfiguration();

// Everything the form's first paint would wait for: its native window, the font configuration
// and its fonts.
void PrepareToShow(const TForm& form);

}  // namespace toolkit::qt
