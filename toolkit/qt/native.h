#pragma once

// The Qt widgets behind the toolkit's objects, for tests that look at what only Qt can show
// (geometry in device pixels, fonts, window flags) or drive it through Qt's own test tools.

#include <QPushButton>
#include <QWidget>

#include "toolkit/toolkit.h"

namespace toolkit::qt {

// Null until the form is created.
[[nodiscard]] QWidget* Widget(const TForm& form);
[[nodiscard]] QPushButton* Widget(const TButton& button);

// The toolkit button a Qt widget stands for, or null.
[[nodiscard]] TButton* ButtonOf(const QObject* widget);

}  // namespace toolkit::qt
