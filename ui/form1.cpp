#include "ui/form1.h"

#include "board/moves.h"
#include "board/shuffle.h"
#include "board/tables.h"

using toolkit::Application;

TForm1* Form1 = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

namespace {
#include "ui/sdvigusha.xpm"
}  // namespace

TForm1::TForm1() {
    SetIcon(sdvigusha);
}

void TForm1::FormCreate() {
    Application.OnMessage = [this](toolkit::TMsg& Msg, bool& Handled) {
        HandleMessages(Msg, Handled);
    };
    board::setup({Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9,
                  Button10, Button11, Button12, Button13, Button14, Button15});
}

// The first showing of the window shuffles, exactly as a double-click does.
void TForm1::FormActivate() {
    DblClick();
}

void TForm1::FormDblClick() {
    board::shuffle();
}

// Each handler works on its own button. The moved tile keeps the focus, so Enter moves it
// straight back.
void TForm1::TileClick(toolkit::TButton& tile) {
    board::trymove(tile);
    tile.SetFocus();
}

void TForm1::Button1Click() {
    TileClick(*Button1);
}
void TForm1::Button2Click() {
    TileClick(*Button2);
}
void TForm1::Button3Click() {
    TileClick(*Button3);
}
void TForm1::Button4Click() {
    TileClick(*Button4);
}
void TForm1::Button5Click() {
    TileClick(*Button5);
}
void TForm1::Button6Click() {
    TileClick(*Button6);
}
void TForm1::Button7Click() {
    TileClick(*Button7);
}
void TForm1::Button8Click() {
    TileClick(*Button8);
}
void TForm1::Button9Click() {
    TileClick(*Button9);
}
void TForm1::Button10Click() {
    TileClick(*Button10);
}
void TForm1::Button11Click() {
    TileClick(*Button11);
}
void TForm1::Button12Click() {
    TileClick(*Button12);
}
void TForm1::Button13Click() {
    TileClick(*Button13);
}
void TForm1::Button14Click() {
    TileClick(*Button14);
}
void TForm1::Button15Click() {
    TileClick(*Button15);
}
