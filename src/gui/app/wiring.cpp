#include "gui/app/wiring.h"

#include "gui/app/shell_hooks.h"

void Wire_Program() {
    Shell_Hooks& hooks = Hooks();
    (void)hooks;
}
