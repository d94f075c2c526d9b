#include "gui/views/view_makers.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "core/settings/machine_tables.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/view_notices.h"
#include "gui/common/main_window_link.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"
#include "gui/views/lavatrice.h"
#include "gui/views/overview_grid.h"
#include "gui/views/sterilizzatore.h"

namespace {

void Bring_Forward(QWidget* form) {
    QWidget* frame = Form_Frame(form);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && Main_Mdi_Area()) Main_Mdi_Area()->setActiveSubWindow(sub);
    frame->show();
    frame->raise();
    form->activateWindow();
}

// Puts a new form in a frame of the main window's area (a window of its own without one), not shown yet.
void Put_In_Frame(QWidget* form, bool resizable) {
    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    Add_To_Main_Area(form, !resizable);
}

}  // namespace

QWidget* Show_Overview_Grid(Machine_Family family) {
    const bool sterilizers = family == Machine_Family::Sterilizers;
    const QString name = sterilizers ? QStringLiteral("Sterilizzatori_Form") : QStringLiteral("Lavatrici_Form");
    if (QWidget* open = Find_Form(name)) {
        Bring_Forward(open);
        return open;
    }
    Overview_Grid* grid = sterilizers ? static_cast<Overview_Grid*>(new Sterilizzatori_Form)
                                      : static_cast<Overview_Grid*>(new Lavatrici_Form);
    Put_In_Frame(grid, true);
    // Sized before it is centred, so that its own width, not the frame's first guess, is centred.
    grid->Resize_To(11535, 4620);
    Center_Form(grid);
    // The two grids open one above the other.
    QWidget* frame = Form_Frame(grid);
    frame->move(frame->x(), To_Pixels(sterilizers ? 60 : 4680));
    frame->show();
    return grid;
}

QWidget* Open_Live_Window(QChar family, int machine, bool bring_open_forward) {
    const bool sterilizers = family == u'S';
    if (!sterilizers && family != u'L') return nullptr;
    const int count = std::clamp<int>(sterilizers ? Sterilizer_Count : Washer_Count, 0, kMax_Machines);
    if (machine < 1 || machine > count) return nullptr;
    const QString name = sterilizers ? QStringLiteral("Sterilizzatore") : QStringLiteral("Lavatrice");
    if (bring_open_forward) {
        const QString caption = sterilizers ? Sterilizers[machine].Name : Washers[machine].Name;
        for (QWidget* form : Loaded_Forms()) {
            if (form->objectName() == name && Machine_Caption(form) == caption) {
                Bring_Forward(form);
                return form;
            }
        }
    }
    QWidget* window = sterilizers ? static_cast<QWidget*>(new Sterilizzatore(static_cast<int16_t>(machine)))
                                  : static_cast<QWidget*>(new Lavatrice(static_cast<int16_t>(machine)));
    Put_In_Frame(window, false);
    Center_Form(window);
    Form_Frame(window)->show();
    return window;
}

void Wire_Views() {
    Shell_Hooks& hooks = Hooks();
    hooks.Window_Makers[QStringLiteral("Sterilizzatori_Form")] = []() -> QWidget* {
        Show_Overview_Grid(Machine_Family::Sterilizers);
        return nullptr;
    };
    hooks.Window_Makers[QStringLiteral("Lavatrici_Form")] = []() -> QWidget* {
        Show_Overview_Grid(Machine_Family::Washers);
        return nullptr;
    };
    hooks.Open_Live_Window = [](QChar family, int machine) { Open_Live_Window(family, machine, false); };
}
