#pragma once

// What the code shared by every platform asks of the backend beside the classes of toolkit.h.
// Each backend folder defines these; board/ and ui/ never see them.

#include <string_view>

namespace toolkit::backend {

// The platform's own modal message box; see ShowMessage.
void ShowMessageBox(std::string_view title, std::string_view text);

// Puts every pending change of the visible windows on the screen at once.
void PaintPendingChanges();

}  // namespace toolkit::backend
