#pragma once

// Making Qt's application object where no display may be reachable: Qt would end the program
// with an abort and advice to reinstall it.

#include <memory>

#include <QApplication>

namespace toolkit::qt {

// Makes the application object. Where no display can be opened the program ends here with one
// line on stderr that says which display it tried, and status 1.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

}  // namespace toolkit::qt
