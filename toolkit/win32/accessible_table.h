#pragma once

// The form as a screen reader sees it through MSAA: the window's client object is a table of
// rows of cells, as the form's Grid() has them, and each cell holds the client object the
// system gives its button. Under Wine this is the only way to show more than a list of
// buttons in the order they were made.

#include <memory>

#include "toolkit/win32/peers.h"

namespace toolkit::win32 {

class AccessibleTable {
public:
    explicit AccessibleTable(FormPeer& form);
    // What a reader still holds of the table answers from now on that the form is gone.
    ~AccessibleTable();
    AccessibleTable(const AccessibleTable&) = delete;
    AccessibleTable& operator=(const AccessibleTable&) = delete;
    AccessibleTable(AccessibleTable&&) = delete;
    AccessibleTable& operator=(AccessibleTable&&) = delete;

    // The answer to WM_GETOBJECT for the client object; 0 where the system's own must do.
    [[nodiscard]] LRESULT Answer(WPARAM wParam) const;

    // Tells the readers listening that the cells hold other buttons now.
    static void Changed(HWND form);

    struct Link;  // the form, while it stands, as every object of the table reaches it

private:
    std::shared_ptr<Link> link_;
};

}  // namespace toolkit::win32
