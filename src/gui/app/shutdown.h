#pragma once

// The close of the main window: refused silently while a controller exchange is under way, then the
// "Confirm exit?" question; on Yes the links are closed and the trace log records the stop.
// True when the program may end.
bool Confirm_Shutdown();
