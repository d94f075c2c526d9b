#pragma once
// The polling step run by each tick of the polling timer: at most one sterilizer, then at most one
// washer, each chosen round robin among the enabled machines of its family and handed to the poll
// of its link kind.
//
// Re-entrancy: a modal box opened during a poll lets ticks in, and a tick then runs a nested step.
// The step keeps no state of its own beyond the two cursors, so a nested step simply goes on with
// the next machines; the panel machines are skipped while Panel_Link_Busy is set, and the polls
// pause the timer around their own boxes and downloads.

#include <QString>
#include <cstdint>

// Index of the machine whose turn came last (0 = none yet).
extern int16_t Current_Sterilizer;
extern int16_t Current_Washer;

// The lamp text while a panel or network-attached poll connects (fixed, not from the text table).
inline constexpr char kConnecting_Text[] = "Connecting to panel ...";

void Poll_Next_Machines();

// The next candidate after `current` among `count` machines, wrapping round and ending with
// `current` itself; 0 when there is none.
template <typename Candidate>
int16_t Next_Candidate(int16_t current, int16_t count, Candidate is_candidate) {
    for (int i = current + 1; i <= count; ++i)
        if (is_candidate(i)) return static_cast<int16_t>(i);
    for (int i = 1; i <= current && i <= count; ++i)
        if (is_candidate(i)) return static_cast<int16_t>(i);
    return 0;
}

void Reset_Poll_Scheduler();
