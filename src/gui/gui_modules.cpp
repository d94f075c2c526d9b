#include "gui/gui_modules.h"

#include "gui/common/input_form.h"
#include "gui/common/main_window_link.h"
#include "gui/printing/text_printer.h"

void Reset_Gui_Modules() {
    Reset_Input_Value();
    Reset_Printer_Provider();
    Reset_Main_Window_Link();
}
