// The message box as a record, with its own loop: it stays open while what was posted runs,
// and closes on Enter, Esc or Space, or when nothing more can come to close it.

#include <string>
#include <utility>

#include "toolkit/null/peers.h"

namespace toolkit::null {

void Platform::ShowMessageBox(std::string_view title, std::string_view text) {
    Session& session = TheSession();
    Box box{std::string(title), std::string(text)};
    session.boxes.push_back(&box);
    if (auto whenOpen = std::exchange(session.whenBoxOpens, {})) {
        whenOpen(box);
    }
    while (!box.closed && RunPosted()) {
    }
    session.boxes.pop_back();
}

}  // namespace toolkit::null
