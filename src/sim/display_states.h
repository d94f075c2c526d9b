#pragma once
// The state words that simulated controllers show beside their cycle: the waiting states of a
// running sterilizer are those of the phase its cycle is in, a warning comes up in part of every
// running cycle, a PCD keeps its second alarm word after a failed cycle, and a washer reports each
// of its cycle modes.

#include "sim/sim_machine.h"
#include "sim/sterilizer_physics.h"

// Panel alarm word: 2 an alarm, 1 a warning (the fourth tenth of a running cycle), 0 none.
int Panel_Alarm_Word(bool alarm, Cycle_State state, double fraction);

// A panel sterilizer's state code: 0 idle; while it runs, the waiting states of its phase in turn
// (vacuum, pressure, temperature, time, drainage); 24 ("awaiting opening conditions") while it holds
// the finished cycle.
int Panel_Sterilizer_State(Cycle_State state, const Sterilizer_Live& live);

// A PCD's state register: 0 idle; while it runs, "automatic cycle under way" and the waiting states
// of its phase in turn; 6 ("end of cycle: unloading") while it holds.
int Pcd_State(Cycle_State state, const Sterilizer_Live& live);

// A PCD's step register: it numbers the phases of a running cycle one below a panel sterilizer,
// and shows 0, its first step, at rest.
int Pcd_Step(const Sterilizer_Live& live);

// A PCD's second alarm word: set from the end of a failed cycle until the next one starts.
int Pcd_Second_Alarm(Cycle_State state, bool last_cycle_failed);

// A washer's cycle mode: 2 washing, 3 disinfecting, 4 drying, 8 holding the finished cycle, 0 idle.
int Washer_Cycle_Mode(Cycle_State state, int step, int disinfection_step, int drying_step);

// A washer's state code while it runs: its named waiting states in turn; 0 otherwise.
int Washer_State(Cycle_State state, double fraction);
