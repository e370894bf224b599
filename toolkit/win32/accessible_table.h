#pragma once

// The form as a screen reader sees it through MSAA: the window's client object is a table of
// rows of cells, as the form's Grid() has them, and each cell holds the client object the
// system gives its button. Under Wine this is the only way to show more than a list of
// buttons in the order they were made.

#include <deque>
#include <memory>
#include <string>

#include "toolkit/win32/peers.h"

struct IAccessible;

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
    [[nodiscard]] LRESULT Answer(WPARAM wParam);

    // Tells the readers listening that the cells hold other buttons now.
    static void Changed(HWND form);

    struct Link;  // the form, while it stands, as every object of the table reaches it

    // An answer handed out under Wine: its atom, the name the atom had then, and the mapping
    // and size that name gives.
    struct Handed {
        ATOM atom = 0;
        std::wstring name;
        HANDLE mapping = nullptr;
        DWORD size = 0;
    };

private:
    std::shared_ptr<Link> link_;
    IAccessible* table_ = nullptr;  // the table's one object, made when first asked for
    std::deque<Handed> handed_;     // the answers last handed out, oldest first
};

}  // namespace toolkit::win32
