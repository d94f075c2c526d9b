#pragma once
// What the program keeps across restarts of each network-attached sterilizer's cycles: the cycle it
// stored last (recorded before the store, so that a stop between the store and the write of
// register 3269 leaves it known) and whether 3269 has since been read back holding its number,
// and the start of the newest cycle stored, which tells a new report on the share from an old one.

#include <QDateTime>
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

// The start of a cycle stored (in the archive or UNSAVED), kept when it is the newest.
void Remember_QD_Stored_Start(int16_t machine, const QD_Cycle_Identity& cycle);

// The start of the newest cycle stored for the machine; nothing when none is known.
std::optional<QDateTime> QD_Newest_Stored_Start(int16_t machine);

// The start a report gives (DDMMYY and hhmmss); nothing when it gives none that is valid.
std::optional<QDateTime> QD_Report_Start(const QD_Cycle_Identity& cycle);
