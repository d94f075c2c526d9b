/*
 * Holds one process-wide Shell_Hooks; Reset_Shell_Hooks empties every hook.
 */
#include "gui/app/shell_hooks.h"

namespace {
Shell_Hooks hooks;
}

Shell_Hooks& Hooks() { return hooks; }

void Reset_Shell_Hooks() { hooks = Shell_Hooks{}; }
