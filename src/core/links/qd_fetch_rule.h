#pragma once
// Which cycle a poll of a network-attached sterilizer fetches. Its counters, register 3268 (the last
// cycle the machine finished) and 3269 (the last one the host dealt with), both 16 bits and wrapping
// after 65535, are hints: the reports on the machine's share, and what the program recorded of the
// cycle it dealt with under each number (qd_cycle_memory.h), decide. A poll looks at no more than
// kQD_Most_Looks reports; a search that needs more resumes at the next poll.

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "core/archive/qd_import.h"

inline constexpr int kQD_Most_Looks = 50;

struct QD_Fetch {
    std::optional<int32_t> Cycle;  // the cycle to fetch now; none: nothing this poll
    QList<int32_t> Passed_Over;    // the operator's request acknowledges these without fetching them
};

// The cycle a poll of sterilizer `machine` fetches, from the counters this poll read.
// - Counting (3268 ahead of 3269 by up to 1000): the cycle after 3269, past numbers passed over. A
//   run of numbers above any the program dealt with whose reports are of cycles stored already (a
//   counter that jumped) is passed over at once: one notice, one line in QUENVAR.LOG.
// - A restart, seen from the reports: a readable report under 3269's number that is not the cycle
//   recorded there (looked at every start, after the link failed, whenever 3268 moves), or 3268
//   behind 3269 (across the wrap only when the next cycle's report is not a new one). The reports
//   below 3268 are looked at, downward to the first the program holds or to 0; the new ones are
//   fetched from the lowest on, each run of numbers without a report is passed over with one line in
//   QUENVAR.LOG. 3268 itself is left to the import, which waits for a report not readable yet or an
//   old one. While the share cannot be read nothing is passed over: the lowest number the machine
//   may have counted since is the one waited for.
// - Cycles counted before 3268 went back and not fetched yet are fetched first, while their
//   reports are there; those without a report are named in one notice and logged.
// - `requested` (the operator asked for the last cycle): 3268, passing over the cycles pending
//   before it (named for the question).
QD_Fetch QD_Cycle_To_Fetch(int16_t machine, int32_t finished, int32_t acknowledged, bool requested);

// A poll could not read the machine's registers: the next good read comes after a gap.
void Note_QD_Registers_Unread(int16_t machine);

// `cycle` has been written into 3269 after its cycle was dealt with.
void Note_QD_Cycle_Written(int16_t machine, int32_t cycle);

// Whether a held report under a cycle's number is the cycle offered again because 3269 fell back:
// now, while every poll since 3269 was read back holding a later number read 3268, never below it
// (or once a wait proved it); or at the end of one quiet wait after a gap or with the memory lost.
bool QD_Offered_Again_Now(int16_t machine, const QD_Cycle_Identity& read);
bool QD_Offered_Again_After_Wait(int16_t machine, const QD_Cycle_Identity& read);

// Whether a report held nowhere stood on the share unchanged for more than two minutes while 3268
// read below its number: left from before, not the new cycle's.
bool QD_Report_Left_From_Before(int16_t machine, const QD_Cycle_Identity& read);

// "5", "5 and 6", "5 to 9", "65535 and 0 to 3": cycle numbers in the order given, runs joined.
QString QD_Cycle_Numbers_Text(const QList<int32_t>& numbers);

// Nothing seen, told or recorded, as at program start.
void Reset_QD_Fetch_Rule();
