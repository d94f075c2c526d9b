#pragma once
// Opening the live views from the main window: the two overview grids (toolbar buttons 1 and 2)
// and the live window of one machine (the buttons' drop-down entries and the grids' double-click).
// Each window is put in its frame in the main window's child-window area and shown.

#include <QChar>

#include "core/links/polling_window.h"

class QWidget;

// Shows the family's overview grid, bringing an open one forward.
QWidget* Show_Overview_Grid(Machine_Family family);

// A live window of machine `machine` of the family 'S' or 'L'. With `bring_open_forward`, an open
// window of the machine (the one whose name label shows the machine's name) comes forward instead.
// nullptr for an index outside the family's table.
QWidget* Open_Live_Window(QChar family, int machine, bool bring_open_forward);

// Fills the main window's hooks of the live views.
void Wire_Views();
