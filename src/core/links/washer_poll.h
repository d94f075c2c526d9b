#pragma once
// One polling turn of a washer's panel: the handshake words, the 47-word live block into the
// washer's record (temperatures by the washer's Temperature_Factor), the washer lamp and the
// repaint notices. Panel_Link_Busy is set for the whole turn.

#include <cstdint>

#include "core/links/panel_live.h"
#include "core/settings/machine_tables.h"

inline constexpr int32_t kWasher_Live_Words = 47;
inline constexpr int32_t kWasher_Live_Elements = 24;

// The live fields of the record from the word image of a washer's live block (offsets 0-46).
// Program and step numbers that do not fit their byte fields keep the nearest value they hold.
void Fill_Washer_Fields(Washer_Record& record);

// The live half of a poll of washer `machine`: handshake words when the handshake is on, live
// block, record, lamp. Hakko_Status takes the service's answer.
Panel_Live_Read Read_Hakko_Washer(int16_t machine);

// One polling turn: the live half, then the repaint notices (also after a failed read). After a
// successful live read and before the notices the washer's program table is read once per run; the
// work-order events come after the notices, from the events the live half returned, while the
// washer's handshake is on (an operator who gives up the program table switches it off) and only
// when the live block was read in this same poll. A washer index outside the table is ignored.
void Poll_Hakko_Washer(int16_t machine);
