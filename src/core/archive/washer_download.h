#pragma once
// The download of a washer's finished cycle from its panel: the header and samples, the event
// slots and the 24 step records of the consumptions. Everything is read before anything is
// written; then sections 053, 054 and 055 go into the work order's washer file in one append, so a
// failed read leaves the file as it was and a retry writes one complete copy.

#include <cstdint>

// Area 2 of a washer's panel memory.
inline constexpr int32_t kWasher_Sample_Count_Word = 23;
inline constexpr int32_t kWasher_Event_Count_Word = 24;  // the last event slot's number
inline constexpr int32_t kWasher_First_Sample_Word = 180000;
inline constexpr int32_t kWasher_First_Header_Word = 230600;
inline constexpr int32_t kWasher_First_Slot_Word = 230650;
inline constexpr int32_t kWasher_First_Step_Record_Word = 231100;

// Downloads the last cycle of washer `machine` (1-based) into the file of its Codice_Commessa.
// `cycle_ok` says whether the cycle finished OK. Gives a Download_Result: Stored, or
// Already_Stored (the work order's file, or its UNSAVED file, already ends with this cycle: nothing
// written); Nothing_Stored when the panel holds no samples; Link_Fault when a panel read failed
// (the panel still holds the cycle); Failed when the panel's counts are no valid store or the
// archive refused the cycle (the operator has been told). Shows no message of its own.
int Download_Washer_Cycle(int16_t machine, bool cycle_ok);
