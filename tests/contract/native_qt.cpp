// The contract's native checks over Qt: the widgets found by their titles and texts.

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleHints>
#include <QWidget>

#include "contract/native.h"

namespace contract {

namespace {

// Searches the live top-level windows for one whose title equals the form's caption. A QMessageBox
// is top-level too, so it is passed over even when its title matches. The first match wins, so two
// forms open at once need different captions.
QWidget* WindowOf(const toolkit::TForm& form) {
    const QString caption = QString::fromStdString(form.Caption);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowTitle() == caption && qobject_cast<QMessageBox*>(window) == nullptr) {
            return window;
        }
    }
    return nullptr;
}

// Looks only below the form's own window, through every level of its children, and compares the
// whole text. Callers get null when either the window or the button is missing.
QPushButton* WidgetOf(const toolkit::TButton& button) {
    QWidget* window = WindowOf(button.Owner());
    if (window == nullptr) {
        return nullptr;
    }
    const QString caption = QString::fromStdString(button.Caption);
    for (QPushButton* widget : window->findChildren<QPushButton*>()) {
        if (widget->text() == caption) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

// A missing widget counts as not enabled, so a false result alone does not prove that the button
// exists.
bool NativeEnabled(const toolkit::TButton& button) {
    const QPushButton* widget = WidgetOf(button);
    return widget != nullptr && widget->isEnabled();
}

bool NativeFocusOnButton(const toolkit::TButton& button) {
    const QPushButton* widget = WidgetOf(button);
    return widget != nullptr && QApplication::focusWidget() == widget;
}

// Qt hands the keys of an active window whose controls all lack the focus to the window itself.
bool NativeFocusOnForm(const toolkit::TForm& form) {
    const QWidget* window = WindowOf(form);
    const QWidget* focused = QApplication::focusWidget();
    return window != nullptr && QApplication::activeWindow() == window &&
           (focused == nullptr || focused == window);
}

// Goes to the QWidget directly, so the toolkit learns of the change only through the events Qt
// sends.
void NativeHideAndShow(toolkit::TForm& form) {
    if (QWidget* window = WindowOf(form)) {
        window->hide();
        window->show();
    }
}

void NativePress(const toolkit::TButton& button) {
    // A null widget gives a null interface, so the one check below also covers a button that was
    // not found.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(WidgetOf(button));
    if (accessible != nullptr && accessible->actionInterface() != nullptr) {
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
}

int NativeDoubleClickMs() {
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

}  // namespace contract
