#pragma once

// Every module-level value of the windows library back to its start-up state (for tests).
void Reset_Gui_Modules();
