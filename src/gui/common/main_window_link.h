#pragma once
// The common windows place themselves over the main window and look up its child windows. The main
// window registers itself here once it exists; until then (and in tests without one) the windows
// are placed on the screen.

#include <QPointer>

class QMdiArea;
class QWidget;

// `main` is the frame window (object name "Main"), `mdi_area` holds its child windows and `toolbar`
// is the toolbar whose height the placing rules leave out; any of them may be null.
void Register_Main_Window(QWidget* main, QMdiArea* mdi_area, QWidget* toolbar);

QWidget* Main_Window();
QMdiArea* Main_Mdi_Area();
// Height of the main window's toolbar in pixels (0 without one).
int Main_Toolbar_Height();

// Forgets the main window.
void Reset_Main_Window_Link();
