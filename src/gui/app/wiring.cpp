/*
 * Connects the program's parts through the main window's Shell_Hooks. Wire_Program installs the
 * prompts and the platform, then the link and viewer hooks, the splash and about entries, the
 * named window makers and last the views. Each hook is a lambda that forwards to one part's
 * function, so code holding Hooks() reaches that part by hook name alone.
 */
#include "gui/app/wiring.h"

#include "core/common/stop_asked.h"
#include "core/links/link_busy.h"
#include "core/links/link_opening.h"
#include "core/links/poll_scheduler.h"
#include "gui/app/main_polling_window.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/shutdown.h"
#include "gui/common/about_form.h"
#include "gui/common/window_prompts.h"
#include "gui/settings/select_printers.h"
#include "gui/stats/archive_search_forms.h"
#include "gui/stats/statistics_form.h"
#include "gui/viewers/cycle_viewer_windows.h"
#include "gui/viewers/file_viewer_opener.h"
#include "gui/viewers/show_file.h"
#include "gui/viewers/sterilizer_viewer.h"
#include "gui/viewers/washing_graph.h"
#include "gui/views/view_makers.h"
#include "platform/qd_platform.h"

namespace {
// One static instance serves as the polling window for the whole run, so the pointer given to
// Set_Polling_Window stays valid.
Main_Polling_Window polling_window;
}

void Wire_Links() {
    Set_Polling_Window(&polling_window);
    Shell_Hooks& hooks = Hooks();
    hooks.Open_PCD_Link = [] { Open_PCD_Link(); };
    hooks.Open_Hakko_Link = [] { Open_Hakko_Link(); };
    hooks.Open_Modbus_Link = [] { Open_Modbus_Link(); };
    hooks.Start_Machine_Polling = [] { Start_Machine_Polling(); };
    hooks.Poll_Next_Machines = [] { Poll_Next_Machines(); };
    hooks.Close_Links = [] { Close_Links(); };
    hooks.Link_Exchange_Busy = [] { return Link_Exchange_Busy(); };
    // A poll under way when a stop signal comes ends between two reads of a share.
    Set_Stop_Check([] { return Stop_Signal_Received(); });
}

void Wire_Viewers() {
    // The hook's flag becomes the opener's choice: true closes another open cycle viewer, false
    // keeps it open.
    Hooks().Open_File_Viewer = [](const QString& viewer, const QString& path, bool close_other_cycle_viewer) {
        Open_File_Viewer(viewer, path,
                         close_other_cycle_viewer ? Other_Cycle_Viewer::Close : Other_Cycle_Viewer::Keep_Open);
    };
    // Each viewer kind is tied to a maker that builds a fresh window of its class on every call.
    Register_File_Viewer(kFile_Viewer, []() -> File_Viewer_Window* { return new Show_File(); });
    Register_File_Viewer(kSterilizer_Viewer, []() -> File_Viewer_Window* { return new Graph(); });
    Register_File_Viewer(kWasher_Viewer, []() -> File_Viewer_Window* { return new Washing_Graph(); });
    Install_Cycle_Viewer_Windows();
}

void Wire_Program() {
    Install_Window_Prompts();
    Install_QD_Platform();
    Wire_Links();
    Wire_Viewers();
    Shell_Hooks& hooks = Hooks();
    hooks.Show_Splash = [] { Show_Splash(); };
    hooks.Show_About = [] { Show_About(); };
    // This maker shows the printer selection itself and returns nullptr, so it hands back no
    // window.
    hooks.Window_Makers[QStringLiteral("SelectPrinters")] = []() -> QWidget* {
        Show_Select_Printers();
        return nullptr;
    };
    hooks.Window_Makers[QStringLiteral("Search_Archived_Comm")] = []() -> QWidget* {
        return Show_Search_Archived_Comm();
    };
    hooks.Window_Makers[QStringLiteral("Statistiche_Sterilizzatori")] = []() -> QWidget* {
        return Show_Statistiche_Sterilizzatori();
    };
    hooks.Window_Makers[QStringLiteral("Statistiche_Lavastrumenti")] = []() -> QWidget* {
        return Show_Statistiche_Lavastrumenti();
    };
    Wire_Views();
}
