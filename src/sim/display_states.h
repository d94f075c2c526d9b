#pragma once
// The state words that simulated controllers show beside their cycle, so that the live views see
// every state they paint: the waiting states of a running cycle move on with the cycle, a warning
// comes up in part of every running cycle, a PCD keeps its second alarm word after a failed cycle,
// and a washer reports each of its cycle modes.

#include "sim/sim_machine.h"

// Panel alarm word: 2 an alarm, 1 a warning (the fourth tenth of a running cycle), 0 none.
int Panel_Alarm_Word(bool alarm, Cycle_State state, double fraction);

// A panel sterilizer's state code: 0 idle, the panel's waiting states 1 to 26 in turn while it runs,
// 24 ("awaiting opening conditions") while it holds the finished cycle.
int Panel_Sterilizer_State(Cycle_State state, double fraction);

// A PCD's state register: 0 idle; while it runs its named states in turn, the green ones ("press
// START", "automatic cycle under way", "end of cycle: unloading") first; 2 while it holds.
int Pcd_State(Cycle_State state, double fraction);

// A PCD's second alarm word: set from the end of a failed cycle until the next one starts.
int Pcd_Second_Alarm(Cycle_State state, bool last_cycle_failed);

// A washer's cycle mode: 2 washing, 3 disinfecting, 4 drying, 8 holding the finished cycle, 0 idle.
int Washer_Cycle_Mode(Cycle_State state, int step, int disinfection_step, int drying_step);

// A washer's state code while it runs: its named waiting states in turn; 0 otherwise.
int Washer_State(Cycle_State state, double fraction);
