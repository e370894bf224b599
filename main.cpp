#include "toolkit/toolkit.h"
#include "ui/form1.h"

using toolkit::Application;

int main() {
    Application.Initialize();
    Application.Title = "Сдвигуша by Drovnik";
    Application.CreateForm(Form1);
    Application.Run();
    return 0;
}
