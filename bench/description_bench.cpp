// How long reading the window's description and building the form from it takes: the part of
// CreateForm that is the same on every platform, without the native window.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "toolkit/form_builder.h"
#include "ui/form1.h"

int main() {
    const toolkit::TFormClass formClass = toolkit::TFormClass::Of(TForm1::Published);
    std::vector<double> micros;
    for (int run = 0; run < 2000; ++run) {
        const auto start = std::chrono::steady_clock::now();
        TForm1 form;
        toolkit::BuildForm(form, formClass);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    const double first = micros.front();
    std::sort(micros.begin(), micros.end());
    std::printf(
        "read and build the form from its description (%zu bytes): median %.1f us, "
        "p99 %.1f us, first %.1f us\n",
        TForm1::Published.description.size(), micros[micros.size() / 2],
        micros[micros.size() * 99 / 100], first);
}
