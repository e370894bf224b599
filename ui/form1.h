#pragma once

#include <string_view>

#include "toolkit/toolkit.h"

// The game's only window: fifteen tile buttons on a fixed 235x235 form, built from its
// resource description (form1.dfm), which also names the handler of each event.
class TForm1 : public toolkit::TForm {
public:
    TForm1();

    // Filled from the description's objects of the same names.
    toolkit::TButton* Button1 = nullptr;
    toolkit::TButton* Button2 = nullptr;
    toolkit::TButton* Button3 = nullptr;
    toolkit::TButton* Button4 = nullptr;
    toolkit::TButton* Button5 = nullptr;
    toolkit::TButton* Button6 = nullptr;
    toolkit::TButton* Button7 = nullptr;
    toolkit::TButton* Button8 = nullptr;
    toolkit::TButton* Button9 = nullptr;
    toolkit::TButton* Button10 = nullptr;
    toolkit::TButton* Button11 = nullptr;
    toolkit::TButton* Button12 = nullptr;
    toolkit::TButton* Button13 = nullptr;
    toolkit::TButton* Button14 = nullptr;
    toolkit::TButton* Button15 = nullptr;

    // The application-wide keyboard hook: an arrow key moves the tile on the blank's far side
    // in the key's direction, as a click on that tile would. Every arrow key is swallowed.
    void HandleMessages(toolkit::TMsg& Msg, bool& Handled);

    void FormCreate();
    void FormActivate();
    void FormDblClick();

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void Button13Click();
    void Button14Click();
    void Button15Click();

    // The names the description binds by: the fields and the event handlers above.
    static const toolkit::TPublished<TForm1> Published;

private:
    static void TileClick(toolkit::TButton& tile);
};

// form1.dfm, compiled into the program.
extern const std::string_view kForm1Description;

// clang-format off
inline const toolkit::TPublished<TForm1> TForm1::Published{
    "TForm1",
    kForm1Description,
    {
        {"Button1", &TForm1::Button1}, {"Button2", &TForm1::Button2},
        {"Button3", &TForm1::Button3}, {"Button4", &TForm1::Button4},
        {"Button5", &TForm1::Button5}, {"Button6", &TForm1::Button6},
        {"Button7", &TForm1::Button7}, {"Button8", &TForm1::Button8},
        {"Button9", &TForm1::Button9}, {"Button10", &TForm1::Button10},
        {"Button11", &TForm1::Button11}, {"Button12", &TForm1::Button12},
        {"Button13", &TForm1::Button13}, {"Button14", &TForm1::Button14},
        {"Button15", &TForm1::Button15},
    },
    {
        {"FormCreate", &TForm1::FormCreate},
        {"FormActivate", &TForm1::FormActivate},
        {"FormDblClick", &TForm1::FormDblClick},
        {"Button1Click", &TForm1::Button1Click}, {"Button2Click", &TForm1::Button2Click},
        {"Button3Click", &TForm1::Button3Click}, {"Button4Click", &TForm1::Button4Click},
        {"Button5Click", &TForm1::Button5Click}, {"Button6Click", &TForm1::Button6Click},
        {"Button7Click", &TForm1::Button7Click}, {"Button8Click", &TForm1::Button8Click},
        {"Button9Click", &TForm1::Button9Click}, {"Button10Click", &TForm1::Button10Click},
        {"Button11Click", &TForm1::Button11Click}, {"Button12Click", &TForm1::Button12Click},
        {"Button13Click", &TForm1::Button13Click}, {"Button14Click", &TForm1::Button14Click},
        {"Button15Click", &TForm1::Button15Click},
    },
};
// clang-format on

// The one instance, created at start-up and owned by the application.
extern TForm1* Form1;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
