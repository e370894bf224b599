#include "board/tables.h"
#include "ui/form1.h"

using board::celltile;
using board::cellxy;
using board::tilebutton;

void TForm1::HandleMessages(toolkit::TMsg& Msg, bool& Handled) {
    if (Msg.message != toolkit::WM_KEYDOWN) {
        return;
    }
    // F2 starts a new game, as a double-click on the free area does; under the box it cannot.
    if (Msg.wParam == toolkit::VK_F2) {
        if (Enabled()) {
            DblClick();
        }
        Handled = true;
        return;
    }
    if (Msg.wParam < toolkit::VK_LEFT || Msg.wParam > toolkit::VK_DOWN) {
        return;
    }
    // Each key moves the tile on the blank's far side towards it; the blank's own position
    // tells whether that side is on the board.
    const std::int32_t b = board::blank();
    switch (Msg.wParam) {
        case toolkit::VK_LEFT:
            if (cellxy[b].x < cellxy[4].x) {
                tilebutton[celltile[b + 1]]->Click();
            }
            break;
        case toolkit::VK_UP:
            if (cellxy[b].y < cellxy[15].y) {
                tilebutton[celltile[b + 4]]->Click();
            }
            break;
        case toolkit::VK_RIGHT:
            if (cellxy[b].x > cellxy[1].x) {
                tilebutton[celltile[b - 1]]->Click();
            }
            break;
        default:  // VK_DOWN
            if (cellxy[b].y > cellxy[1].y) {
                tilebutton[celltile[b - 4]]->Click();
            }
            break;
    }
    // Only now, after the move and any box it opened: an arrow key never reaches a control,
    // where Qt would use it to move the focus between the tiles.
    Handled = true;
}
