#pragma once
// What the program keeps across restarts of each network-attached sterilizer's cycles: the cycle it
// stored last (recorded before the store, so that a stop between the store and the write of
// register 3269 leaves it known) and whether 3269 has since been read back holding its number; and,
// for each number it wrote into 3269 (the last ones, a bounded window), which cycle it dealt with
// under it (the report's start) and how: stored, given up by the operator, or passed over. The
// archive and UNSAVED stand in where that record is missing.

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "core/archive/qd_import.h"

// Recorded before the cycle is first written anywhere; 3269 not read back yet.
void Remember_QD_Storing(int16_t machine, const QD_Cycle_Identity& cycle);

// A poll read `acknowledged` from register 3269.
void Note_QD_Acknowledged_Read(int16_t machine, int32_t acknowledged);

// Whether `cycle`, found held already, is the cycle stored last and 3269 has not been read back
// holding its number: the machine offers it again because its acknowledgement was lost.
bool Is_QD_Cycle_Offered_Again(int16_t machine, const QD_Cycle_Identity& cycle);
// Whether `cycle` is the cycle stored last, whatever 3269 was read back holding.
bool Is_QD_Cycle_Stored_Last(int16_t machine, const QD_Cycle_Identity& cycle);

// How the program dealt with the cycle under a number.
enum class QD_Cycle_End : char { Stored = 'S', Given_Up = 'G', Passed_Over = 'P' };
struct QD_Recorded_Cycle {
    int32_t Cycle = 0;
    QString Start_Date, Start_Time;  // empty: no report was there
    QD_Cycle_End End = QD_Cycle_End::Stored;
};

// How many numbers are kept: the most a counter may run ahead of 3269 and still be counting.
inline constexpr int kQD_Recorded_Cycles = 1000;

// Records what became of the cycles under these numbers (a number recorded before is replaced),
// in one write of the memory file.
void Record_QD_Cycles(int16_t machine, const QList<QD_Recorded_Cycle>& cycles);
void Record_QD_Cycle(int16_t machine, const QD_Cycle_Identity& cycle, QD_Cycle_End end);

// What was recorded under `cycle`; nothing when the number is not in the memory.
std::optional<QD_Recorded_Cycle> Recorded_QD_Cycle(int16_t machine, int32_t cycle);
// The number recorded last; nothing when none is.
std::optional<int32_t> Last_Recorded_QD_Cycle(int16_t machine);
// Whether the memory records this very cycle (its start) under its number.
bool Is_Recorded_QD_Cycle(int16_t machine, const QD_Cycle_Identity& cycle);

// The last value read from register 3268 while cycles were pending; nothing when none is known
// (or none is pending any more).
void Remember_QD_Counted(int16_t machine, std::optional<int32_t> finished);
std::optional<int32_t> QD_Counted(int16_t machine);
