#pragma once

#include <functional>
#include <initializer_list>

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

// Stop signals (a PC shutdown, a service manager's stop, Ctrl-C) turned into a call on the main
// thread's event loop. The handler only writes a byte into a socket pair. A logout sends SIGTERM and
// SIGHUP back to back: a signal of another kind within 2 s of the first is the same stop; the same
// signal again, or any signal after those 2 s, ends the process at once by its default action.
// SIGINT ignored at start stays ignored. One watch at a time; its end restores the default action,
// or, once a stop came, ignores the signals: the process ends on that stop with its own status.
class Stop_Signal_Watch {
public:
    Stop_Signal_Watch(std::initializer_list<int> signal_numbers, std::function<void()> on_stop);
    ~Stop_Signal_Watch();
    Stop_Signal_Watch(const Stop_Signal_Watch&) = delete;
    Stop_Signal_Watch& operator=(const Stop_Signal_Watch&) = delete;
};

// What a watched signal does, given the first one (0: none yet) and when it came.
enum class Signal_Answer { Stop, Same_Stop, End_At_Once };
Signal_Answer Stop_Signal_Answer(int first, long long first_ns, int number, long long now_ns);

// True once a watched signal came; safe from any thread, also while the event loop does not run.
bool Stop_Signal_Received();

// The exit's own steps without its question (the links closed, the stop in the trace log), then the
// process ends with `status` at once: nothing under the caller (a download, an open "Try again?"
// box) goes on, so no cycle is given up or acknowledged on the way out.
[[noreturn]] void End_At_Once(int status);

// What a stop signal does to the program: the main window closes as the Exit command closes it,
// without the question, when the event loop is at rest; with a box open or an exchange, a walk or
// a statistics run under way, the program ends at once after the same steps.
void Shut_Down_On_Signal();

// The program's event loop (QApplication::exec). Until it runs, a stop signal takes the road of
// ending at once: a close asked for before it would be lost.
int Run_Event_Loop();
