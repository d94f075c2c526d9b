#include "gui/app/wiring.h"

#include "gui/app/shell_hooks.h"
#include "gui/common/about_form.h"
#include "gui/common/window_prompts.h"
#include "gui/settings/select_printers.h"

void Wire_Program() {
    Install_Window_Prompts();
    Shell_Hooks& hooks = Hooks();
    hooks.Show_Splash = [] { Show_Splash(); };
    hooks.Show_About = [] { Show_About(); };
    hooks.Window_Makers[QStringLiteral("SelectPrinters")] = []() -> QWidget* {
        Show_Select_Printers();
        return nullptr;
    };
}
