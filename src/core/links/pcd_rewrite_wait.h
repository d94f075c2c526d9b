#pragma once
// A PCD sterilizer's record whose dates do not show it one cycle (no end, an end before its
// start, a date that is no date), met by a download while a finished flag is raised over it.
// While the machine's previous record (the last one read whole under either flag) still stands in
// it, it is a rewrite under way: read again, neither stored nor reset. Any other such record is
// stored as it reads once whole reads at least a minute apart agree, nothing having changed between
// them. Meanwhile it is read whole at most once a minute, its header, count and last block at the
// polls between; a change starts the rule again. A record still holding the previous record's
// parts once the flag has stayed raised over it for the ten-minute bound is told once.

#include <QtGlobal>
#include <cstdint>
#include <vector>

#include "core/archive/pcd_download.h"
#include "core/links/pcd_flag_memory.h"

// Whether a record waits for its next whole read: the poll reads only its ends.
bool PCD_Rewrite_Waits(int16_t machine, qint64 now_ms);

// Whether a record was met so since the machine's last record was dealt with: the controller may
// still be writing it, so that a download reads it whole twice.
bool PCD_Rewrite_Under_Way(int16_t machine);

// The ends read at a poll between whole reads: true when they are the waiting record's; a change
// starts the rule again, so that the record is read whole again at once.
bool PCD_Rewrite_Ends_Unchanged(int16_t machine, const PCD_Record_Ends& ends);

// The values a download may store as they read: the waiting record read whole a minute ago or
// more with nothing changed since, in which the previous record does not stand; else null.
const std::vector<int32_t>* PCD_Rewrite_Proof(int16_t machine, qint64 now_ms);

// A download ended on such a record (its values in PCD_Download_Buffer), under `flag`; `previous`
// is the machine's previous record, when one is known. Tells the operator once at the bound.
void PCD_Rewrite_Met(int16_t machine, int16_t flag, const PCD_Record_Marks* previous, qint64 now_ms);

// The record was dealt with, or another one stands: no wait.
void PCD_Rewrite_Ended(int16_t machine);

void Reset_PCD_Rewrite_Waits();
