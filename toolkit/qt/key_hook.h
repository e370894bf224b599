#pragma once

// The application-wide key hook over Qt: each key press and release, as its virtual-key code,
// handed to Application.OnMessage once, before any widget sees it.

#include <QObject>

namespace toolkit::qt {

// Qt hands a key first to the window it arrived at, then to the focused widget and, while
// nobody accepts it, to that widget's parents; the hook takes it once, at the window.
class KeyHook : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace toolkit::qt
