#pragma once
// What the main window calls in the other parts of the program. Each part fills in its own hooks
// when the program is put together (main.cpp); a hook left empty does nothing.

#include <QString>
#include <QWidget>
#include <functional>
#include <map>

struct Shell_Hooks {
    // Controller links, in start-up order; Close_Links runs on the way out.
    std::function<void()> Open_PCD_Link;
    std::function<void()> Open_Hakko_Link;
    std::function<void()> Open_Modbus_Link;
    std::function<void()> Start_Machine_Polling;
    std::function<void()> Poll_Next_Machines;  // each tick of Timer1
    std::function<void()> Close_Links;
    // True while any controller exchange is under way: the main window then refuses to close.
    std::function<bool()> Link_Exchange_Busy;

    // Opens a file in a viewer window named "Graph", "Washing_Graph" or "Show_File"; the viewer shows
    // its own message when the file cannot be shown. `close_other_cycle_viewer` closes the other
    // cycle viewer too, so that only one cycle shows.
    std::function<void(const QString& viewer, const QString& path, bool close_other_cycle_viewer)> Open_File_Viewer;

    // Makers of the shared child windows, by window name ("Sterilizzatori_Form", "Lavatrici_Form",
    // "Statistiche_Sterilizzatori", "Statistiche_Lavastrumenti", "Search_Archived_Comm",
    // "Search_Archived_Set", "SelectPrinters"). A shown window is brought to the front instead.
    std::map<QString, std::function<QWidget*()>> Window_Makers;

    // A new live window of machine `index` of the family 'S' (sterilizers) or 'L' (washers).
    std::function<void(QChar family, int index)> Open_Live_Window;

    // The about window: modal splash that closes itself after 3 s, or from the menu without the timer.
    std::function<void()> Show_Splash;
    std::function<void()> Show_About;
};

Shell_Hooks& Hooks();
void Reset_Shell_Hooks();
