// The message box: a modal <dialog> of the page, with its own loop until it closes.

#include <algorithm>
#include <string>
#include <utility>

#include "toolkit/web/peers.h"

namespace toolkit::web {

void Platform::ShowMessageBox(std::string_view title, std::string_view text) {
    Session& session = TheSession();
    const int box = page_box_open(std::string(title).c_str(), std::string(text).c_str());
    session.boxes.push_back(box);
    if (auto opened = std::exchange(session.whenBoxOpens, {})) {
        session.actions.emplace_back([opened = std::move(opened), box] { opened(box); });
    }
    // The box's loop hands every key to the hook first, as the program's does; the page
    // behind the box takes no pointer input meanwhile.
    const auto closed = [&] {
        return std::find(session.closedBoxes.begin(), session.closedBoxes.end(), box) !=
               session.closedBoxes.end();
    };
    HandleUntil(closed);
    std::erase(session.closedBoxes, box);
    std::erase(session.boxes, box);
    page_box_close(box);
}

}  // namespace toolkit::web
