/*
 * Keeps the link outcomes and the PCD cycle buffer as globals that start-up writes and the family
 * checks read. Reset_Link_State puts them, the Saia channel, the PCD handshakes and the panel word
 * image back to their start values.
 */
#include "core/links/link_state.h"

#include "core/archive/pcd_download.h"
#include "core/links/live_values.h"
#include "core/links/pcd_channel.h"
#include "core/links/pcd_handshake.h"
#include "core/links/panel_words.h"
#include "core/settings/machine_tables.h"

int32_t PCD_Link_Result = 0;
int32_t Hakko_Link_Result = 0;
int32_t Modbus_Protocol = 0;
int32_t Modbus_Link_Result = 0;
std::vector<int32_t> PCD_Download_Buffer;

bool Sterilizer_Family_Link_Up() {
    return (Has_PCD_Sterilizers && PCD_Link_Result == 0) || (Has_Hakko_Sterilizers && Hakko_Link_Result == 1) ||
           (Has_QD_Sterilizers && Modbus_Link_Result == 1);
}

bool Washer_Family_Link_Up() { return Has_Washers && Hakko_Link_Result == 1; }

// Saturates rather than wraps: 70000 keeps 32767 and -40000 keeps -32768.
int16_t Clamp_Link_Code(int32_t code) { return Clamp_To<int16_t>(code); }

void Reset_Link_State() {
    PCD_Link_Result = 0;
    Hakko_Link_Result = 0;
    Modbus_Protocol = 0;
    Modbus_Link_Result = 0;
    PCD_Download_Buffer.clear();
    Reset_PCD_Channel();
    Reset_PCD_Handshakes();
    Reset_Panel_Words();
}
