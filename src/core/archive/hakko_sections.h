#pragma once
// The two sections of a panel sterilizer cycle, built from the word image the download leaves:
// 051 (header and samples) from the image of the sample phase, 052 (events) from that of the event
// phase. Building never fails and writes nothing: the download appends both blocks together.

#include <cstdint>

#include "core/archive/archive_writer.h"

inline constexpr int32_t kHakko_Header_Words = 50;
inline constexpr int32_t kHakko_Sample_Words = 8;

// Section 051, with Panel_Words holding the 50 header words from
// index 1 and the samples after them. Shows its own progress window while it builds the samples.
Archive_Block Hakko_Cycle_Section(bool cycle_ok);

// Section 052, with Panel_Words holding the event area from index 1.
Archive_Block Hakko_Events_Section();
