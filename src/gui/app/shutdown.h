#pragma once

#include <functional>

class QObject;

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

// Lets an open window refuse the program's end: while `refuses` answers true (a statistics run under
// way) the main window's close is refused silently, before the exit question is asked. The check
// lives as long as `window`.
void Add_Close_Refusal(QObject* window, std::function<bool()> refuses);

// Back to the start-up state (no exit confirmed, no work under way).
void Reset_Shutdown();
