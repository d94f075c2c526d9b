#pragma once
// The cycle hand-over of a network-attached sterilizer, served by its poll after a good register
// read and before the connection closes: register 3268 counts the cycles the machine has
// finished, 3269 the last one the host has dealt with. Each poll imports the cycle the fetch rule
// names (qd_decision.h), acknowledges it by writing its number into 3269 once it is stored or
// given up, and prints it when the settings ask. What the program stored last, and whether 3269
// was read back holding it, is kept across restarts (qd_cycle_state.h).

#include <cstdint>
#include <span>

// Serves the counters of `registers` (the register image of this poll, 3201 onward) and the
// machine's download request, which fetches its last finished cycle again after a question naming
// the cycles pending before it, which it passes over (recorded in QUENVAR.LOG).
void Serve_QD_Handshake(int16_t machine, std::span<const int16_t> registers);

// A cycle dealt with is acknowledged by writing its number into 3269. A failed write is tried again
// at each poll of the machine, without fetching its cycle again, and asked about through the
// machine's questions (Text 695), which hold no poll; it closes itself once a write takes.

// No cycle given up waits for its acknowledgement, as at program start.
void Reset_QD_Handshakes();
