#pragma once

// What the code shared by every platform asks of the backend beside the classes of toolkit.h.
// Each backend folder defines these; board/ and ui/ never see them.

#include <chrono>
#include <string_view>

#include "toolkit/toolkit.h"

namespace toolkit::backend {

// What the setters of toolkit.h, the same on every platform (controls.cpp), hand to the native
// peer of their object once it exists.
void Move(TButton::Peer& button);  // to its button's Left and Top
void Enable(TButton::Peer& button, bool enabled);
void Focus(TButton::Peer& button);
void MoveFrame(TForm::Peer& form);  // to its form's Left and Top
void ShowIcon(TForm::Peer& form);   // its form's icon
void ShowAndActivate(TForm::Peer& form);
// Its form's Grid() has changed: tells assistive technology which button is in which cell now.
void ShowGrid(TForm::Peer& form);

// The platform's own modal message box; see ShowMessage.
void ShowMessageBox(std::string_view title, std::string_view text);

// Puts every pending change of the visible windows on the screen at once.
void PaintPendingChanges();

// The pause's wait, until the deadline, handling no input: the platform's own idle wait, so
// that whatever puts the windows' drawing on the screen gets its chance to do so meanwhile.
void WaitUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace toolkit::backend
