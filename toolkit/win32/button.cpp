#include <algorithm>
#include <utility>

#include "toolkit/win32/peers.h"

namespace toolkit::win32 {

ButtonPeer::ButtonPeer(TButton& owner, FormPeer& form, int id) : owner_(owner), form_(form) {
    // No tab stop unless the description asks for one; Tab does nothing in a plain window
    // anyway, so only a press of the mouse focuses the button.
    DWORD style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
    if (owner.TabStop) {
        style |= WS_TABSTOP;
    }
    if (!owner.Enabled()) {
        style |= WS_DISABLED;
    }
    hwnd_ = CreateWindowExW(0, WC_BUTTONW, Widen(owner.Caption).c_str(), style, 0, 0, 0, 0,
                            form.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The window procedure is replaced the classic way: comctl32's subclassing makes every
    // move of the control several times slower under Wine.
    buttonProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonPeer::WindowProc)));
    Place();
}

ButtonPeer::~ButtonPeer() {
    form_.WithdrawTable();
    std::erase(TheSession().pending, this);
    if (IsWindow(hwnd_) != FALSE) {
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buttonProc_));
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

ButtonPeer* ButtonPeer::Of(HWND hwnd) {
    if (hwnd == nullptr || GetWindowLongPtrW(hwnd, GWLP_WNDPROC) !=
                               reinterpret_cast<LONG_PTR>(&ButtonPeer::WindowProc)) {
        return nullptr;
    }
    return reinterpret_cast<ButtonPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void ButtonPeer::Move() {
    auto& pending = TheSession().pending;
    if (std::find(pending.begin(), pending.end(), this) == pending.end()) {
        pending.push_back(this);
    }
}

void ButtonPeer::Enable(bool enabled) {
    // A disabled window cannot keep the focus; the system would leave it to no window at all.
    if (!enabled) {
        form_.ReleaseFocus(hwnd_, focused_);
    }
    // A shuffle disables every tile before each of its moves and enables them after it, with
    // no message handled in between: the control gets its state only once it settles.
    Move();
}

void ButtonPeer::Apply() {
    RECT moved = placed_;
    OffsetRect(&moved, form_.Scale(owner_.Left()) - placed_.left,
               form_.Scale(owner_.Top()) - placed_.top);
    if (EqualRect(&moved, &placed_) == FALSE) {
        // Nothing is painted at once: the place left and the place taken are painted together
        // when the windows are next painted.
        SetWindowPos(hwnd_, nullptr, moved.left, moved.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
        RECT swept{};
        UnionRect(&swept, &placed_, &moved);
        placed_ = moved;
        RedrawWindow(form_.Handle(), &swept, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    if (enabled_ != owner_.Enabled()) {
        enabled_ = owner_.Enabled();
        // Greyed or not when the windows are next painted, too.
        SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
        EnableWindow(hwnd_, enabled_ ? TRUE : FALSE);
        SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }
}

void ApplyPendingStates() {
    for (ButtonPeer* button : std::exchange(TheSession().pending, {})) {
        button->Apply();
    }
}

void ButtonPeer::Place() {
    std::erase(TheSession().pending, this);
    placed_.left = form_.Scale(owner_.Left());
    placed_.top = form_.Scale(owner_.Top());
    placed_.right = placed_.left + form_.Scale(owner_.Width);
    placed_.bottom = placed_.top + form_.Scale(owner_.Height);
    SetWindowPos(hwnd_, nullptr, placed_.left, placed_.top, placed_.right - placed_.left,
                 placed_.bottom - placed_.top, SWP_NOZORDER | SWP_NOACTIVATE);
    enabled_ = owner_.Enabled();
    EnableWindow(hwnd_, enabled_ ? TRUE : FALSE);
    const TFont& font = owner_.ParentFont ? form_.Owner().Font : owner_.Font;
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.FontFor(font)), TRUE);
}

void ButtonPeer::Focus() {
    if (owner_.Enabled()) {
        form_.FocusControl(hwnd_);
    }
}

LRESULT CALLBACK ButtonPeer::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* peer = reinterpret_cast<ButtonPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_KEYDOWN:
            // A BUTTON outside a dialog ignores Enter; ours clicks, as a focused button should.
            // With Alt held the key comes as WM_SYSKEYDOWN, and does not get here.
            if (rules::EnterClicks(wParam, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                                   GetKeyState(VK_MENU) < 0)) {
                peer->owner_.Click();
                return 0;
            }
            break;
        case WM_SETFOCUS:
            peer->focused_ = true;
            break;
        case WM_KILLFOCUS:
            peer->focused_ = false;
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            peer->form_.NoteControlPress(false);
            break;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            peer->form_.NoteControlPress(true);
            break;
        default:
            break;
    }
    return CallWindowProcW(peer->buttonProc_, hwnd, message, wParam, lParam);
}

}  // namespace toolkit::win32
