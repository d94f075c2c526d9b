#pragma once

#include <functional>

// The close of the main window: refused silently while a controller exchange is under way, then the
// "Confirm exit?" question; on Yes the links are closed and the trace log records the stop.
// True when the program may end. While work of a window still walks inside a nested event loop, a
// confirmed exit stops that work and the close waits: the main window is closed again, without a
// second question, once the last such work has returned.
bool Confirm_Shutdown();

// Marks work that lets events in while it runs (a folder walk) for its lifetime, with the way to stop it.
class Exit_Blocking_Work {
public:
    explicit Exit_Blocking_Work(std::function<void()> stop);
    ~Exit_Blocking_Work();
    Exit_Blocking_Work(const Exit_Blocking_Work&) = delete;
    Exit_Blocking_Work& operator=(const Exit_Blocking_Work&) = delete;
};

// Back to the start-up state (no exit confirmed, no work under way).
void Reset_Shutdown();
