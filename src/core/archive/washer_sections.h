#pragma once
// The three sections of a washer cycle, built from the word image each phase of the download
// leaves: 053 (header and samples), 054 (events), 055 (consumptions per program step). Building
// never fails and writes nothing: the download appends the three blocks together. A program, a
// step or a step kind outside the washer's program table is named "???".

#include <cstdint>

#include "core/archive/archive_writer.h"

inline constexpr int32_t kWasher_Header_Words = 50;
inline constexpr int32_t kWasher_Sample_Words = 10;
inline constexpr int32_t kWasher_Slot_Words = 4;
inline constexpr int32_t kWasher_Step_Record_Words = 20;
inline constexpr int32_t kWasher_Step_Records = 24;

// Section 053 of washer `machine` (1-based), with Panel_Words holding the 50 header words from
// index 1 and the samples after them. Keeps the cycle's program (header word 26) in the record's
// Downloaded_Program; a number that is no byte is kept as 255, which names no program. Shows its
// own progress window while it builds the samples.
Archive_Block Washer_Cycle_Section(int16_t machine, bool cycle_ok);

// Section 054, with Panel_Words holding the event slots from index 1.
Archive_Block Washer_Events_Section(int16_t machine);

// Section 055, with Panel_Words holding the 24 step records from index 1.
Archive_Block Washer_Consumptions_Section(int16_t machine);
