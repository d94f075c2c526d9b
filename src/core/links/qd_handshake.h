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

// Writes `cycle` into register 3269 of the connected machine `machine`, asking Text 384.5 after
// each failed write; a retry after a lost connection connects again first. 0 = written, 1 = the
// operator gave up.
int Acknowledge_QD_Cycle(int16_t machine, int32_t cycle);

// No cycle given up waits for its acknowledgement, as at program start.
void Reset_QD_Handshakes();
