#pragma once

#include "toolkit/toolkit.h"
#include "ui_form1.h"

// The game's only window: fifteen tile buttons on a fixed 235x235 form, built from form1.ui,
// which also binds each event to the handler of its name.
class TForm1 : public toolkit::TForm, private Ui_Form1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // The application-wide keyboard hook: an arrow key moves the tile on the blank's far side
    // in the key's direction, as a click on that tile would. Every arrow key is swallowed.
    void HandleMessages(toolkit::TMsg& Msg, bool& Handled);

public slots:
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

private:
    static void TileClick(toolkit::TButton& tile);
};

// The one instance, created at start-up and owned by the application.
extern TForm1* Form1;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
