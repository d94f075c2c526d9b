#include "core/links/link_state.h"

#include "core/links/pcd_channel.h"
#include "core/links/panel_words.h"

int32_t PCD_Link_Result = 0;
int32_t Hakko_Link_Result = 0;
int32_t Modbus_Protocol = 0;
int32_t Modbus_Link_Result = 0;
std::vector<int32_t> PCD_Download_Buffer;

void Reset_Link_State() {
    PCD_Link_Result = 0;
    Hakko_Link_Result = 0;
    Modbus_Protocol = 0;
    Modbus_Link_Result = 0;
    PCD_Download_Buffer.clear();
    Reset_PCD_Channel();
    Reset_Panel_Words();
}
