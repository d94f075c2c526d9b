/*
 * Keeps guarded pointers to the main window, its child-window area and its toolbar, which the
 * common windows look up. QPointer turns each one to null when its widget is destroyed, so the
 * getters return null instead of a dangling pointer.
 */
#include "gui/common/main_window_link.h"

#include <QMdiArea>
#include <QWidget>

namespace {

QPointer<QWidget> main_window;
QPointer<QMdiArea> mdi_area_of_main;
QPointer<QWidget> toolbar_of_main;

}  // namespace

void Register_Main_Window(QWidget* main, QMdiArea* mdi_area, QWidget* toolbar) {
    main_window = main;
    mdi_area_of_main = mdi_area;
    toolbar_of_main = toolbar;
}

QWidget* Main_Window() { return main_window.data(); }

QMdiArea* Main_Mdi_Area() { return mdi_area_of_main.data(); }

int Main_Toolbar_Height() {
    if (!toolbar_of_main || toolbar_of_main->isHidden()) return 0;
    // Before the main window is first shown the toolbar has no laid-out height yet.
    return toolbar_of_main->isVisible() ? toolbar_of_main->height() : toolbar_of_main->sizeHint().height();
}

void Reset_Main_Window_Link() { Register_Main_Window(nullptr, nullptr, nullptr); }
