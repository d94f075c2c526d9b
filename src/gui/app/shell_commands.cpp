/*
 * Turns the main window's commands into calls on the shell hooks. Shared windows are reused or
 * made through Window_Makers, machine keys go to Open_Live_Window, and chosen or named cycle files
 * go to Open_File_Viewer. A hook left empty makes its command do nothing. The file dialog can be
 * swapped through Set_File_Chooser for tests.
 */
#include "gui/app/shell_commands.h"

#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/app/main_window.h"
#include "gui/app/shell_hooks.h"
#include "gui/common/main_window_link.h"
#include "gui/common/window_helpers.h"

namespace {

// Empty until Set_File_Chooser; while set, it replaces the Qt dialog for every file choice.
File_Chooser file_chooser;

QString Choose_File(const QString& filter, const QString& folder) {
    if (file_chooser) return file_chooser(filter, folder);
    return QFileDialog::getOpenFileName(Main_Window(), QString(), folder, filter);
}

void Open_In_Viewer(const QString& viewer, const QString& path, bool close_other_cycle_viewer) {
    if (Hooks().Open_File_Viewer) Hooks().Open_File_Viewer(viewer, path, close_other_cycle_viewer);
}

}  // namespace

void Set_File_Chooser(File_Chooser chooser) { file_chooser = std::move(chooser); }

void Show_Shared_Window(const QString& name) {
    // A window already open under this name is brought forward in its MDI frame rather than made a
    // second time.
    if (QWidget* open = Find_Form(name)) {
        auto* frame = qobject_cast<QMdiSubWindow*>(open->parentWidget());
        if (frame && Main_Mdi_Area()) Main_Mdi_Area()->setActiveSubWindow(frame);
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    const auto maker = Hooks().Window_Makers.find(name);
    if (maker == Hooks().Window_Makers.end() || !maker->second) return;
    if (QWidget* window = maker->second()) {
        // The window takes the map key as its object name, the name the lookup above is given on a
        // later call.
        window->setObjectName(name);
        window->show();
    }
}

void Open_Machine_Window(const QString& key) {
    // A key is one family letter followed by the index: "S3" gives index 3. A key shorter than two
    // characters, a tail that is not a number, or a letter other than S or L does nothing.
    if (key.size() < 2 || !Hooks().Open_Live_Window) return;
    bool ok = false;
    const int index = key.mid(1).toInt(&ok);
    if (!ok) return;
    if (key[0] == u'S' || key[0] == u'L') Hooks().Open_Live_Window(key[0], index);
}

void Choose_And_Show_File(File_Command command) {
    // Dialog filters as "description (patterns);;..."; accelerator marks never reach a filter name.
    auto entry = [](const QString& description, const QString& patterns) {
        // A description "&Washer" with "*.LAV *.lav" gives "Washer (*.LAV *.lav)".
        return Strip_Ampersands(description) + QStringLiteral(" (") + patterns + u')';
    };
    const QString all = entry(Get_Text(120), QStringLiteral("*"));
    QString filter;
    switch (command) {
        case File_Command::Sterilizer_Cycle:
            // Entries are joined by ";;" in the dialog's filter form, with the catch-all entry
            // last.
            filter = entry(Get_Text(385.5), QStringLiteral("*.VRK *.QD *.vrk *.qd")) + QStringLiteral(";;") + all;
            break;
        case File_Command::Washer_Cycle:
            filter = entry(Get_Text(504.5), QStringLiteral("*.LAV *.lav")) + QStringLiteral(";;") + all;
            break;
        case File_Command::Work_Order_File:
            // A work-order file may be either kind, so both patterns are offered ahead of the
            // catch-all entry.
            filter = entry(Get_Text(14), QStringLiteral("*.VRK *.QD *.vrk *.qd")) + QStringLiteral(";;") +
                     entry(Get_Text(504.5), QStringLiteral("*.LAV *.lav")) + QStringLiteral(";;") + all;
            break;
    }
    const QString path = Choose_File(filter, Commesse_Directory);
    // An empty path means the chooser was cancelled.
    if (path.isEmpty()) return;
    // Only one cycle shows after these commands, of either kind.
    switch (command) {
        case File_Command::Sterilizer_Cycle: Open_In_Viewer(QStringLiteral("Graph"), path, true); break;
        case File_Command::Washer_Cycle: Open_In_Viewer(QStringLiteral("Washing_Graph"), path, true); break;
        // Show_File passes false, so an open cycle viewer stays open.
        case File_Command::Work_Order_File: Open_In_Viewer(QStringLiteral("Show_File"), path, false); break;
    }
}

void Open_Cycle_Files(const Cycle_Files& files, bool replace) {
    const auto open = [replace](const QString& viewer, const QString& path) {
        // A kind not named on the command line is skipped; the sterilizer file is opened before
        // the washer file.
        if (!path.isEmpty()) Open_In_Viewer(viewer, path, replace);
    };
    open(QStringLiteral("Graph"), files.Sterilizer);
    open(QStringLiteral("Washing_Graph"), files.Washer);
}
