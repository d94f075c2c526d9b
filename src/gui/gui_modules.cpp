/*
 * Puts the windows library's module-level state back to start-up by calling, one after another,
 * the reset function of each module it includes.
 */
#include "gui/gui_modules.h"

#include "gui/app/shutdown.h"
#include "gui/common/input_form.h"
#include "gui/common/main_window_link.h"
#include "gui/viewers/file_viewer_opener.h"
#include "gui/viewers/show_file.h"
#include "gui/printing/text_printer.h"

void Reset_Gui_Modules() {
    Reset_Input_Value();
    Reset_Printer_Provider();
    Reset_Main_Window_Link();
    Reset_Shutdown();
    Reset_File_Viewers();
    Reset_Show_File();
}
