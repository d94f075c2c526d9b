#pragma once
// Which cycle a poll of a network-attached sterilizer fetches, from its counters: register 3268
// (the last cycle the machine finished) and 3269 (the last one the host dealt with), both 16 bits,
// wrapping after 65535. When the counters alone cannot tell new cycles from old numbers (a counter
// restart, a wrap, a 3268 behind 3269), the reports on the machine's share decide.

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

struct QD_Fetch {
    std::optional<int32_t> Cycle;  // the cycle to fetch now; none: nothing this poll
    QList<int32_t> Passed_Over;    // the operator's request acknowledges these without fetching them
};

// The cycle a poll of sterilizer `machine` fetches.
// - 3268 ahead of 3269 by up to 1000 (also across the wrap when the report of the cycle after 3269
//   is a new one): the cycle after 3269.
// - Otherwise the counter went back (restarted): the numbers up to 3268 whose reports are new (not
//   held by the archive or UNSAVED, and dated after the newest cycle stored for the machine) are
//   fetched from the lowest on; the first lower number whose report is absent, held or older ends
//   them, and is passed over without a question, written to QUENVAR.LOG once. 3268 itself is
//   always left to the import (which waits for a report not readable yet, or an old one). When
//   the reports cannot tell (no date, a clock set back, a report that does not parse), one notice
//   names the numbers and nothing is fetched until the operator asks.
// - `requested` (the operator asked for the last cycle): 3268, passing over the cycles pending
//   before it (named for the question).
QD_Fetch QD_Cycle_To_Fetch(int16_t machine, int32_t finished, int32_t acknowledged, bool requested);

// "5", "5 and 6", "5 to 9", "65535 and 0 to 3": cycle numbers in the order given, runs joined.
QString QD_Cycle_Numbers_Text(const QList<int32_t>& numbers);

// Nothing told or recorded, as at program start.
void Reset_QD_Fetch_Rule();
