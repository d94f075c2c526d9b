#pragma once
// One polling turn of a panel sterilizer ("STANDARD"): the handshake words, the 43-word live block
// into the machine's record, the sterilizer lamp and the repaint notices. Panel_Link_Busy is set
// for the whole turn.

#include <cstdint>

#include "core/links/panel_live.h"
#include "core/settings/machine_tables.h"

inline constexpr int32_t kSterilizer_Live_Words = 43;
inline constexpr int32_t kSterilizer_Live_Elements = 22;

// The live fields of the record from the word image of a sterilizer's live block (offsets 0-42).
void Fill_Hakko_Sterilizer_Fields(Sterilizer_Record& record);

// The live half of a poll of sterilizer `machine` (a panel sterilizer): handshake words when the
// handshake is on, live block, record, lamp. Hakko_Status takes the service's answer.
Panel_Live_Read Read_Hakko_Sterilizer(int16_t machine);

// One polling turn: the live half, then the repaint notices (also after a failed read). The work-
// order events come after the notices, from the events the live half returned, while the machine's
// handshake is on and only when the live block was read in this same poll. A machine index outside
// the table or of another kind is ignored.
void Poll_Hakko_Sterilizer(int16_t machine);
