#pragma once

namespace toolkit::qt {

// Gives the program a UTF-8 character set where the user's locale has another, or none at all
// (a bare system, an empty environment), before Qt reads the locale: the same language in
// UTF-8 where the system has it, else C.UTF-8, as Qt 6.8 chooses for itself, but without its
// warning at every start. Qt 6.4 does not switch, and then writes the window's title for the X
// server's older readers (WM_NAME) as Latin-1 from UTF-8 bytes.
void UseUtf8Locale();

}  // namespace toolkit::qt
