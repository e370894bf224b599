#pragma once

// The form's table (accessible_grid.h) in Qt's accessibility: the form reads as a table of
// cells, one for each button and one for each blank, and each button as the child of its own
// cell. A cell's row and column follow its button, so a button's parent never changes: a
// screen reader that keeps the parents it has read stays right after every move, and asks
// the cell where it is now.

#include "toolkit/toolkit.h"

class QWidget;

namespace toolkit::accessible {

// Makes Qt give the forms and their buttons these interfaces. Called once the application
// object stands (Qt's own factories come first otherwise) and before any window is made: Qt
// keeps the first interface it was given for a widget.
void InstallFactory();

// Qt may have made an interface for a widget while it was being built, before it was ours to
// tell (a push-button announces its text from its constructor): such ones are dropped, so that
// the factory makes the form's and the buttons'. Called once the form's widgets are made.
void Renew(const TForm& form);

// Hands assistive technology a new object for a tile that is about to be told focused. A
// reader says nothing of a focus on the object it already holds (Orca: "Setting locusOfFocus to
// existing locusOfFocus"), so a tile moved straight back, or moved again after a new game,
// would go unspoken.
void Refresh(QWidget& tile);

}  // namespace toolkit::accessible
